// A stand-in for the Phidget22 run-time library, written for the tests from
// what the program calls: the device manager, channel information and
// temperature-sensor functions, with int result codes, handles created into
// and deleted through the caller's variable, and callbacks delivered on a
// thread of the library's own.
//
// Test-only control functions (prefix stub_) play the hardware: attach and
// detach channels, emit temperatures, make a call fail, and read the log of
// the calls the program made.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// C linkage keeps the names unmangled, so they can be looked up by their plain text; default
// visibility exports them even when the rest is built with hidden symbols.
#define STUB_API extern "C" __attribute__((visibility("default")))

namespace {

using ManagerCallback = void (*)(void *manager, void *context, void *channel);
using AttachCallback = void (*)(void *channel, void *context);
using TemperatureCallback = void (*)(void *channel, void *context, double celsius);

// Must stay zero: the functions test an injected code with "if (const int failure = ...)", which
// takes any other value as a failure.
constexpr int Success = 0;
constexpr int InvalidArgument = 0x15;
constexpr int NotAttached = 0x34;
// A sensor attaches only to channels of this class; managers are told about channels of every
// class.
constexpr int TemperatureSensorClass = 28;

// One channel of the pretend hardware. Its record is also the channel handle
// the manager callbacks get; records live as long as the library, so the
// channel name stays valid.
struct HardwareChannel
{
    // Given out by stub_attachChannel from 1 upwards and not reused; the stub_ functions name a
    // channel by it.
    int id = 0;
    std::string name;
    int channelClass = 0;
    int subclass = 0;
    int serialNumber = 0;
    int hubPort = 0;
    int channel = 0;
    // Detaching clears this flag and keeps the record. Attaching again makes a new record with a
    // new id.
    bool attached = true;
    int minDataInterval = -1;  // < 0: the library reports none
};

// What a manager handle points to. The address is the handle, and it counts as valid while it is
// in Library::managers.
struct Manager
{
    ManagerCallback onAttach = nullptr;
    void *attachContext = nullptr;
    ManagerCallback onDetach = nullptr;
    void *detachContext = nullptr;
    // Attach and detach reports are dropped while this is false.
    bool open = false;
};

// One part of the address a sensor asks for. A part that was not set fits everything: with hubPort
// unset, ports 0 and 5 both match; once set to 2, only port 2 does.
struct Address
{
    bool set = false;
    int value = 0;
    bool matches(int actual) const { return !set || value == actual; }
};

// What a sensor handle points to. Address and handlers survive a close, so the same handle can be
// opened again without setting them anew.
struct Sensor
{
    Address serialNumber, hubPort, channel;
    AttachCallback onAttach = nullptr;
    void *attachContext = nullptr;
    TemperatureCallback onTemperature = nullptr;
    void *temperatureContext = nullptr;
    bool open = false;
    // Not owned. Null while no matching channel is there; set by Phidget_open or by a later
    // attach, cleared by close and by detach.
    HardwareChannel *attachedTo = nullptr;
};

// All state of the library, shared by the exported functions and one dispatcher thread. The
// functions change state under the mutex and queue jobs; the dispatcher takes a job, resolves it
// under the mutex into a plain call, and makes that call with the mutex released. Program
// callbacks may therefore call back into the library.
class Library
{
public:
    // Created on first use, which C++ makes safe between threads, and destroyed at exit, when the
    // dispatcher is joined.
    static Library &instance()
    {
        static Library library;
        return library;
    }

