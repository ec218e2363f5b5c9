#include "ScrollingContents.h"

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
