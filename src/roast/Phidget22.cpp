/*
 * Opens one temperature sensor through the wrapper and turns its callbacks into readings in
 * degrees Fahrenheit, stamped by the clock it was given. The callbacks run on library threads and
 * reach the device only through a registered context; changes of the attach state are queued to
 * the device's own thread. A detach is inferred there from a shrinking count of matching channels
 * in the wrapper's list, and a new attach or a reading ends the lost state.
 */
#include "Phidget22.h"

#include "Application.h"
#include "CallbackContextRegistry.h"
#include "Channel.h"
#include "MachineSettings.h"
#include "OffsetClock.h"

#include <QDebug>
#include <QSettings>

#include <utility>


namespace {

// A value of the device group that is there and reads as an int; anything
// else leaves the choice to the library.
std::optional<int> usableInt(const QString &group, const char *keyName)
{
    QSettings settings;
    settings.beginGroup(group);
    const QVariant stored = settings.value(QLatin1String(keyName));
    // A missing key gives an invalid variant and text such as abc fails the conversion; both end
    // as no value, so no setter is called for them.
    bool ok = false;
    const int value = stored.toInt(&ok);
    if (!stored.isValid() || !ok)
        return std::nullopt;
    return value;
}

} // namespace

Phidget22::Phidget22(OffsetClock *clock, const QString &deviceGroup)
    : Phidget22(clock, deviceGroup, Application::instance()->phidget22Wrapper())
{
}

Phidget22::Phidget22(OffsetClock *clock, const QString &deviceGroup, Phidget22Wrapper *wrapper)
    : Device(clock, deviceGroup),
      m_wrapper(wrapper),
      m_clock(clock),
      m_temperatureChannel(new Channel),
      m_settingsGroup(deviceGroup)
{
    m_temperatureChannel->setParent(this);
    qDebug("Initializing channel");
    m_serialNumber = usableInt(deviceGroup, MachineSettings::SerialNumber.name);
    m_hubPort = usableInt(deviceGroup, MachineSettings::HubPort.name);
    m_channelIndex = usableInt(deviceGroup, MachineSettings::ChannelIndex.name);
    const QString name = MachineSettings::read(deviceGroup, MachineSettings::Phidget22DeviceName,
                                               MachineSettings::Default::AtRoast);
    setName(name.isEmpty() ? tr("Phidget22 channel") : tr("Phidget22 channel %1").arg(name));
    // The library reports a detach only to its channel list: a matching
    // channel leaving the list is this one going.
    m_matching = matchingChannels();
    connect(m_wrapper, &Phidget22Wrapper::channelListChanged, this, &Phidget22::checkStillAttached);

    m_wrapper->createTemperatureSensor(&m_sensor);
    // The address must be in place before open, which chooses the channel by it; a part left unset
    // matches any value.
    if (m_serialNumber) {
        m_wrapper->setDeviceSerialNumber(m_sensor, *m_serialNumber);
        qDebug().nospace() << "Serial Number: " << *m_serialNumber;
    }
    if (m_hubPort) {
        m_wrapper->setHubPort(m_sensor, *m_hubPort);
        qDebug().nospace() << "Hub Port: " << *m_hubPort;
    }
    if (m_channelIndex) {
        m_wrapper->setChannel(m_sensor, *m_channelIndex);
        qDebug().nospace() << "Channel: " << *m_channelIndex;
    }
    // Registered before the handler and open, because the attach callback may run on a library
    // thread as soon as open is called.
    m_callbackContext = CallbackContextRegistry::add(this);
    qDebug().nospace() << "setOnAttachHandler returned: "
             << m_wrapper->setOnAttachHandler(m_sensor, &Phidget22::onAttach, m_callbackContext);
    qDebug().nospace() << "open returned: " << m_wrapper->open(m_sensor);
}

Phidget22::~Phidget22()
{
    // Waits for callbacks in flight; later ones find nothing.
    CallbackContextRegistry::remove(m_callbackContext);
    m_wrapper->close(m_sensor);
    m_wrapper->deleteTemperatureSensor(&m_sensor);
}

double Phidget22::toFahrenheit(double celsius)
{
    return celsius * 9.0 / 5.0 + 32.0;
}

Channel *Phidget22::channel(int position)
{
    Q_UNUSED(position)
    return m_temperatureChannel;
}

int Phidget22::channelCount()
{
    return 1;
}