    ~Library()
    {
        {
            // The lock ends with this scope, before the join: the dispatcher needs the mutex to
            // see the flag and leave its loop. Jobs still queued by then are not delivered.
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (dispatcher.joinable())
            dispatcher.join();
    }

    // Guards everything below as well as the contents of the managers, sensors and hardware
    // records. It is not recursive, so a function holding it must not call waitIdle or another
    // exported function.
    std::mutex mutex;
    // Held by pointer so that a record keeps its address when the vector grows; handles and
    // Sensor::attachedTo point at the records.
    std::vector<std::unique_ptr<HardwareChannel>> hardware;
    // The live handles. Being in the set is the test for a valid handle; createHandle inserts,
    // deleteHandle erases and frees.
    std::set<Manager *> managers;
    std::set<Sensor *> sensors;
    // Result codes to inject, by the exact name of the exported function.
    std::map<std::string, int> failures;
    std::vector<std::string> callLog;
    // Keeps the text alive that stub_callLog returns a pointer into.
    std::string callLogCopy;
    int nextChannelId = 1;
    int callbackDelayUs = 0;
    std::set<int> streams;  // hardware channel ids that emit continuously
    // One value for all streaming channels; the latest stub_streamTemperature call sets it.
    double streamCelsius = 0;

    // Result for a call: the injected failure, if any. Caller holds the mutex.
    int failureOf(const char *function) const
    {
        const auto found = failures.find(function);
        return found == failures.end() ? Success : found->second;
    }

    // Caller holds the mutex. The functions log before they check handle or failure, so refused
    // calls show up in the log too.
    void log(const std::string &entry) { callLog.push_back(entry); }

    // Compares addresses and does not look behind the handle, so a sensor handle or a stale
    // pointer simply gives null.
    HardwareChannel *findHardware(void *handle)
    {
        for (auto &channel : hardware) {
            if (channel.get() == handle)
                return channel.get();
        }
        return nullptr;
    }

    // The channel a handle describes: a channel the manager reported, or
    // the one an opened sensor is attached to.
    HardwareChannel *describedChannel(void *handle)
    {
        if (HardwareChannel *channel = findHardware(handle))
            return channel;
        // A sensor that is not attached has no channel to describe, and the getters then answer
        // InvalidArgument.
        const Sensor *sensor = findSensor(handle);
        return sensor ? sensor->attachedTo : nullptr;
    }

    // The cast pointer is just a key for the lookup; it is dereferenced by callers after it has
    // been found in the set.
    Sensor *findSensor(void *handle)
    {
        const auto found = sensors.find(static_cast<Sensor *>(handle));
        return found == sensors.end() ? nullptr : *found;
    }

    static bool matches(const Sensor &sensor, const HardwareChannel &channel)
    {
        return channel.channelClass == TemperatureSensorClass && sensor.serialNumber.matches(channel.serialNumber)
            && sensor.hubPort.matches(channel.hubPort) && sensor.channel.matches(channel.channel);
    }

    // Queues a delivery; it resolves its callback and context when it runs,
    // as a library with its own event thread does. Caller holds the mutex.
    void post(std::function<std::function<void()>()> resolve)
    {
        // The thread starts with the first job, so a process that queues nothing never has one.
        jobs.push_back(std::move(resolve));
        if (!dispatcher.joinable())
            dispatcher = std::thread([this] { dispatch(); });
        wake.notify_all();
    }

    // The manager may be deleted between queueing and running, so membership in the set is tested
    // before the pointer is followed. The channel needs no such test because its record is never
    // freed before the library goes. An empty result means nothing is delivered.
    void postManagerAttach(Manager *manager, HardwareChannel *channel)
    {
        post([this, manager, channel]() -> std::function<void()> {
            if (!managers.count(manager) || !manager->open || !manager->onAttach)
                return {};
            // Copied while the mutex is held, since the call itself runs without it and the
            // handler may be replaced meanwhile.
            const auto callback = manager->onAttach;
            void *const context = manager->attachContext;
            return [=] { callback(manager, context, channel); };
        });
    }

    void postManagerDetach(Manager *manager, HardwareChannel *channel)
    {
        post([this, manager, channel]() -> std::function<void()> {
            if (!managers.count(manager) || !manager->open || !manager->onDetach)
                return {};
            const auto callback = manager->onDetach;
            void *const context = manager->detachContext;
            return [=] { callback(manager, context, channel); };
        });
    }

    // A sensor closed or deleted before its turn gets no attach callback. One closed after the job
    // was resolved still gets it.
    void postSensorAttach(Sensor *sensor)
    {
        post([this, sensor]() -> std::function<void()> {
            if (!sensors.count(sensor) || !sensor->open || !sensor->onAttach)
                return {};
            const auto callback = sensor->onAttach;
            void *const context = sensor->attachContext;
            return [=] { callback(sensor, context); };
        });
    }

    // Every temperature delivery of one hardware channel. Caller holds the mutex.
    std::vector<std::function<void()>> temperatureDeliveries(int channelId, double celsius)
    {
        // One entry for each open sensor attached to the channel with a handler set; several
        // sensors may share a channel. The result holds copies of handler and context, so it can
        // run after the mutex is released.
        std::vector<std::function<void()>> deliveries;
        for (Sensor *sensor : sensors) {
            if (sensor->open && sensor->attachedTo && sensor->attachedTo->id == channelId
                && sensor->onTemperature) {
                const auto callback = sensor->onTemperature;
                void *const context = sensor->temperatureContext;
                deliveries.push_back([=] { callback(sensor, context, celsius); });
            }
        }
        return deliveries;
    }

    // The receivers are chosen when the job runs, not when the temperature is emitted. Caller
    // holds the mutex.
    void postTemperature(int channelId, double celsius)
    {
        post([this, channelId, celsius]() -> std::function<void()> {
            auto deliveries = temperatureDeliveries(channelId, celsius);
            return [deliveries] {
                for (const auto &deliver : deliveries)
                    deliver();
            };
        });
    }

    // Gives a newly attached channel to the sensors that were opened before it or lost their
    // earlier one. Sensors that already have a channel keep it. Caller holds the mutex.
    void attachWaitingSensors(HardwareChannel *channel)
    {
        for (Sensor *sensor : sensors) {
            if (sensor->open && !sensor->attachedTo && matches(*sensor, *channel)) {
                sensor->attachedTo = channel;
                postSensorAttach(sensor);
            }
        }
    }

    // Must be called without the mutex and not from a callback: there busy stays true until the
    // callback returns, so the wait would never end. It also does not end while a channel streams,
    // because the dispatcher then goes from one round to the next without letting go of the mutex
    // in between.
    void waitIdle()
    {
        std::unique_lock<std::mutex> lock(mutex);
        idle.wait(lock, [this] { return jobs.empty() && !busy; });
    }

private:
    // Holds the mutex except while it sleeps and delivers. Queued jobs go first, so attach and
    // detach reports are not held up by a stream; streams get a round when the queue is empty, and
    // with neither the thread sleeps.
    void dispatch()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            std::function<void()> deliver;
            if (!jobs.empty()) {
                auto resolve = std::move(jobs.front());
                jobs.pop_front();
                // Runs under the mutex, so the job sees a consistent state and must not lock again
                // itself.
                deliver = resolve();
            } else if (!streams.empty()) {
                std::vector<std::function<void()>> all;
                for (int id : streams) {
                    auto some = temperatureDeliveries(id, streamCelsius);
                    all.insert(all.end(), some.begin(), some.end());
                }
                deliver = [all] {
                    for (const auto &one : all)
                        one();
                };
            } else {
                // Nothing left to do. After a wake-up the loop looks at everything afresh, so a
                // spurious one does no harm.
                idle.notify_all();
                wake.wait(lock);
                continue;
            }
            // Set before the mutex is released: the queue may already be empty while its last
            // callback is still to come, and waitIdle must not return then.
            busy = true;
            // Both values are read here because they may change once the mutex is released.
            const int delay = callbackDelayUs;
            const bool streaming = jobs.empty() && !streams.empty();
            lock.unlock();
            // The window in which a real library may still call back while
            // the program closes a channel.
            if (delay > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(delay));
            // Empty when the target was closed, deleted or without a handler; calling an empty
            // std::function would throw.
            if (deliver)
                deliver();
            // A short pause between rounds, so that a stream does not take the processor and the
            // mutex without a break.
            if (streaming)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            lock.lock();
            busy = false;
            // Jobs may have been queued during the delivery, even by the callback itself, so the
            // queue is looked at again.
            if (jobs.empty())
                idle.notify_all();
        }
    }

