/*
 * Builds a machine configuration in the settings store through MachineSettings. The constructor
 * creates the machine and keeps its key, from which the other methods derive their group paths.
 * Each method that adds a part returns the new group's full path, ready to pass to the static
 * set() overloads or, for a device, to enableDI145Input().
 */
#include "TestMachine.h"

#include "MachineSettings.h"

#include <QSettings>

TestMachine::TestMachine(const QString &name) : m_key(MachineSettings::createMachine(name)) {}

QString TestMachine::group() const
{
    return MachineSettings::machineGroup(m_key);
}

QString TestMachine::addDevice(const QString &driver)
{
    const QString deviceKey = MachineSettings::newKey();
    const QString deviceGroup = MachineSettings::deviceGroup(m_key, deviceKey);
    // The values are written before the key joins the machine's list, so the list does not name a
    // device that has no driver yet. Controls and ranges follow the same order.
    MachineSettings::write(deviceGroup, MachineSettings::Driver, driver);
    MachineSettings::appendEntry(m_key, MachineSettings::Entry::Device, deviceKey);
    return deviceGroup;
}

// Needs the full group path that addDevice() returned, not a device key.
QString TestMachine::enableDI145Input(const QString &deviceGroup, int input, const QString &name)
{
    const QString channelGroup = MachineSettings::channelGroup(deviceGroup, input);
    MachineSettings::write(channelGroup, MachineSettings::ChannelEnabled, true);
    MachineSettings::write(channelGroup, MachineSettings::ChannelName, name);
    return channelGroup;
}

QString TestMachine::addControl(const QString &type, const QString &text, const QString &note)
{
    const QString controlKey = MachineSettings::newKey();
    const QString controlGroup = MachineSettings::controlGroup(m_key, controlKey);
    MachineSettings::write(controlGroup, MachineSettings::ControlType, type);
    MachineSettings::write(controlGroup, MachineSettings::ControlText, text);
    MachineSettings::write(controlGroup, MachineSettings::ControlNote, note);
    MachineSettings::appendEntry(m_key, MachineSettings::Entry::Control, controlKey);
    return controlGroup;
}

QString TestMachine::addRange(const QString &name)
{
    const QString rangeKey = MachineSettings::newKey();
    const QString rangeGroup = MachineSettings::rangeGroup(m_key, rangeKey);
    MachineSettings::write(rangeGroup, MachineSettings::RangeName, name);
    MachineSettings::appendEntry(m_key, MachineSettings::Entry::Range, rangeKey);
    return rangeGroup;
}

void TestMachine::setReferenceColors(const QMap<QString, QColor> &colors)
{
    MachineSettings::writeSeriesColors(MachineSettings::referenceColorsPath(m_key), colors);
}

// Can be const because it changes the store and not this object.
void TestMachine::set(const QString &keyName, const QVariant &value) const
{
    set(group(), keyName, value);
}

void TestMachine::set(const QString &group, const QString &keyName, const QVariant &value)
{
    QSettings settings;
    settings.beginGroup(group);
    settings.setValue(keyName, value);
}

// Writes in list order through one QSettings object, so of two entries with the same key the later
// one stays.
void TestMachine::set(const QString &group, std::initializer_list<std::pair<const char *, QVariant>> values)
{
    QSettings settings;
    settings.beginGroup(group);
    for (const auto &[keyName, value] : values)
        settings.setValue(QLatin1String(keyName), value);
}
