/*
 * Loads the Phidget22 library at run time, resolves its functions and passes calls on to them, so
 * the program also runs where the library is absent. Once all functions are found, a manager
 * reports channels coming and going on library threads; a report is turned into a record there and
 * queued to the wrapper's thread, which alone changes the channel list and emits its signal. When
 * loading or resolving failed, the sensor methods return NotLoaded without touching a function
 * pointer.
 */
#include "Phidget22Wrapper.h"

#include "CallbackContextRegistry.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// A channel's data interval when it reports no minimum.
constexpr std::uint32_t DefaultDataIntervalMs = 20;

template <typename Function>
bool resolveInto(QLibrary &library, const char *name, Function &function)
{
    // The signature comes from the table entry alone; the library gives only an address, so an
    // entry must be declared exactly as the library defines the function.
    function = reinterpret_cast<Function>(library.resolve(name));
    return function != nullptr;
}

// Where the library may come from. Windows would also search the current
// folder and PATH for a bare name, where anyone can plant a copy; the
// library is only taken from the program's folder and the system folder.
QStringList libraryCandidates(const QString &libraryName)
{
#ifdef Q_OS_WIN
    if (QFileInfo(libraryName).isAbsolute())
        return {libraryName};
    wchar_t systemFolder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(systemFolder, MAX_PATH);
    QStringList candidates{QCoreApplication::applicationDirPath() + QLatin1Char('/') + libraryName};
    // The call returns 0 on failure and the needed size when the buffer is too small, so only a
    // length in between means a filled path; otherwise the program's folder is the sole candidate.
    if (length > 0 && length < MAX_PATH)
        candidates.append(QDir::fromNativeSeparators(QString::fromWCharArray(systemFolder, int(length)))
                          + QLatin1Char('/') + libraryName);
    return candidates;
#else
    return {libraryName};
#endif
}

} // namespace

Phidget22Wrapper::Phidget22Wrapper(const QString &libraryName)
{
    if (!loadLibrary(libraryName)) {
        qDebug("Phidget22 not installed");
        return;
    }
    if (!resolveFunctions()) {
        qWarning("Symbol resolve error");
        if (!m_f.getMinDataInterval)
            qWarning("Phidget_getMinDataInterval unresolved");
        return;
    }
    // Set once the whole table is filled, and left true if the manager fails: sensors can still be
    // opened then, but the channel list stays empty.
    m_loaded = true;
    startManager();
}

Phidget22Wrapper::~Phidget22Wrapper()
{
    // No manager callback may reach this object once it starts going.
    if (m_callbackContext)
        CallbackContextRegistry::remove(m_callbackContext);
    if (m_manager)
        m_f.managerDelete(&m_manager);
    // The library stays loaded: its threads may outlive this object.
}

bool Phidget22Wrapper::loadLibrary(const QString &libraryName)
{
    // The first candidate that loads wins, so on Windows the program's folder goes ahead of the
    // system folder.
    for (const QString &candidate : libraryCandidates(libraryName)) {
        m_library.setFileName(candidate);
        if (m_library.load())
            return true;
    }
    return false;
}

bool Phidget22Wrapper::resolveFunctions()
{
    QLibrary &l = m_library;
    // The chain stops at the first missing name and leaves the entries after it unassigned. One
    // absent function therefore makes the wrapper count as not loaded, and a new entry here is a
    // new requirement on the installed library.
    return resolveInto(l, "PhidgetManager_create", m_f.managerCreate)
        && resolveInto(l, "PhidgetManager_setOnAttachHandler", m_f.managerSetOnAttachHandler)
        && resolveInto(l, "PhidgetManager_setOnDetachHandler", m_f.managerSetOnDetachHandler)
        && resolveInto(l, "PhidgetManager_open", m_f.managerOpen)
        && resolveInto(l, "PhidgetManager_delete", m_f.managerDelete)
        && resolveInto(l, "Phidget_getChannelName", m_f.getChannelName)
        && resolveInto(l, "Phidget_getChannelClass", m_f.getChannelClass)
        && resolveInto(l, "Phidget_getChannelSubclass", m_f.getChannelSubclass)
        && resolveInto(l, "Phidget_getDeviceSerialNumber", m_f.getDeviceSerialNumber)
        && resolveInto(l, "Phidget_getHubPort", m_f.getHubPort)
        && resolveInto(l, "Phidget_getChannel", m_f.getChannel)
        && resolveInto(l, "PhidgetTemperatureSensor_create", m_f.temperatureSensorCreate)
        && resolveInto(l, "Phidget_setChannel", m_f.setChannel)
        && resolveInto(l, "Phidget_setDeviceSerialNumber", m_f.setDeviceSerialNumber)
        && resolveInto(l, "Phidget_setHubPort", m_f.setHubPort)
        && resolveInto(l, "PhidgetTemperatureSensor_setOnTemperatureChangeHandler",
                       m_f.setOnTemperatureChangeHandler)
        && resolveInto(l, "Phidget_open", m_f.open)
        && resolveInto(l, "Phidget_openWaitForAttachment", m_f.openWaitForAttachment)
        && resolveInto(l, "Phidget_close", m_f.close)
        && resolveInto(l, "PhidgetTemperatureSensor_delete", m_f.temperatureSensorDelete)
        && resolveInto(l, "PhidgetTemperatureSensor_setThermocoupleType", m_f.setThermocoupleType)
        && resolveInto(l, "PhidgetTemperatureSensor_setRTDType", m_f.setRTDType)
        && resolveInto(l, "PhidgetTemperatureSensor_setRTDWireSetup", m_f.setRTDWireSetup)
        && resolveInto(l, "Phidget_setOnAttachHandler", m_f.setOnAttachHandler)
        && resolveInto(l, "Phidget_getMinDataInterval", m_f.getMinDataInterval)
        && resolveInto(l, "Phidget_setDataInterval", m_f.setDataInterval);
}

