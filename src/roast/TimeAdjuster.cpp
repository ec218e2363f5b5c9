/*
 * Shifts readings to batch time, and keeps the last one and any gap after it even while stopped,
 * because start() decides from them whether the batch opens with a value.
 */
#include "TimeAdjuster.h"

#include "ReadingGap.h"

TimeAdjuster::TimeAdjuster() : QObject(nullptr) {}

void TimeAdjuster::input(Measurement m)
{
    m_lastInput = m;
    m_gapSinceInput = false;
    // After a start at 5000, a reading at 7500 goes out at 2500.
    if (m_running)
        Q_EMIT newData(Measurement(m.time - m_startTime, m.value));
}

void TimeAdjuster::start(qlonglong time)
{
    m_startTime = time;
    m_running = true;
    if (m_lastInput && !m_gapSinceInput && ReadingGap::isRecent(m_lastInput->time, time))
        Q_EMIT newData(Measurement(0, m_lastInput->value));
}

void TimeAdjuster::stop()
{
    m_running = false;
}

void TimeAdjuster::markGap()
{
    m_gapSinceInput = true;
    if (m_running)
        Q_EMIT gapBegins();
}
