#pragma once

#include <QLabel>

class RangeTimer;

// The line of one range timer, in bold while the range runs.
class RangeTimerDisplay : public QLabel
{
    Q_OBJECT

public:
    explicit RangeTimerDisplay(RangeTimer *timer);

public Q_SLOTS:
    void setActive(bool active);
};
