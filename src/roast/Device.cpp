/*
 * Gives defaults for a device without channels and signals the lost state when it changes, not at
 * every report.
 */
#include "Device.h"

Device::Device(OffsetClock *clock, const QString &settingsGroup) : QObject(nullptr)
{
    Q_UNUSED(clock)
    Q_UNUSED(settingsGroup)
}

Channel *Device::channel(int position)
{
    Q_UNUSED(position)
    return nullptr;
}

int Device::channelCount()
{
    return 0;
}

void Device::setLost(bool lost)
{
    if (lost == m_lost)
        return;
    m_lost = lost;
    Q_EMIT lostChanged(lost);
}
