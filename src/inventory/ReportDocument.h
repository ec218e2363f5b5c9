#pragma once

#include <QTextDocument>

// The document of a report view: the report style sheet as its default style
// sheet, and resources only from the program itself. A page can name any
// image or style sheet; none but the embedded ones (":/..." or "qrc:/...")
// is ever read, so no page makes the program open a local file or the
// network. The view that shows it puts the program's image handler into its
// layout (ProgramImageHandler); a document being built has no layout yet, so
// that its edits are not laid out one by one.
class ReportDocument : public QTextDocument
{
    Q_OBJECT

public:
    explicit ReportDocument(QObject *parent = nullptr);

    // The report style sheet text (empty when the resource cannot be read).
    static QString styleSheet();
    // The embedded resource a URL names, or an invalid value for anything
    // outside the program.
    static QVariant programResource(const QUrl &name);

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};
