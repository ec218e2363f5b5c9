#pragma once

#include <QObject>
#include <QTextObjectInterface>

class QTextDocument;

// Draws the images of a report page from the document's resources alone.
// Qt's own image handler reads an image it cannot get as a resource straight
// from the file system; this one never does, so a page cannot make the
// program open a file.
class ProgramImageHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit ProgramImageHandler(QObject *parent = nullptr);

    // Puts a handler in place of Qt's in the document's layout.
    static void install(QTextDocument *document);

    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                    const QTextFormat &format) override;
};
