#pragma once

#include <QtGlobal>
#include <functional>

class QElapsedTimer;

// A resettable view of one shared elapsed-time timer: elapsed() is the time
// since the last reset(). The session, batch and cooling clocks of a roasting
// session are three of these over one timer.
//
// A clock can also read an arbitrary millisecond source, so tests can drive
// time without sleeping.
class OffsetClock
{
public:
    using TimeSource = std::function<qint64()>;

    explicit OffsetClock(const QElapsedTimer *clock);
    explicit OffsetClock(TimeSource source);

    // Sets the offset to the timer's current elapsed time and returns it.
    qint64 reset();
    // The timer's elapsed time minus the offset; read afresh on every call.
    qint64 elapsed() const;

private:
    qint64 now() const;

    const QElapsedTimer *m_clock = nullptr;
    TimeSource m_source;
    qint64 m_offset = 0;
};
