#pragma once

#include <QObject>
#include <QString>

class Channel;
class OffsetClock;

// One piece of acquisition hardware, offering its channels by position.
// Each device kind keeps what it needs of the clock that stamps its readings
// and of its settings group; it owns the channels it creates.
class Device : public QObject
{
    Q_OBJECT

public:
    Device(OffsetClock *clock, const QString &settingsGroup);

    // The channel at a position (0 first), or null when out of range.
    virtual Channel *channel(int position);
    virtual int channelCount();
};
