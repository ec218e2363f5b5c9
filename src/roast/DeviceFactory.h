#pragma once

#include "MachineSettings.h"
#include "SeriesType.h"

#include <QList>
#include <QString>

#include <memory>

class Device;
class OffsetClock;

// Turns a device group's driver name into its device, together with what the
// session needs to wire each of the device's channels. The device kinds known
// here are the DI-145 serial unit and the Phidget22 temperature channel.
class DeviceFactory
{
public:
    enum class Indicator { Temperature, Value };

    // One channel of a built device, in the order the session wires them.
    struct ChannelPlan
    {
        int position = 0;         // the device's channel index
        QString settingsGroup;    // the channel's own values
        QString transformerGroup; // the processing chain's values
        Indicator indicator = Indicator::Value;
        const MachineSettings::ColorKey *colorKey = nullptr; // value-column colour and its default
        SeriesType valueType = SeriesType::Temperature;
    };

    struct Product
    {
        std::unique_ptr<Device> device; // null for a driver nobody knows
        QList<ChannelPlan> channels;
    };

    // The device for a driver name, compared case-sensitively.
    static Product create(const QString &driver, OffsetClock *clock, const QString &deviceGroup);

private:
    static Product createPhidget22(OffsetClock *clock, const QString &deviceGroup);
    static Product createDI145(OffsetClock *clock, const QString &deviceGroup);
};
