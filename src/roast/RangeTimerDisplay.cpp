/*
 * Shows a RangeTimer's line by passing its textChanged to the label and its activeChanged to the
 * font weight.
 */
#include "RangeTimerDisplay.h"

#include "RangeTimer.h"

RangeTimerDisplay::RangeTimerDisplay(RangeTimer *timer)
{
    setTextFormat(Qt::PlainText); // the range's name is typed in the configuration
    connect(timer, &RangeTimer::textChanged, this, &QLabel::setText);
    connect(timer, &RangeTimer::activeChanged, this, &RangeTimerDisplay::setActive);
}

void RangeTimerDisplay::setActive(bool active)
{
    // font() gives a copy, so the weight takes effect only through setFont.
    QFont bolder = font();
    bolder.setWeight(active ? QFont::Bold : QFont::Normal);
    setFont(bolder);
}
