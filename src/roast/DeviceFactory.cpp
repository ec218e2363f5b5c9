/*
 * Picks the builder for a driver name and returns the new device with a plan for each channel to
 * be wired. The device and its plans are made separately from the same settings group, so the
 * positions in the plans have to agree with the channels the device made. The caller receives
 * ownership of the device through the Product.
 */
#include "DeviceFactory.h"

#include "DI145Interface.h"
#include "Phidget22.h"

using Default = MachineSettings::Default;

DeviceFactory::Product DeviceFactory::create(const QString &driver, OffsetClock *clock,
                                             const QString &deviceGroup)
{
    if (driver == QLatin1String(MachineSettings::Phidget22TemperatureDriver))
        return createPhidget22(clock, deviceGroup);
    if (driver == QLatin1String(MachineSettings::DI145Driver))
        return createDI145(clock, deviceGroup);
    // Neither a device nor channel plans, so the caller has to test the device before using it.
    return {};
}

DeviceFactory::Product DeviceFactory::createPhidget22(OffsetClock *clock, const QString &deviceGroup)
{
    Product product;
    product.device = std::make_unique<Phidget22>(clock, deviceGroup);
    // The one channel keeps its values in the device group itself.
    ChannelPlan plan;
    // Position and value type keep their defaults: channel 0, a temperature series.
    plan.settingsGroup = deviceGroup;
    plan.transformerGroup = deviceGroup;
    plan.indicator = Indicator::Temperature;
    plan.colorKey = &MachineSettings::Phidget22ChannelColor;
    product.channels.append(plan);
    return product;
}

DeviceFactory::Product DeviceFactory::createDI145(OffsetClock *clock, const QString &deviceGroup)
{
    Product product;
    product.device = std::make_unique<DI145Interface>(clock, deviceGroup);
    // The enabled inputs take the device's channel indexes in input order.
    int position = 0;
    // This loop must use the same order, key and default as the DI145Interface constructor;
    // otherwise a position would lead to another input's channel.
    for (int input = 1; input <= MachineSettings::DI145ChannelCount; ++input) {
        const QString channelGroup = MachineSettings::channelGroup(deviceGroup, input);
        // A fresh QSettings in each round starts outside any group, so the group of a skipped
        // input does not carry over to the next.
        QSettings settings;
        settings.beginGroup(channelGroup);
        if (!MachineSettings::value(settings, MachineSettings::ChannelEnabled, Default::AtRoast))
            continue;
        ChannelPlan plan;
        // Disabled inputs use up no position: with inputs 2 and 4 enabled, they get 0 and 1.
        plan.position = position++;
        plan.settingsGroup = channelGroup;
        plan.transformerGroup = channelGroup;
        plan.indicator = Indicator::Value;
        plan.colorKey = &MachineSettings::DI145ChannelColor;
        plan.valueType = MachineSettings::value(settings, MachineSettings::ChannelUnit, Default::AtRoast)
                                 == MachineSettings::UnitlessChannelUnit
                             ? SeriesType::Control
                             : SeriesType::Temperature;
        product.channels.append(plan);
    }
    return product;
}
