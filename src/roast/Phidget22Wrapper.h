#pragma once

#include "ChannelInfo.h"

#include <QLibrary>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>

// The one gate to the Phidget22 run-time library, which is loaded at run time
// rather than linked: the program runs without it. It keeps the list of the
// Phidget channels attached to the computer and offers one operation per
// library call that the Phidget22 devices need. Without the library every
// operation fails without calling anything.
class Phidget22Wrapper : public QObject
{
    Q_OBJECT

public:
    using Handle = void *;
    using AttachHandler = void (*)(Handle channel, void *context);
    using TemperatureChangeHandler = void (*)(Handle channel, void *context, double celsius);

    // The library's channel class of a temperature-sensor channel.
    static constexpr int TemperatureSensorClass = 28;
    // The result code of every operation while the library is not loaded.
    static constexpr int NotLoaded = -1;

    // Loads the library by name (the platform's file name conventions are
    // added) or from a path.
    explicit Phidget22Wrapper(const QString &libraryName = QStringLiteral("phidget22"));
    ~Phidget22Wrapper() override;

    bool isLoaded() const { return m_loaded; }

    // A snapshot of the attached channels of a class (-1: of every class), in
    // attach order.
    QList<ChannelInfo> channels(int channelClass) const;

    // What the library reports of a channel handle (for an opened sensor,
    // of the channel it attached to); the sum of the getters' result codes.
    int channelInfo(Handle channel, ChannelInfo *info) const;

    int createTemperatureSensor(Handle *sensor);
    int deleteTemperatureSensor(Handle *sensor);
    int setDeviceSerialNumber(Handle sensor, int serialNumber);
    int setHubPort(Handle sensor, int hubPort);
    int setChannel(Handle sensor, int channel);
    int setOnAttachHandler(Handle sensor, AttachHandler handler, void *context);
    int setOnTemperatureChangeHandler(Handle sensor, TemperatureChangeHandler handler, void *context);
    int open(Handle sensor);
    int close(Handle sensor);
    int setThermocoupleType(Handle sensor, int type);
    int setRTDType(Handle sensor, int type);
    int setRTDWireSetup(Handle sensor, int wireSetup);
    // Sets the channel's data interval to the fastest it reports (20 ms when
    // it reports none) and returns the setter's result.
    int useMinimumDataInterval(Handle sensor);

Q_SIGNALS:
    // A channel was added to or removed from the list.
    void channelListChanged();

private:
    using ManagerHandler = void (*)(Handle manager, void *context, Handle channel);

    // The library's functions, in the order they are resolved.
    struct Functions
    {
        int (*managerCreate)(Handle *manager) = nullptr;
        int (*managerSetOnAttachHandler)(Handle manager, ManagerHandler handler, void *context) = nullptr;
        int (*managerSetOnDetachHandler)(Handle manager, ManagerHandler handler, void *context) = nullptr;
        int (*managerOpen)(Handle manager) = nullptr;
        int (*managerDelete)(Handle *manager) = nullptr;
        int (*getChannelName)(Handle channel, const char **name) = nullptr;
        int (*getChannelClass)(Handle channel, int *channelClass) = nullptr;
        int (*getChannelSubclass)(Handle channel, int *subclass) = nullptr;
        int (*getDeviceSerialNumber)(Handle channel, std::int32_t *serialNumber) = nullptr;
        int (*getHubPort)(Handle channel, int *hubPort) = nullptr;
        int (*getChannel)(Handle channel, int *index) = nullptr;
        int (*temperatureSensorCreate)(Handle *sensor) = nullptr;
        int (*setChannel)(Handle channel, int index) = nullptr;
        int (*setDeviceSerialNumber)(Handle channel, std::int32_t serialNumber) = nullptr;
        int (*setHubPort)(Handle channel, int hubPort) = nullptr;
        int (*setOnTemperatureChangeHandler)(Handle sensor, TemperatureChangeHandler handler, void *context) = nullptr;
        int (*open)(Handle channel) = nullptr;
        int (*openWaitForAttachment)(Handle channel, std::uint32_t timeoutMs) = nullptr;
        int (*close)(Handle channel) = nullptr;
        int (*temperatureSensorDelete)(Handle *sensor) = nullptr;
        int (*setThermocoupleType)(Handle sensor, int type) = nullptr;
        int (*setRTDType)(Handle sensor, int type) = nullptr;
        int (*setRTDWireSetup)(Handle sensor, int wireSetup) = nullptr;
        int (*setOnAttachHandler)(Handle channel, AttachHandler handler, void *context) = nullptr;
        int (*getMinDataInterval)(Handle channel, std::uint32_t *interval) = nullptr;
        int (*setDataInterval)(Handle channel, std::uint32_t interval) = nullptr;
    };

    bool loadLibrary(const QString &libraryName);
    bool resolveFunctions();
    void startManager();
    // Fills info from the channel; returns the sum of the getters' codes.
    int readChannelInfo(Handle channel, ChannelInfo *info) const;
    void addChannel(const ChannelInfo &info);
    void removeChannel(const ChannelInfo &info);

    static void onManagerAttach(Handle manager, void *context, Handle channel);
    static void onManagerDetach(Handle manager, void *context, Handle channel);

    QLibrary m_library;
    bool m_loaded = false;
    Functions m_f;
    Handle m_manager = nullptr;
    void *m_callbackContext = nullptr;
    QList<ChannelInfo> m_channelInfos;
};
