/*
 * Runs Phidget22 devices against a stub of the vendor library and compares the calls the stub
 * logs, the readings that arrive and the lost state with what the stored settings call for. Apart
 * from the case without a library, the devices share one wrapper built on the stub's library,
 * while the stub is reset before each case. A typical case stores settings, builds the device,
 * which opens its sensor at once, and then attaches, emits or detaches through the stub.
 * waitIdle() covers the stub's side only; what is queued for the GUI thread still needs the event
 * loop, hence QTRY_COMPARE and processEvents().
 */
#include "Channel.h"
#include "Device.h"
#include "LogCapture.h"
#include "MachineSettings.h"
#include "OffsetClock.h"
#include "Phidget22.h"
#include "Phidget22StubControl.h"
#include "Phidget22Wrapper.h"
#include "TestEnvironment.h"
#include "Transformer.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// Passed to the stub on attach and to the wrapper when asking for its list, so the counts taken
// from that list cover the channels attached here.
constexpr int TemperatureClass = 28;
// Stored as "subclass", 32 leads to the RTD type and wiring setters on attach, 33 to the
// thermocouple type setter, and another value to neither.
constexpr int RtdSubclass = 32;
constexpr int ThermocoupleSubclass = 33;

const QString MachineKey = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString DeviceKey = QStringLiteral("00112233445566778899aabbccddeeff");

// configure() writes to this group and makeDevice() reads from it; the fixed keys keep the two on
// the same settings.
QString deviceGroup()
{
    return MachineSettings::deviceGroup(MachineKey, DeviceKey);
}

// Settings of the device group, as the configuration stores them.
void configure(const QVariantMap &values)
{
    // Without this a key from an earlier row, such as hubPort, would still be applied in the next
    // one.
    TestEnvironment::clearSettings();
    QSettings settings;
    settings.beginGroup(deviceGroup());
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.setValue(it.key(), it.value());
}

// The log without the context tokens the program passes, which differ per run.
QStringList withoutContexts(const QStringList &calls)
{
    QStringList plain;
    // The loop takes a copy because remove() edits in place. The pattern is bound to the end of
    // the entry and needs the 0x, so "Phidget_setHubPort 2" keeps its argument.
    for (QString call : calls)
        plain.append(call.remove(QRegularExpression(" 0x[0-9a-f]+$")));
    return plain;
}

// Collects a channel's readings on the GUI thread, where the library
// thread's signals arrive queued.
class Readings : public QObject
{
public:
    explicit Readings(Channel *channel)
    {
        // Having this object as context makes the lambda run in the thread the object lives in, so
        // the list needs no lock, and drops the connection when the object is destroyed.
        connect(channel, &Channel::newData, this, [this](Measurement m) { values.append(m.value); });
    }
    // In Fahrenheit and in order of arrival: an emitted 50 is stored as 122.
    QList<double> values;
};

} // namespace

class Phidget22Test : public QObject
{
    Q_OBJECT

private:
    Phidget22StubControl stub;
    std::unique_ptr<Phidget22Wrapper> wrapper;
    // The clock's source returns this field, so a case sets the time by assigning it. init() does
    // not set it back.
    qint64 now = 1000;
    OffsetClock clock{[this] { return now; }};

    std::unique_ptr<Phidget22> makeDevice()
    {
        // The sensor is created and opened during construction, so configure() has to run before
        // this. The device gets plain pointers to the clock and the wrapper, which must outlive
        // it.
        return std::make_unique<Phidget22>(&clock, deviceGroup(), wrapper.get());
    }

    int attachProbe(int subclass = ThermocoupleSubclass)
    {
        // Serial number 512, hub port 2, channel 0: the address that the cases storing
        // serialNumber 512 match. After the wait the calls made by the attach handler are in the
        // log, so a caller can read it right away.
        const int id = stub.attachChannel("Thermocouple Input", TemperatureClass, subclass, 512, 2, 0);
        stub.waitIdle();
        return id;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(stub.isLoaded());
        stub.reset();
        // Loads the same library file that the stub control drives, which is how the device's
        // calls end up in callLog().
        wrapper = std::make_unique<Phidget22Wrapper>(Phidget22StubControl::libraryPath());
        QVERIFY(wrapper->isLoaded());
    }

    // Runs before each data row too, so a row can compare the log from its first entry.
    void init() { stub.reset(); }
    void cleanupTestCase() { wrapper.reset(); }

