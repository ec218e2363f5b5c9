#pragma once

#include <QObject>
#include <QPointer>

class QAbstractTextDocumentLayout;
class QTextDocument;

// Keeps the background layout of a long report page to short steps.
//
// A text document's layout lays out what is out of view on a timer of its
// own, in steps that double with every tick up to some thousand table rows:
// seconds in one event-loop pass on years of batches. The pacer takes those
// ticks over and on each one lays out only as far as a few milliseconds
// allow, so the window keeps answering while the rest of the page is laid
// out. What comes into view is laid out by the layout itself, as before.
class ReportLayoutPacer : public QObject
{
    Q_OBJECT

public:
    explicit ReportLayoutPacer(QObject *parent = nullptr);

    // Paces the layout of `document` from now on (and no longer that of the
    // document paced before).
    void pace(QTextDocument *document);
    // The layout starts again from the top (a new page width, a new page).
    void restart();
    // Whether the layout has nothing left to lay out in the background.
    bool isLaidOut() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isBackgroundTick(int timerId) const;
    void step();

    QPointer<QTextDocument> m_document;
    QPointer<QAbstractTextDocumentLayout> m_layout;
    int m_reached = 0; // the position laid out so far, at the least
};
