/*
 * Subtracts the reading stored by reset() from the current one.
 */
#include "OffsetClock.h"

#include <QElapsedTimer>
#include <utility>

OffsetClock::OffsetClock(const QElapsedTimer *clock) : m_clock(clock) {}

OffsetClock::OffsetClock(TimeSource source) : m_source(std::move(source)) {}

qint64 OffsetClock::now() const
{
    // With neither a source nor a timer, time stands still at 0.
    if (m_source)
        return m_source();
    return m_clock ? m_clock->elapsed() : 0;
}

qint64 OffsetClock::reset()
{
    m_offset = now();
    return m_offset;
}

qint64 OffsetClock::elapsed() const
{
    return now() - m_offset;
}