    // Each job is called under the mutex and returns the call to make without it.
    std::deque<std::function<std::function<void()>()>> jobs;
    // Signalled for a new job and for stopping.
    std::condition_variable wake;
    // Signalled when the queue is empty and no callback is running.
    std::condition_variable idle;
    bool busy = false;
    bool stopping = false;
    std::thread dispatcher;
};

std::string pointerText(const void *pointer)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}

// Shared by the three address setters; the member pointer picks the part. Phidget_setHubPort with
// 2 logs "Phidget_setHubPort 2" and stores {true, 2}. The address is used when the sensor is
// opened or a channel arrives; a sensor already attached stays where it is.
int setAddress(void *handle, const char *function, Address Sensor::*field, int value)
{
    Library &library = Library::instance();
    std::lock_guard<std::mutex> lock(library.mutex);
    library.log(std::string(function) + " " + std::to_string(value));
    Sensor *sensor = library.findSensor(handle);
    if (!sensor)
        return InvalidArgument;
    // Checked after the handle, so a bad handle gives InvalidArgument even when a failure is
    // injected, and before the change, so a failed call leaves the sensor as it was.
    if (const int failure = library.failureOf(function))
        return failure;
    (sensor->*field) = Address{true, value};
    return Success;
}

// The value goes into the log and nowhere else: it is not range-checked and does not affect the
// temperatures. A test checks it through stub_callLog.
int setSensorValue(void *handle, const char *function, int value)
{
    Library &library = Library::instance();
    std::lock_guard<std::mutex> lock(library.mutex);
    library.log(std::string(function) + " " + std::to_string(value));
    if (!library.findSensor(handle))
        return InvalidArgument;
    return library.failureOf(function);
}

