/*
 * Keeps one entry per watched device and rebuilds the whole status text after each change. A loss
 * makes a device told; its return starts a timer, and the entry leaves the text when that runs
 * out. Each step looks the device up again by its address, since entries can move or go.
 */
#include "DeviceStatus.h"

#include "Device.h"

#include <QTimer>

DeviceStatus::DeviceStatus(QObject *parent, std::chrono::milliseconds backNoticeTime)
    : QObject(parent), m_backNoticeTime(backNoticeTime)
{
}

void DeviceStatus::watch(Device *device)
{
    Watched watched;
    watched.device = device;
    watched.told = device->isLost();
    watched.backNotice = new QTimer(this);
    watched.backNotice->setSingleShot(true);
    watched.backNotice->setInterval(m_backNoticeTime);
    connect(watched.backNotice, &QTimer::timeout, this, [this, device] { backNoticeEnded(device); });
    m_devices.append(watched);
    connect(device, &Device::lostChanged, this, [this, device](bool lost) { deviceLostChanged(device, lost); });
    // By now only the QObject part of the device is left, so its pointer serves just for
    // comparison. The entry must go before update(), which calls into every told device.
    connect(device, &QObject::destroyed, this, [this, device] {
        if (Watched *gone = find(device)) {
            delete gone->backNotice;
            m_devices.removeAt(gone - m_devices.data());
            update();
        }
    });
    update();
}

void DeviceStatus::addNotice(const QString &notice)
{
    m_notices.append(notice);
    update();
}

DeviceStatus::Watched *DeviceStatus::find(Device *device)
{
    for (Watched &watched : m_devices) {
        if (watched.device == device)
            return &watched;
    }
    return nullptr;
}

void DeviceStatus::deviceLostChanged(Device *device, bool lost)
{
    Watched *watched = find(device);
    if (!watched)
        return;
    if (lost) {
        watched->told = true;
        // Without this, a timer started by an earlier return could end during the new loss.
        watched->backNotice->stop();
    } else if (watched->told) {
        watched->backNotice->start();
    }
    update();
}

void DeviceStatus::backNoticeEnded(Device *device)
{
    Watched *watched = find(device);
    if (!watched || watched->device->isLost())
        return;
    watched->told = false;
    update();
}

void DeviceStatus::update()
{
    QStringList entries;
    for (const Watched &watched : std::as_const(m_devices)) {
        if (!watched.told)
            continue;
        const Device *device = watched.device;
        entries.append(device->isLost() ? tr("%1 lost, reconnecting…").arg(device->name())
                                        : tr("%1 is back.").arg(device->name()));
    }
    entries += m_notices;
    const QString text = entries.join(tr("; "));
    // The label repaints only when what it says changes.
    if (text == m_text)
        return;
    // Stored before the signal, so a slot that calls text() gets the new line.
    m_text = text;
    Q_EMIT textChanged(text);
}
