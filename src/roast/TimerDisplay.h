#pragma once

#include <QByteArray>
#include <QWidget>

class QSplitter;
class TimerIndicatorModel;

// The batch timer panel: caption, the batch time, the range timer lines
// beside it when the machine has ranges, and the translation, expected end,
// remaining time and cooling countdown below.
class TimerDisplay : public QWidget
{
    Q_OBJECT

public:
    explicit TimerDisplay(TimerIndicatorModel *model);

    QByteArray saveState() const;
    bool restoreState(const QByteArray &state);

private:
    QSplitter *m_splitter; // owned; shown only with range timers
};