// Serves the integer getters; field is a function that picks the value from the record. These
// reads are not logged, and on an error the caller's variable is left untouched.
template <typename Field>
int getChannelValue(void *handle, const char *function, Field field, int *value)
{
    Library &library = Library::instance();
    std::lock_guard<std::mutex> lock(library.mutex);
    HardwareChannel *channel = library.describedChannel(handle);
    if (!channel || !value)
        return InvalidArgument;
    if (const int failure = library.failureOf(function))
        return failure;
    *value = field(*channel);
    return Success;
}

// Serves managers and sensors; the member pointer names the set that keeps the new handle. The
// caller owns it until the matching delete, and its variable is written only on success.
template <typename T>
int createHandle(void **handle, const char *function, std::set<T *> Library::*handles)
{
    Library &library = Library::instance();
    std::lock_guard<std::mutex> lock(library.mutex);
    library.log(function);
    if (!handle)
        return InvalidArgument;
    if (const int failure = library.failureOf(function))
        return failure;
    auto *created = new T;
    (library.*handles).insert(created);
    *handle = created;
    return Success;
}

// Takes no injected failure, so a valid handle is always deleted. Jobs still queued for it find it
// gone from the set and deliver nothing.
template <typename T>
int deleteHandle(void **handle, const char *function, std::set<T *> Library::*handles)
{
    Library &library = Library::instance();
    std::lock_guard<std::mutex> lock(library.mutex);
    library.log(function);
    if (!handle)
        return InvalidArgument;
    auto *existing = static_cast<T *>(*handle);
    // Erasing comes first because it is also the validity test. A second delete through the same
    // variable passes null, which is in no set, and gives InvalidArgument.
    if (!(library.*handles).erase(existing))
        return InvalidArgument;
    delete existing;
    *handle = nullptr;
    return Success;
}

