#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>

class Device;
class QTimer;

// What the operator must know about a session's devices: which one is lost
// and being reconnected, which one just came back, and which channel cannot
// give values. Devices that never failed are not mentioned; one that came
// back is told for a while and then leaves the line.
class DeviceStatus : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds BackNoticeTime{10000};

    explicit DeviceStatus(QObject *parent = nullptr, std::chrono::milliseconds backNoticeTime = BackNoticeTime);

    void watch(Device *device);
    // A notice that holds for the whole session (a channel that cannot give
    // values); notices follow the devices' entries.
    void addNotice(const QString &notice);
    // One entry per device that is lost or just back, in the order they were
    // watched, then the notices; empty while all is well.
    QString text() const { return m_text; }

Q_SIGNALS:
    void textChanged(const QString &text);

private:
    struct Watched
    {
        Device *device = nullptr;
        bool told = false; // lost now, or back since a short while
        QTimer *backNotice = nullptr;
    };

    void deviceLostChanged(Device *device, bool lost);
    void backNoticeEnded(Device *device);
    Watched *find(Device *device);
    void update();

    std::chrono::milliseconds m_backNoticeTime;
    QList<Watched> m_devices;
    QStringList m_notices;
    QString m_text;
};
