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
