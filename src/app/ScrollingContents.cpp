#include "ScrollingContents.h"

#include <QScrollBar>

ScrollingContents::ScrollingContents(QWidget *contents, QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setWidget(contents);
}

QSize ScrollingContents::sizeHint() const
{
    // A plain scroll area asks for no more than about 36 by 24 lines.
    const QWidget *contents = widget();
    if (!contents)
        return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    return contents->sizeHint().expandedTo(contents->minimumSizeHint()) + QSize(frame, frame);
}

void ScrollingContents::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // Contents that wrap (a notice) take more lines beside a scroll bar, and
    // so keep needing it: Qt keeps one that a smaller size called for even
    // where the contents fit the whole area without it.
    const QWidget *contents = widget();
    if (!contents || !contents->hasHeightForWidth() || !verticalScrollBar()->isVisible())
        return;
    const QSize room = maximumViewportSize();
    if (contents->minimumSizeHint().width() <= room.width() && contents->heightForWidth(room.width()) <= room.height()) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
}