void Phidget22Wrapper::startManager()
{
    m_f.managerCreate(&m_manager);
    // Both handlers get this token rather than the object, so a callback that comes after its
    // removal finds no wrapper.
    m_callbackContext = CallbackContextRegistry::add(this);
    // The handlers go in before the manager opens, so that channels already plugged in are
    // reported too. If either cannot be set, the manager stays unopened until the destructor
    // deletes it.
    int code = m_f.managerSetOnAttachHandler(m_manager, &Phidget22Wrapper::onManagerAttach, m_callbackContext);
    if (code != 0) {
        qWarning("Faied to set onAttach handler");
        qWarning().nospace() << "Error: " << code;
        return;
    }
    code = m_f.managerSetOnDetachHandler(m_manager, &Phidget22Wrapper::onManagerDetach, m_callbackContext);
    if (code != 0) {
        qWarning("Failed to set onDetachHandler");
        qWarning().nospace() << "Error: " << code;
        return;
    }
    code = m_f.managerOpen(m_manager);
    if (code != 0) {
        qWarning("Open failed");
        qWarning().nospace() << "Error: " << code;
    }
}

// Reads the list without a lock, so it has to be called on the wrapper's thread, where additions
// and removals run. A class of -1 selects every channel.
QList<ChannelInfo> Phidget22Wrapper::channels(int channelClass) const
{
    QList<ChannelInfo> matching;
    for (const ChannelInfo &info : m_channelInfos) {
        if (channelClass == -1 || info.channelClass == channelClass)
            matching.append(info);
    }
    return matching;
}

int Phidget22Wrapper::readChannelInfo(Handle channel, ChannelInfo *info) const
{
    std::int32_t serialNumber = 0;
    // Adding the codes runs all six queries and gives 0 when each returned 0. The sum shows that
    // something failed, not which query: one failure of 5 and two of 2 and 3 look the same.
    const int codes = m_f.getChannelName(channel, &info->channelName)
        + m_f.getChannelClass(channel, &info->channelClass)
        + m_f.getChannelSubclass(channel, &info->channelSubclass)
        + m_f.getDeviceSerialNumber(channel, &serialNumber) + m_f.getHubPort(channel, &info->hubPort)
        + m_f.getChannel(channel, &info->channel);
    info->deviceSerialNumber = serialNumber;
    return codes;
}

// Library thread: only builds the record; the list changes on the wrapper's
// own thread.
void Phidget22Wrapper::onManagerAttach(Handle, void *context, Handle channel)
{
    CallbackContextRegistry::visit<Phidget22Wrapper>(context, [channel](Phidget22Wrapper *wrapper) {
        ChannelInfo info;
        const int codes = wrapper->readChannelInfo(channel, &info);
        if (codes != 0) {
            qWarning("Faied to attach handler");
            qWarning().nospace() << "Error: " << codes;
            return;
        }
        QMetaObject::invokeMethod(
            wrapper, [wrapper, info] { wrapper->addChannel(info); }, Qt::QueuedConnection);
    });
}