void Phidget22::onAttach(Phidget22Wrapper::Handle, void *context)
{
    CallbackContextRegistry::visit<Phidget22>(context, [](Phidget22 *device) {
        qDebug("In Phidget22AttachCallback");
        device->initChannelSettings();
        // Engaged up front so that there is a record to fill in; a failed read empties it again,
        // and channelAttached then keeps what it knew.
        std::optional<ChannelInfo> opened = ChannelInfo();
        if (device->m_wrapper->channelInfo(device->m_sensor, &*opened) != 0)
            opened.reset();
        // Queued because the lost state and the counts belong to the GUI thread; Qt drops the call
        // if the device is destroyed first.
        QMetaObject::invokeMethod(
            device, [device, opened] { device->channelAttached(opened); }, Qt::QueuedConnection);
    });
}

void Phidget22::channelAttached(const std::optional<ChannelInfo> &opened)
{
    if (isLost())
        qInfo().noquote() << name() << "delivers again";
    if (opened) {
        m_opened = opened;
        // Counted again because the rule has narrowed from the address to the exact channel. With
        // two sensors fitting a loose address the old count is 2 and the new one 1; keeping the 2
        // would make the next list change look like a detach.
        m_matching = matchingChannels();
    }
    m_attached = true;
    m_lost = false;
    setLost(false);
}

void Phidget22::checkStillAttached()
{
    const qsizetype matching = matchingChannels();
    // The new count is stored even when the method returns early, so each comparison is with the
    // previous list: 1 to 0 is a departure, 0 to 1 is not.
    const bool left = matching < std::exchange(m_matching, matching);
    if (!m_attached || !left)
        return;
    // Cleared so that a further drop before the next attach is not reported again.
    m_attached = false;
    m_lost = true;
    qWarning().noquote() << name() << "detached; waiting for it to attach again";
    setLost(true);
}

qsizetype Phidget22::matchingChannels() const
{
    const auto agrees = [](const std::optional<int> &wanted, int actual) { return !wanted || *wanted == actual; };
    qsizetype count = 0;
    for (const ChannelInfo &info : m_wrapper->channels(Phidget22Wrapper::TemperatureSensorClass)) {
        if (m_opened ? info.isSameChannel(*m_opened)
                     : agrees(m_serialNumber, info.deviceSerialNumber) && agrees(m_hubPort, info.hubPort)
                           && agrees(m_channelIndex, info.channel))
            ++count;
    }
    return count;
}

void Phidget22::initChannelSettings()
{
    qDebug("In initChannelSettings");
    const std::optional<int> subclass = usableInt(m_settingsGroup, MachineSettings::Subclass.name);
    const std::optional<int> thermocoupleType = usableInt(m_settingsGroup, MachineSettings::ThermocoupleType.name);
    const std::optional<int> rtdType = usableInt(m_settingsGroup, MachineSettings::RtdType.name);
    const std::optional<int> rtdWiring = usableInt(m_settingsGroup, MachineSettings::RtdWiring.name);
    // An unset subclass equals neither value, so the sensor type stays as the library has it.
    if (subclass == MachineSettings::RtdSubclass) {
        if (rtdType)
            m_wrapper->setRTDType(m_sensor, *rtdType);
        if (rtdWiring)
            m_wrapper->setRTDWireSetup(m_sensor, *rtdWiring);
    } else if (subclass == MachineSettings::ThermocoupleSubclass) {
        if (thermocoupleType)
            m_wrapper->setThermocoupleType(m_sensor, *thermocoupleType);
    }
    m_wrapper->useMinimumDataInterval(m_sensor);
    m_wrapper->setOnTemperatureChangeHandler(m_sensor, &Phidget22::onTemperatureChange, m_callbackContext);
    qDebug("Channel initiailization complete");
}

// Library thread: the channel's signal hands the reading to the GUI thread.
void Phidget22::onTemperatureChange(Phidget22Wrapper::Handle, void *context, double celsius)
{
    CallbackContextRegistry::visit<Phidget22>(context, [celsius](Phidget22 *device) {
        device->m_temperatureChannel->input(Measurement(device->m_clock->elapsed(), toFahrenheit(celsius)));
        // The exchange lets just one reading per loss queue the return, however many arrive before
        // the GUI thread runs it. No record is passed, so the known channel and its count stay.
        if (device->m_lost.exchange(false))
            QMetaObject::invokeMethod(
                device, [device] { device->channelAttached(std::nullopt); }, Qt::QueuedConnection);
    });
}