// Sets a handler and its context together under the mutex, so a delivery never pairs one with the
// other's predecessor. A null callback switches deliveries off. The context is logged as an
// address, which lets a test tell who registered.
template <typename Callback>
int setSensorHandler(void *handle, const char *function, Callback Sensor::*slot, void *Sensor::*contextSlot,
                     Callback callback, void *context)
{
    Library &library = Library::instance();
    std::lock_guard<std::mutex> lock(library.mutex);
    library.log(std::string(function) + " " + pointerText(context));
    Sensor *sensor = library.findSensor(handle);
    if (!sensor)
        return InvalidArgument;
    if (const int failure = library.failureOf(function))
        return failure;
    sensor->*slot = callback;
    sensor->*contextSlot = context;
    return Success;
}

} // namespace

// ---- the library's functions, in the order the program resolves them ----

STUB_API int PhidgetManager_create(void **manager)
{
    return createHandle(manager, "PhidgetManager_create", &Library::managers);
}

// Manager counterpart of setSensorHandler; attach chooses which of the two handler pairs is
// written.
static int setManagerHandler(void *handle, const char *function, bool attach, ManagerCallback callback,
                             void *context)
{
    Library &library = Library::instance();
    std::lock_guard<std::mutex> lock(library.mutex);
    library.log(std::string(function) + " " + pointerText(context));
    auto *manager = static_cast<Manager *>(handle);
    if (!library.managers.count(manager))
        return InvalidArgument;
    if (const int failure = library.failureOf(function))
        return failure;
    (attach ? manager->onAttach : manager->onDetach) = callback;
    (attach ? manager->attachContext : manager->detachContext) = context;
    return Success;
}

STUB_API int PhidgetManager_setOnAttachHandler(void *manager, ManagerCallback callback, void *context)
{
    return setManagerHandler(manager, "PhidgetManager_setOnAttachHandler", true, callback, context);
}

STUB_API int PhidgetManager_setOnDetachHandler(void *manager, ManagerCallback callback, void *context)
{
    return setManagerHandler(manager, "PhidgetManager_setOnDetachHandler", false, callback, context);
}

STUB_API int PhidgetManager_open(void *handle)
{
    Library &library = Library::instance();
    std::lock_guard<std::mutex> lock(library.mutex);
    library.log("PhidgetManager_open");
    auto *manager = static_cast<Manager *>(handle);
    if (!library.managers.count(manager))
        return InvalidArgument;
    if (const int failure = library.failureOf("PhidgetManager_open"))
        return failure;
    manager->open = true;
    // A manager reports every channel already attached.
    for (auto &channel : library.hardware) {
        // Queued, not called from here: the reports arrive on the dispatcher thread, and they are
        // lost if no attach handler is set when their turn comes.
        if (channel->attached)
            library.postManagerAttach(manager, channel.get());
    }
    return Success;
}

STUB_API int PhidgetManager_delete(void **manager)
{
    return deleteHandle(manager, "PhidgetManager_delete", &Library::managers);
}

// Gives a pointer into the record, not a copy; the caller must not free it. It stays usable after
// the channel is detached.
STUB_API int Phidget_getChannelName(void *handle, const char **name)
{
    Library &library = Library::instance();
    std::lock_guard<std::mutex> lock(library.mutex);
    HardwareChannel *channel = library.describedChannel(handle);
    if (!channel || !name)
        return InvalidArgument;
    if (const int failure = library.failureOf("Phidget_getChannelName"))
        return failure;
    *name = channel->name.c_str();
    return Success;
}

// Like the getters that follow, it differs only in the member its lambda returns and in the name
// under which a failure is injected.
STUB_API int Phidget_getChannelClass(void *handle, int *value)
{
    return getChannelValue(handle, "Phidget_getChannelClass",
                           [](const HardwareChannel &c) { return c.channelClass; }, value);
}