void Phidget22Wrapper::onManagerDetach(Handle, void *context, Handle channel)
{
    CallbackContextRegistry::visit<Phidget22Wrapper>(context, [channel](Phidget22Wrapper *wrapper) {
        ChannelInfo info;
        if (wrapper->readChannelInfo(channel, &info) != 0)
            return;
        // Carries the record rather than the handle, which may no longer be valid when the
        // wrapper's thread gets to it.
        QMetaObject::invokeMethod(
            wrapper, [wrapper, info] { wrapper->removeChannel(info); }, Qt::QueuedConnection);
    });
}

void Phidget22Wrapper::addChannel(const ChannelInfo &info)
{
    m_channelInfos.append(info);
    // Emitted after the change, since listeners such as Phidget22 count the channels again in
    // their slots.
    Q_EMIT channelListChanged();
}

void Phidget22Wrapper::removeChannel(const ChannelInfo &info)
{
    // Removes one entry at most, matching one detach to one attach. A detach for a channel that is
    // not listed changes nothing and emits nothing.
    for (qsizetype i = 0; i < m_channelInfos.size(); ++i) {
        if (m_channelInfos.at(i).isSameChannel(info)) {
            m_channelInfos.removeAt(i);
            Q_EMIT channelListChanged();
            return;
        }
    }
}

int Phidget22Wrapper::channelInfo(Handle channel, ChannelInfo *info) const
{
    return m_loaded ? readChannelInfo(channel, info) : NotLoaded;
}

// Without the library the handle is left as it was, and the calls that follow return NotLoaded as
// well, so a device can be built and destroyed but never attaches.
int Phidget22Wrapper::createTemperatureSensor(Handle *sensor)
{
    qDebug("In createTemperatureSensor");
    return m_loaded ? m_f.temperatureSensorCreate(sensor) : NotLoaded;
}

int Phidget22Wrapper::deleteTemperatureSensor(Handle *sensor)
{
    return m_loaded ? m_f.temperatureSensorDelete(sensor) : NotLoaded;
}

int Phidget22Wrapper::setDeviceSerialNumber(Handle sensor, int serialNumber)
{
    return m_loaded ? m_f.setDeviceSerialNumber(sensor, serialNumber) : NotLoaded;
}

int Phidget22Wrapper::setHubPort(Handle sensor, int hubPort)
{
    return m_loaded ? m_f.setHubPort(sensor, hubPort) : NotLoaded;
}

int Phidget22Wrapper::setChannel(Handle sensor, int channel)
{
    return m_loaded ? m_f.setChannel(sensor, channel) : NotLoaded;
}

int Phidget22Wrapper::setOnAttachHandler(Handle sensor, AttachHandler handler, void *context)
{
    return m_loaded ? m_f.setOnAttachHandler(sensor, handler, context) : NotLoaded;
}

int Phidget22Wrapper::setOnTemperatureChangeHandler(Handle sensor, TemperatureChangeHandler handler,
                                                    void *context)
{
    return m_loaded ? m_f.setOnTemperatureChangeHandler(sensor, handler, context) : NotLoaded;
}

// Returns without waiting for a sensor; the attach handler tells when one is there, so it has to
// be set beforehand.
int Phidget22Wrapper::open(Handle sensor)
{
    return m_loaded ? m_f.open(sensor) : NotLoaded;
}

int Phidget22Wrapper::close(Handle sensor)
{
    return m_loaded ? m_f.close(sensor) : NotLoaded;
}

// Phidget22 calls this from its attach callback, as the library takes sensor settings only for an
// attached channel.
int Phidget22Wrapper::setThermocoupleType(Handle sensor, int type)
{
    qDebug("Setting thermocouple type");
    return m_loaded ? m_f.setThermocoupleType(sensor, type) : NotLoaded;
}

int Phidget22Wrapper::setRTDType(Handle sensor, int type)
{
    return m_loaded ? m_f.setRTDType(sensor, type) : NotLoaded;
}

int Phidget22Wrapper::setRTDWireSetup(Handle sensor, int wireSetup)
{
    return m_loaded ? m_f.setRTDWireSetup(sensor, wireSetup) : NotLoaded;
}

int Phidget22Wrapper::useMinimumDataInterval(Handle sensor)
{
    if (!m_loaded)
        return NotLoaded;
    // Filled in first because the query replaces it only when there is a minimum: a reported 50 is
    // used as 50, a failed query leaves 20.
    std::uint32_t interval = DefaultDataIntervalMs;
    // Its result does not matter: the default stays when there is no minimum.
    m_f.getMinDataInterval(sensor, &interval);
    return m_f.setDataInterval(sensor, interval);
}
