/*
 * Folds the state of the watched devices into one text, rebuilt in full by update() on each change
 * and announced when it differs from the last.
 */
#include "DeviceStatus.h"

#include "Device.h"

DeviceStatus::DeviceStatus(QObject *parent) : QObject(parent) {}

void DeviceStatus::watch(Device *device)
{
    m_devices.append(device);
    connect(device, &Device::lostChanged, this, &DeviceStatus::update);
    connect(device, &QObject::destroyed, this, [this, device] {
        // By the time destroyed is emitted the Device part is gone, so the pointer is compared
        // here but not followed.
        m_devices.removeAll(device);
        m_failed.removeAll(device);
    });
    // Picks up a device that was lost before it was watched.
    update();
}

void DeviceStatus::update()
{
    QStringList entries;
    for (Device *device : std::as_const(m_devices)) {
        // A device stays in this list after it recovers, which is what lets its "is back" entry
        // appear.
        if (device->isLost() && !m_failed.contains(device))
            m_failed.append(device);
        if (!m_failed.contains(device))
            continue;
        entries.append(device->isLost() ? tr("%1 lost, reconnecting…").arg(device->name())
                                        : tr("%1 is back.").arg(device->name()));
    }
    const QString text = entries.join(tr("; "));
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged(text);
}