STUB_API int Phidget_getChannelSubclass(void *handle, int *value)
{
    return getChannelValue(handle, "Phidget_getChannelSubclass",
                           [](const HardwareChannel &c) { return c.subclass; }, value);
}

STUB_API int Phidget_getDeviceSerialNumber(void *handle, int32_t *value)
{
    return getChannelValue(handle, "Phidget_getDeviceSerialNumber",
                           [](const HardwareChannel &c) { return c.serialNumber; }, value);
}

STUB_API int Phidget_getHubPort(void *handle, int *value)
{
    return getChannelValue(handle, "Phidget_getHubPort", [](const HardwareChannel &c) { return c.hubPort; },
                           value);
}

STUB_API int Phidget_getChannel(void *handle, int *value)
{
    return getChannelValue(handle, "Phidget_getChannel", [](const HardwareChannel &c) { return c.channel; },
                           value);
}

STUB_API int PhidgetTemperatureSensor_create(void **sensor)
{
    return createHandle(sensor, "PhidgetTemperatureSensor_create", &Library::sensors);
}

STUB_API int Phidget_setChannel(void *handle, int channel)
{
    return setAddress(handle, "Phidget_setChannel", &Sensor::channel, channel);
}

STUB_API int Phidget_setDeviceSerialNumber(void *handle, int32_t serialNumber)
{
    return setAddress(handle, "Phidget_setDeviceSerialNumber", &Sensor::serialNumber, serialNumber);
}

STUB_API int Phidget_setHubPort(void *handle, int hubPort)
{
    return setAddress(handle, "Phidget_setHubPort", &Sensor::hubPort, hubPort);
}

STUB_API int PhidgetTemperatureSensor_setOnTemperatureChangeHandler(void *handle, TemperatureCallback callback,
                                                                    void *context)
{
    return setSensorHandler(handle, "PhidgetTemperatureSensor_setOnTemperatureChangeHandler", &Sensor::onTemperature,
                            &Sensor::temperatureContext, callback, context);
}

// Takes the first matching channel in the order of attachment: with no address set, that is the
// oldest temperature channel still attached. Without a match the call succeeds all the same, and
// the sensor waits for stub_attachChannel.
STUB_API int Phidget_open(void *handle)
{
    Library &library = Library::instance();
    std::lock_guard<std::mutex> lock(library.mutex);
    library.log("Phidget_open");
    Sensor *sensor = library.findSensor(handle);
    if (!sensor)
        return InvalidArgument;
    if (const int failure = library.failureOf("Phidget_open"))
        return failure;
    sensor->open = true;
    for (auto &channel : library.hardware) {
        if (channel->attached && Library::matches(*sensor, *channel)) {
            // Attached from here on, before the callback runs, so the getters already work on the
            // handle when Phidget_open returns.
            sensor->attachedTo = channel.get();
            library.postSensorAttach(sensor);
            break;
        }
    }
    return Success;
}

// Opens nothing and reports NotAttached for a valid sensor; the log shows a test that the program
// took this path.
STUB_API int Phidget_openWaitForAttachment(void *handle, uint32_t)
{
    Library &library = Library::instance();
    std::lock_guard<std::mutex> lock(library.mutex);
    library.log("Phidget_openWaitForAttachment");
    return library.findSensor(handle) ? NotAttached : InvalidArgument;
}

STUB_API int Phidget_close(void *handle)
{
    Library &library = Library::instance();
    std::lock_guard<std::mutex> lock(library.mutex);
    library.log("Phidget_close");
    Sensor *sensor = library.findSensor(handle);
    if (!sensor)
        return InvalidArgument;
    // The sensor is closed even when a failure is injected; only the result code changes. The
    // handle itself lives on until it is deleted.
    sensor->open = false;
    sensor->attachedTo = nullptr;
    return library.failureOf("Phidget_close");
}

