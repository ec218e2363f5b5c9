#pragma once

#include "Device.h"
#include "Phidget22Wrapper.h"

#include <atomic>
#include <optional>

// One Phidget22 temperature-sensor channel (a thermocouple or RTD input),
// addressed by serial number, hub port and channel index. The library
// attaches it asynchronously and calls back on threads of its own; on every
// attach the sensor type and the fastest data interval are set, and from
// then on each temperature becomes a reading in degrees Fahrenheit on the
// device's one channel.
class Phidget22 : public Device
{
    Q_OBJECT

public:
    // Reaches the library through the application's wrapper.
    Phidget22(OffsetClock *clock, const QString &deviceGroup);
    Phidget22(OffsetClock *clock, const QString &deviceGroup, Phidget22Wrapper *wrapper);
    ~Phidget22() override;

    static double toFahrenheit(double celsius);

    Channel *channel(int position) override;
    int channelCount() override;

private:
    static void onAttach(Phidget22Wrapper::Handle sensor, void *context);
    static void onTemperatureChange(Phidget22Wrapper::Handle sensor, void *context, double celsius);
    // Library thread: applies the sensor settings of the device group.
    void initChannelSettings();
    // GUI thread: the library attached the channel (`opened`: which one it
    // reported, when it did), or changed its list of attached channels.
    void channelAttached(const std::optional<ChannelInfo> &opened);
    void checkStillAttached();
    // How many channels the library lists that are the one this sensor
    // opened, or, before it is known, that this sensor's address would open.
    qsizetype matchingChannels() const;

    Phidget22Wrapper *m_wrapper = nullptr;
    OffsetClock *m_clock = nullptr;
    Channel *m_temperatureChannel = nullptr;  // owned
    Phidget22Wrapper::Handle m_sensor = nullptr;
    QString m_settingsGroup;
    std::optional<int> m_serialNumber;
    std::optional<int> m_hubPort;
    std::optional<int> m_channelIndex;
    bool m_attached = false;
    // The channel the sensor attached to: an address without a channel
    // index (or hub port) may also match channels it did not open.
    std::optional<ChannelInfo> m_opened;
    qsizetype m_matching = 0;
    // Read on the library thread: a reading while lost means it is back.
    std::atomic<bool> m_lost{false};
    // What the library hands back to both callbacks; it stands for this
    // device only while the device is open.
    void *m_callbackContext = nullptr;
};
