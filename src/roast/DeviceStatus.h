#pragma once

#include <QList>
#include <QObject>
#include <QString>

class Device;

// What the operator must know about a session's devices: which one is lost
// and being reconnected, and which one came back. Devices that never failed
// are not mentioned.
class DeviceStatus : public QObject
{
    Q_OBJECT

public:
    explicit DeviceStatus(QObject *parent = nullptr);

    void watch(Device *device);
    // One entry per device that failed, in the order they were watched;
    // empty while all is well.
    QString text() const { return m_text; }

Q_SIGNALS:
    void textChanged(const QString &text);

private:
    void update();

    QList<Device *> m_devices;
    QList<Device *> m_failed; // lost now or lost before
    QString m_text;
};