STUB_API int PhidgetTemperatureSensor_delete(void **sensor)
{
    return deleteHandle(sensor, "PhidgetTemperatureSensor_delete", &Library::sensors);
}

STUB_API int PhidgetTemperatureSensor_setThermocoupleType(void *handle, int type)
{
    return setSensorValue(handle, "PhidgetTemperatureSensor_setThermocoupleType", type);
}

STUB_API int PhidgetTemperatureSensor_setRTDType(void *handle, int type)
{
    return setSensorValue(handle, "PhidgetTemperatureSensor_setRTDType", type);
}

STUB_API int PhidgetTemperatureSensor_setRTDWireSetup(void *handle, int wireSetup)
{
    return setSensorValue(handle, "PhidgetTemperatureSensor_setRTDWireSetup", wireSetup);
}

STUB_API int Phidget_setOnAttachHandler(void *handle, AttachCallback callback, void *context)
{
    return setSensorHandler(handle, "Phidget_setOnAttachHandler", &Sensor::onAttach, &Sensor::attachContext, callback,
                            context);
}

// Does not look at injected failures. An attached sensor gets NotAttached while its channel has a
// negative interval, which is the default; stub_setMinDataInterval gives it a value.
STUB_API int Phidget_getMinDataInterval(void *handle, uint32_t *interval)
{
    Library &library = Library::instance();
    std::lock_guard<std::mutex> lock(library.mutex);
    library.log("Phidget_getMinDataInterval");
    Sensor *sensor = library.findSensor(handle);
    if (!sensor || !interval)
        return InvalidArgument;
    if (!sensor->attachedTo)
        return NotAttached;
    if (sensor->attachedTo->minDataInterval < 0)
        return NotAttached;
    *interval = uint32_t(sensor->attachedTo->minDataInterval);
    return Success;
}

// Recorded in the log only; emitted and streamed temperatures do not follow the interval.
STUB_API int Phidget_setDataInterval(void *handle, uint32_t interval)
{
    return setSensorValue(handle, "Phidget_setDataInterval", int(interval));
}

// ---- test-only control ----

STUB_API void stub_reset()
{
    Library &library = Library::instance();
    {
        std::lock_guard<std::mutex> lock(library.mutex);
        // Done quietly: no detach reports are queued, and handles the program still holds stay
        // valid.
        for (auto &channel : library.hardware)
            channel->attached = false;
        library.failures.clear();
        library.callLog.clear();
        library.callbackDelayUs = 0;
        // Streams have to be off before the wait below, which would not end otherwise.
        library.streams.clear();
    }
    // Outside the scope above, because waitIdle locks the mutex itself. After it, callbacks queued
    // earlier have been dealt with.
    library.waitIdle();
}

// Returns the id that the other control functions take. A null name is stored as an empty one.
STUB_API int stub_attachChannel(const char *name, int channelClass, int subclass, int serialNumber, int hubPort,
                                int channel)
{
    Library &library = Library::instance();
    std::lock_guard<std::mutex> lock(library.mutex);
    auto record = std::make_unique<HardwareChannel>();
    record->id = library.nextChannelId++;
    record->name = name ? name : "";
    record->channelClass = channelClass;
    record->subclass = subclass;
    record->serialNumber = serialNumber;
    record->hubPort = hubPort;
    record->channel = channel;
    // Taken before the move, which leaves record null.
    HardwareChannel *attached = record.get();
    library.hardware.push_back(std::move(record));
    // Managers are queued before sensors, so the program hears of the channel before a waiting
    // sensor reports its attachment.
    for (Manager *manager : library.managers) {
        if (manager->open)
            library.postManagerAttach(manager, attached);
    }
    library.attachWaitingSensors(attached);
    return attached->id;
}

