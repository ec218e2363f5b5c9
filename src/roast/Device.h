#pragma once

#include <QObject>
#include <QString>

class Channel;
class OffsetClock;

// One piece of acquisition hardware, offering its channels by position.
// Each device kind keeps what it needs of the clock that stamps its readings
// and of its settings group; it owns the channels it creates. It tells when
// it loses its hardware and when the hardware is back, so the operator never
// takes a silent device for a live one.
class Device : public QObject
{
    Q_OBJECT

public:
    Device(OffsetClock *clock, const QString &settingsGroup);

    // The channel at a position (0 first), or null when out of range.
    virtual Channel *channel(int position);
    virtual int channelCount();

    // How the operator knows the device.
    QString name() const { return m_name; }
    // The hardware went away and the device waits for it to come back;
    // false while it delivers and before anything went wrong.
    bool isLost() const { return m_lost; }

Q_SIGNALS:
    void lostChanged(bool lost);

protected:
    void setName(const QString &name) { m_name = name; }
    // GUI thread only.
    void setLost(bool lost);

private:
    QString m_name;
    bool m_lost = false;
};