    void theAddressKeysThatAreSetAreApplied_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QStringList>("calls");
        const QString create = "PhidgetTemperatureSensor_create";
        const QString attachHandler = "Phidget_setOnAttachHandler";
        const QString open = "Phidget_open";
        QTest::newRow("none") << QVariantMap{} << QStringList{create, attachHandler, open};
        QTest::newRow("serial number only")
            << QVariantMap{{"serialNumber", "512"}}
            << QStringList{create, "Phidget_setDeviceSerialNumber 512", attachHandler, open};
        QTest::newRow("hub port only") << QVariantMap{{"hubPort", "2"}}
                                       << QStringList{create, "Phidget_setHubPort 2", attachHandler, open};
        // Zero is a real channel index and must not be taken for a key that is not set.
        QTest::newRow("channel only") << QVariantMap{{"channelIndex", "0"}}
                                      << QStringList{create, "Phidget_setChannel 0", attachHandler, open};
        // The map iterates by key, with channelIndex first, so the order expected here is the
        // device's own: serial number, hub port, channel, and all of them before the open.
        QTest::newRow("all three") << QVariantMap{{"serialNumber", "512"}, {"hubPort", "2"}, {"channelIndex", "3"}}
                                   << QStringList{create, "Phidget_setDeviceSerialNumber 512", "Phidget_setHubPort 2",
                                                  "Phidget_setChannel 3", attachHandler, open};
        QTest::newRow("stored as numbers") << QVariantMap{{"serialNumber", 600}, {"channelIndex", 1}}
                                           << QStringList{create, "Phidget_setDeviceSerialNumber 600",
                                                          "Phidget_setChannel 1", attachHandler, open};
        // An empty or non-numeric text counts as not set: its setter is skipped and the valid key
        // beside it still applies.
        QTest::newRow("empty and unusable texts")
            << QVariantMap{{"serialNumber", ""}, {"hubPort", "two"}, {"channelIndex", "1"}}
            << QStringList{create, "Phidget_setChannel 1", attachHandler, open};
    }

    void theAddressKeysThatAreSetAreApplied()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(QStringList, calls);
        configure(settings);
        auto device = makeDevice();
        QCOMPARE(withoutContexts(stub.callLog()), calls);
        QCOMPARE(device->channelCount(), 1);
        QVERIFY(device->channel(0));
        // An index past the count gives the one channel there is, not null.
        QCOMPARE(device->channel(3), device->channel(0));
    }

    void theSensorTypeIsSetOnAttach_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QStringList>("setters");
        // The RTD values stored beside the thermocouple type must not produce calls, because the
        // subclass alone picks the setters.
        QTest::newRow("thermocouple") << QVariantMap{{"subclass", ThermocoupleSubclass}, {"thermocoupleType", 2},
                                                     {"rtdType", 1}, {"rtdWiring", 2}}
                                      << QStringList{"PhidgetTemperatureSensor_setThermocoupleType 2"};
        QTest::newRow("thermocouple without type")
            << QVariantMap{{"subclass", ThermocoupleSubclass}, {"thermocoupleType", ""}} << QStringList{};
        QTest::newRow("rtd type and wiring")
            << QVariantMap{{"subclass", RtdSubclass}, {"rtdType", 3}, {"rtdWiring", 2}, {"thermocoupleType", 1}}
            << QStringList{"PhidgetTemperatureSensor_setRTDType 3", "PhidgetTemperatureSensor_setRTDWireSetup 2"};
        QTest::newRow("rtd type without wiring") << QVariantMap{{"subclass", RtdSubclass}, {"rtdType", 1}}
                                                 << QStringList{"PhidgetTemperatureSensor_setRTDType 1"};
        QTest::newRow("stored as text") << QVariantMap{{"subclass", "33"}, {"thermocoupleType", "4"}}
                                        << QStringList{"PhidgetTemperatureSensor_setThermocoupleType 4"};
        QTest::newRow("other subclass") << QVariantMap{{"subclass", 1}, {"thermocoupleType", 2}, {"rtdType", 1}}
                                        << QStringList{};
        QTest::newRow("no subclass") << QVariantMap{{"thermocoupleType", 2}} << QStringList{};
    }

    void theSensorTypeIsSetOnAttach()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(QStringList, setters);
        configure(settings);
        auto device = makeDevice();
        // Created before the attach, so that the messages written by the attach callback are
        // caught.
        LogCapture log;
        // The same thermocouple probe is attached in the RTD rows: the stored subclass decides,
        // not the one the channel reports.
        attachProbe();
        // The temperature handler is registered last, so no reading is delivered before the sensor
        // type and the data interval are set.
        const QStringList expected = QStringList{"Phidget_open"} + setters
            + QStringList{"Phidget_getMinDataInterval", "Phidget_setDataInterval 20",
                          "PhidgetTemperatureSensor_setOnTemperatureChangeHandler"};
        // The index is looked up in the raw log but holds for the stripped one as well, which
        // keeps one entry per call.
        QCOMPARE(withoutContexts(stub.callLog()).mid(int(stub.callLog().indexOf("Phidget_open"))), expected);
        const QStringList messages = log.messages();
        QVERIFY(messages.indexOf("In Phidget22AttachCallback") < messages.indexOf("In initChannelSettings"));
        QVERIFY(messages.contains("Channel initiailization complete"));
    }

    void temperaturesReachTheChainInFahrenheitOnTheGuiThread_data()
    {
        QTest::addColumn<double>("celsius");
        QTest::addColumn<double>("fahrenheit");
        QTest::newRow("boiling") << 100.0 << 212.0;
        QTest::newRow("crossover") << -40.0 << -40.0;
        QTest::newRow("freezing") << 0.0 << 32.0;
        // 196 * 9 / 5 + 32 = 384.8. QCOMPARE compares doubles with a small tolerance, so rounding
        // in the last digits does not fail the row.
        QTest::newRow("first crack") << 196.0 << 384.8;
    }

    void temperaturesReachTheChainInFahrenheitOnTheGuiThread()
    {
        QFETCH(double, celsius);
        QFETCH(double, fahrenheit);
        configure({{"serialNumber", "512"}});
        auto device = makeDevice();
        Transformer chain(deviceGroup());
        connect(device->channel(0), &Channel::newData, &chain, &Transformer::input);
        QList<QThread *> receivingThreads;
        connect(device->channel(0), &Channel::newData, this,
                [&](Measurement) { receivingThreads.append(QThread::currentThread()); });
        QSignalSpy values(&chain, &Transformer::newData);

        const int id = attachProbe();
        // Puts the reading's time shortly before the 4400 that the chain is asked for below.
        now = 4321;
        stub.emitTemperature(id, celsius);
        stub.waitIdle();
        // The chain was connected before this lambda, so once the lambda has run the chain has its
        // input too and can be asked for a value.
        QTRY_COMPARE(receivingThreads.size(), 1);
        QCOMPARE(receivingThreads.first(), thread());
        chain.produceNewData(4400);
        QCOMPARE(values.count(), 1);
        QCOMPARE(values.at(0).at(0).value<Measurement>().value, fahrenheit);
        QCOMPARE(Phidget22::toFahrenheit(celsius), fahrenheit);
    }

    void aReattachRegistersTheSameContextOnce()
    {
        configure({{"serialNumber", "512"}, {"subclass", ThermocoupleSubclass}, {"thermocoupleType", 2}});
        auto device = makeDevice();
        Readings readings(device->channel(0));
        stub.detachChannel(attachProbe());
        const int again = attachProbe();

        // The context tokens are left in on purpose: the two entries are equal only if both
        // attaches passed the same context.
        QStringList registrations = stub.callLog().filter("setOnTemperatureChangeHandler");
        QCOMPARE(registrations.size(), 2);
        QCOMPARE(registrations.at(0), registrations.at(1));
        // The type has to be set again on the second attach, not just on the first.
        QCOMPARE(stub.callLog().filter("setThermocoupleType 2").size(), 2);

        stub.emitTemperature(again, 50);
        stub.waitIdle();
        QTRY_COMPARE(readings.values, QList<double>{122.0});
    }

    void aDetachedChannelIsLostUntilItAttachesAgain()
    {
        configure({{"serialNumber", "512"}, {"name", "Bean"}});
        auto device = makeDevice();
        QCOMPARE(device->name(), QStringLiteral("Phidget22 channel Bean"));
        QSignalSpy lost(device.get(), &Device::lostChanged);
        // The wrapper still lists what earlier cases left behind.
        const qsizetype listed = wrapper->channels(TemperatureClass).size() + 1;
        const int probe = attachProbe();
        // The count includes the probe, so this waits until the wrapper has listed it.
        QTRY_COMPARE(wrapper->channels(TemperatureClass).size(), listed);
        QCoreApplication::processEvents();

        // Another device's channel coming and going is not this one.
        stub.detachChannel(stub.attachChannel("Thermocouple Input", TemperatureClass, ThermocoupleSubclass, 600, 0, 0));
        stub.waitIdle();
        QTRY_COMPARE(wrapper->channels(TemperatureClass).size(), listed);
        QCOMPARE(lost.count(), 0);

        // Begins after the other device's channel has left, so the single "detached" message
        // counted below belongs to the probe.
        LogCapture log;
        stub.detachChannel(probe);
        stub.waitIdle();
        QTRY_VERIFY(device->isLost());
        QCOMPARE(log.messages().filter(QStringLiteral("detached")).size(), 1);

        attachProbe();
        QTRY_VERIFY(!device->isLost());
        // The first attach changed nothing, since the device was not lost before it. The two
        // signals are the loss and the return.
        QCOMPARE(lost.count(), 2);
        QCOMPARE(lost.at(0).at(0).toBool(), true);
        QCOMPARE(lost.at(1).at(0).toBool(), false);
    }

    // An address without a channel index matches every channel of its hub
    // port; the sensor opened one of them, and only that one leaving is the
    // device going.
    void anotherChannelOfThePortLeavingIsNotThisOne()
    {
        configure({{"serialNumber", "700"}, {"hubPort", "1"}, {"name", "Bean"}});
        auto device = makeDevice();
        QSignalSpy lost(device.get(), &Device::lostChanged);
        Readings readings(device->channel(0));
        const qsizetype listed = wrapper->channels(TemperatureClass).size();
        const int opened = stub.attachChannel("Thermocouple Input", TemperatureClass, ThermocoupleSubclass, 700, 1, 0);
        // The sensor must have opened channel 0 before the neighbour exists, because the stored
        // address would match either of them.
        stub.waitIdle();
        const int neighbour =
            stub.attachChannel("Thermocouple Input", TemperatureClass, ThermocoupleSubclass, 700, 1, 1);
        stub.waitIdle();
        QTRY_COMPARE(wrapper->channels(TemperatureClass).size(), listed + 2);

        stub.detachChannel(neighbour);
        stub.waitIdle();
        QTRY_COMPARE(wrapper->channels(TemperatureClass).size(), listed + 1);
        // Delivers what the detach may still have queued, so that a wrongly reported loss shows
        // before the checks and not after them.
        QCoreApplication::processEvents();
        QVERIFY(!device->isLost());
        QCOMPARE(lost.count(), 0);
        // A reading shows that the sensor still works on the channel it opened: 100 arrives as
        // 212.
        stub.emitTemperature(opened, 100);
        stub.waitIdle();
        QTRY_COMPARE(readings.values, QList<double>{212.0});

        stub.detachChannel(opened);
        stub.waitIdle();
        QTRY_VERIFY(device->isLost());
    }

    void destructionClosesThenDeletesTheSensor()
    {
        // Compared as a difference, so handles that exist already do not matter. Nor does the
        // address, so no settings are stored.
        const int before = stub.liveHandleCount();
        auto device = makeDevice();
        QCOMPARE(stub.liveHandleCount(), before + 1);
        stub.clearCallLog();
        device.reset();
        // The handle has to be closed before it is deleted. The parentheses keep the macro from
        // splitting its arguments at the comma inside the braces.
        QCOMPARE(stub.callLog(), (QStringList{"Phidget_close", "PhidgetTemperatureSensor_delete"}));
        QCOMPARE(stub.liveHandleCount(), before);
    }

    void withoutTheLibraryTheDeviceStaysSilent()
    {
        // The open is logged while the device is being constructed, so the capture has to exist
        // first.
        LogCapture log;
        Phidget22Wrapper absent(QStringLiteral("/nonexistent/libphidget22-absent.so"));
        configure({{"serialNumber", "512"}});
        Phidget22 device(&clock, deviceGroup(), &absent);
        Readings readings(device.channel(0));
        // The channel exists even when the open fails, so what is connected to it needs no special
        // case.
        QCOMPARE(device.channelCount(), 1);
        const QStringList messages = log.messages();
        QVERIFY(messages.contains("open returned: -1"));
        QVERIFY(!messages.contains("In Phidget22AttachCallback"));
        QCoreApplication::processEvents();
        QVERIFY(readings.values.isEmpty());
    }

    void closingWhileTemperaturesFlowIsSafe()
    {
        configure({{"serialNumber", "512"}});
        // Attached before a device exists, so each device in the loop finds the channel present
        // when it opens.
        const int id = attachProbe();
        // Slow deliveries, so some are still under way when the device closes.
        stub.setCallbackDelay(300);
        stub.streamTemperature(id, 180, true);
        for (int round = 0; round < 20; ++round) {
            auto device = makeDevice();
            Readings readings(device->channel(0));
            // A first reading proves that the handler is registered and the stream is running, so
            // the reset below falls among live deliveries. Repeating it varies the moment at which
            // it does.
            QTRY_VERIFY(!readings.values.isEmpty());
            device.reset();
        }
        stub.streamTemperature(id, 180, false);
        stub.waitIdle();
        // Runs what is still queued, so that a late use of a closed device would show up in this
        // case and not in a later one.
        QCoreApplication::processEvents();
    }
};

QUIREL_CORE_TEST_MAIN(Phidget22Test)

#include "tst_phidget22.moc"