STUB_API void stub_detachChannel(int id)
{
    Library &library = Library::instance();
    std::lock_guard<std::mutex> lock(library.mutex);
    for (auto &channel : library.hardware) {
        // An unknown id, or a channel already detached, changes nothing and queues no report.
        if (channel->id != id || !channel->attached)
            continue;
        channel->attached = false;
        // A stream left behind would reach no sensor but would keep the dispatcher from ever
        // becoming idle.
        library.streams.erase(id);
        // Sensors lose the channel without a callback and stay open, so a matching channel
        // attached later takes them up again.
        for (Sensor *sensor : library.sensors) {
            if (sensor->attachedTo == channel.get())
                sensor->attachedTo = nullptr;
        }
        for (Manager *manager : library.managers) {
            if (manager->open)
                library.postManagerDetach(manager, channel.get());
        }
    }
}

// With an unknown id, or a channel no open sensor is attached to, the job runs and delivers
// nothing.
STUB_API void stub_emitTemperature(int id, double celsius)
{
    Library &library = Library::instance();
    std::lock_guard<std::mutex> lock(library.mutex);
    library.postTemperature(id, celsius);
}

// Emits temperatures of one channel continuously from the library's thread
// until called again with on = 0.
STUB_API void stub_streamTemperature(int id, double celsius, int on)
{
    Library &library = Library::instance();
    std::lock_guard<std::mutex> lock(library.mutex);
    library.streamCelsius = celsius;
    if (on)
        library.streams.insert(id);
    else
        library.streams.erase(id);
    // An empty job that starts or wakes the dispatcher; without it a sleeping thread would not
    // notice the new stream.
    library.post([]() -> std::function<void()> { return {}; });
}

// A negative value takes the interval away again.
STUB_API void stub_setMinDataInterval(int id, int milliseconds)
{
    Library &library = Library::instance();
    std::lock_guard<std::mutex> lock(library.mutex);
    for (auto &channel : library.hardware) {
        if (channel->id == id)
            channel->minDataInterval = milliseconds;
    }
}

// Makes every later call of the named function return code; 0 clears it.
STUB_API void stub_failCall(const char *function, int code)
{
    Library &library = Library::instance();
    std::lock_guard<std::mutex> lock(library.mutex);
    // Erased, not stored as 0, so the map holds real failures only. The name must be spelled as
    // the function is; one that matches no function has no effect.
    if (code == Success)
        library.failures.erase(function);
    else
        library.failures[function] = code;
}

// Waited before each delivery with the mutex released, so a test can close or delete a handle in
// that gap. A delivery that has already read the delay keeps the old one.
STUB_API void stub_setCallbackDelay(int microseconds)
{
    Library &library = Library::instance();
    std::lock_guard<std::mutex> lock(library.mutex);
    library.callbackDelayUs = microseconds;
}

// Blocks until every queued callback has been delivered.
STUB_API void stub_waitIdle()
{
    Library::instance().waitIdle();
}

// The calls made so far, one a line; valid until the next call of this.
STUB_API const char *stub_callLog()
{
    Library &library = Library::instance();
    std::lock_guard<std::mutex> lock(library.mutex);
    // Rebuilt in full each time, in call order, for example "Phidget_open\nPhidget_close\n".
    library.callLogCopy.clear();
    for (const std::string &entry : library.callLog)
        library.callLogCopy += entry + "\n";
    return library.callLogCopy.c_str();
}

// Leaves the copy alone, so text returned earlier stays readable.
STUB_API void stub_clearCallLog()
{
    Library &library = Library::instance();
    std::lock_guard<std::mutex> lock(library.mutex);
    library.callLog.clear();
}

// Managers and sensors created and not yet deleted, open or not; 0 means the program has given
// back all its handles.
STUB_API int stub_liveHandleCount()
{
    Library &library = Library::instance();
    std::lock_guard<std::mutex> lock(library.mutex);
    return int(library.managers.size() + library.sensors.size());
}
