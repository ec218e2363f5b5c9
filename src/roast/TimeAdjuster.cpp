#include "TimeAdjuster.h"

TimeAdjuster::TimeAdjuster() : QObject(nullptr) {}

void TimeAdjuster::input(Measurement m)
{
    m_lastInput = m;
    if (m_running)
        Q_EMIT newData(Measurement(m.time - m_startTime, m.value));
}

void TimeAdjuster::start(qlonglong time)
{
    m_startTime = time;
    m_running = true;
    Q_EMIT newData(Measurement(0, m_lastInput.value));
}

void TimeAdjuster::stop()
{
    m_running = false;
}

void TimeAdjuster::markGap()
{
    if (m_running)
        Q_EMIT gapBegins();
}
