#include "ConfigScrollPage.h"

#include <QScrollBar>

ConfigScrollPage::ConfigScrollPage() : QScrollArea(nullptr) {}

QSize ConfigScrollPage::sizeHint() const
{
    if (!widget())
        return QScrollArea::sizeHint();
    // Room for a vertical scroll bar too, so a screen too low for the page
    // does not make it scroll sideways as well.
    const int frame = 2 * frameWidth();
    return widget()->sizeHint() + QSize(frame + verticalScrollBar()->sizeHint().width(), frame);
}
