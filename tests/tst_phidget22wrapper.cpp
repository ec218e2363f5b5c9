/*
 * Tests the wrapper that loads the vendor library at run time and forwards calls to it, using a
 * stub that logs calls, fails chosen ones and plays channels attaching and detaching. Building the
 * wrapper also starts the device manager, whose callbacks keep the list of channels up to date and
 * announce each change on the test's thread. Faults that concern the start are therefore set
 * before loadStub(), and those that concern later calls after it. Each test starts from a reset
 * stub and builds its own wrapper.
 */
#include "LogCapture.h"
#include "Phidget22StubControl.h"
#include "Phidget22Wrapper.h"
#include "TestEnvironment.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
constexpr int TemperatureClass = 28;
constexpr int ThermocoupleSubclass = 33;
// A second class, so that filtering the list by class has something to leave out.
constexpr int VoltageInputClass = 29;
} // namespace

class Phidget22WrapperTest : public QObject
{
    Q_OBJECT

private:
    Phidget22StubControl stub;

    // Returns the wrapper in a settled state. The stub goes idle first, so its callbacks have
    // queued their signals, and then the event loop delivers them. In the other order a signal
    // could arrive in the middle of the test.
    std::unique_ptr<Phidget22Wrapper> loadStub()
    {
        auto wrapper = std::make_unique<Phidget22Wrapper>(Phidget22StubControl::libraryPath());
        stub.waitIdle();
        QCoreApplication::processEvents();
        return wrapper;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(stub.isLoaded()); }
    void init() { stub.reset(); }

    void withoutTheLibraryEveryCallFails()
    {
        // Has to exist before the wrapper, because the message is logged while the wrapper is
        // built.
        LogCapture log;
        Phidget22Wrapper wrapper(QStringLiteral("/nonexistent/libphidget22-absent.so"));
        QCOMPARE(log.count("Phidget22 not installed"), 1);
        QVERIFY(!wrapper.isLoaded());
        // The class -1 asks for the channels of all classes.
        QVERIFY(wrapper.channels(-1).isEmpty());

        Phidget22Wrapper::Handle sensor = nullptr;
        // Wrapped in functions so that one loop can run them all. With no library behind it each
        // call has to return an error code, even for a null sensor, and must not jump through an
        // unresolved function.
        const QList<std::function<int()>> calls{
            [&] { return wrapper.createTemperatureSensor(&sensor); },
            [&] { return wrapper.deleteTemperatureSensor(&sensor); },
            [&] { return wrapper.setDeviceSerialNumber(sensor, 1); },
            [&] { return wrapper.setHubPort(sensor, 1); },
            [&] { return wrapper.setChannel(sensor, 1); },
            [&] { return wrapper.setOnAttachHandler(sensor, nullptr, nullptr); },
            [&] { return wrapper.setOnTemperatureChangeHandler(sensor, nullptr, nullptr); },
            [&] { return wrapper.open(sensor); },
            [&] { return wrapper.close(sensor); },
            [&] { return wrapper.setThermocoupleType(sensor, 2); },
            [&] { return wrapper.setRTDType(sensor, 1); },
            [&] { return wrapper.setRTDWireSetup(sensor, 1); },
            [&] { return wrapper.useMinimumDataInterval(sensor); },
        };
        for (const auto &call : calls)
            QVERIFY(call() != 0);
        // A failed creation leaves the handle null, so a caller can tell that there is nothing to
        // delete.
        QCOMPARE(sensor, nullptr);
    }

    void aMissingFunctionLeavesTheLibraryUnloaded_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<bool>("minimumIntervalUnresolved");
        QTest::newRow("first") << "PhidgetManager_create" << true;
        // Loading is all or nothing: one missing function is enough to leave the library unloaded,
        // whether or not it is used.
        QTest::newRow("never called") << "Phidget_openWaitForAttachment" << true;
        QTest::newRow("minimum interval") << "Phidget_getMinDataInterval" << true;
        // The functions are resolved in order and the first failure ends it. This one comes after
        // Phidget_getMinDataInterval, which is therefore found. In the other rows the lookup stops
        // before or at that function, so it stays unresolved.
        QTest::newRow("last") << "Phidget_setDataInterval" << false;
    }

    void aMissingFunctionLeavesTheLibraryUnloaded()
    {
        QFETCH(QString, function);
        QFETCH(bool, minimumIntervalUnresolved);
        LogCapture log;
        Phidget22Wrapper wrapper(Phidget22StubControl::libraryPathWithout(function));
        QVERIFY(!wrapper.isLoaded());
        // A library that is there but incomplete is reported differently from one that is absent:
        // one resolve error and no "not installed".
        QCOMPARE(log.count("Phidget22 not installed"), 0);
        QCOMPARE(log.count("Symbol resolve error"), 1);
        QCOMPARE(log.count("Phidget_getMinDataInterval unresolved"), minimumIntervalUnresolved ? 1 : 0);
        Phidget22Wrapper::Handle sensor = nullptr;
        QVERIFY(wrapper.createTemperatureSensor(&sensor) != 0);
        QCOMPARE(sensor, nullptr);
    }

    void startsTheDeviceManager()
    {
        auto wrapper = loadStub();
        QVERIFY(wrapper->isLoaded());
        // Both handlers are set before the manager opens, so no channel can attach unnoticed. The
        // calls are joined into one string, so the pattern is not tied to the end and removes the
        // context token of each.
        QCOMPARE(stub.callLog().mid(0, 4).join('|').remove(QRegularExpression(" 0x[0-9a-f]+")),
                 QStringLiteral("PhidgetManager_create|PhidgetManager_setOnAttachHandler"
                                "|PhidgetManager_setOnDetachHandler|PhidgetManager_open"));
        wrapper.reset();
        QVERIFY(stub.callLog().contains("PhidgetManager_delete"));
        // Destroying the wrapper has to give back every handle, the manager's included.
        QCOMPARE(stub.liveHandleCount(), 0);
    }

    void aFailingManagerCallStopsTheStart_data()
    {
        QTest::addColumn<QByteArray>("function");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("notCalled");
        // The last column lists the steps that follow the failing one. Each must be skipped, so
        // the row for the final step has an empty list.
        QTest::newRow("attach handler") << QByteArray("PhidgetManager_setOnAttachHandler")
                                        << "Faied to set onAttach handler"
                                        << QStringList{"PhidgetManager_setOnDetachHandler", "PhidgetManager_open"};
        QTest::newRow("detach handler") << QByteArray("PhidgetManager_setOnDetachHandler")
                                        << "Failed to set onDetachHandler" << QStringList{"PhidgetManager_open"};
        QTest::newRow("open") << QByteArray("PhidgetManager_open") << "Open failed" << QStringList{};
    }

    void aFailingManagerCallStopsTheStart()
    {
        QFETCH(QByteArray, function);
        QFETCH(QString, message);
        QFETCH(QStringList, notCalled);
        // Set before the wrapper is built, because the manager is started during construction.
        stub.failCall(function, 7);
        LogCapture log;
        auto wrapper = loadStub();
        // A manager that fails to start does not undo the loading: the functions are resolved, so
        // the library still counts as loaded.
        QVERIFY(wrapper->isLoaded());
        const QStringList messages = log.messages();
        const qsizetype at = messages.indexOf(message);
        QVERIFY(at >= 0);
        // The code given to failCall() has to follow directly as the next message. value() returns
        // an empty string past the end, so a missing line fails the comparison and does not go out
        // of range.
        QCOMPARE(messages.value(at + 1), QStringLiteral("Error: 7"));
        const QString calls = stub.callLog().join('\n');
        for (const QString &call : notCalled)
            QVERIFY2(!calls.contains(call), qPrintable(call));
    }

    void attachedChannelsAreListedInAttachOrder()
    {
        auto wrapper = loadStub();
        QSignalSpy changed(wrapper.get(), &Phidget22Wrapper::channelListChanged);
        QList<QThread *> emittingThreads;
        // A direct connection runs the lambda on the thread that emits. The default kind would
        // move it to the test's thread and so hide a signal sent from the library's thread.
        connect(wrapper.get(), &Phidget22Wrapper::channelListChanged, this,
                [&] { emittingThreads.append(QThread::currentThread()); }, Qt::DirectConnection);

        stub.attachChannel("Thermocouple Input", TemperatureClass, ThermocoupleSubclass, 512, 2, 0);
        stub.attachChannel("Voltage Input", VoltageInputClass, 0, 600, 1, 3);
        QTRY_COMPARE(wrapper->channels(-1).size(), 2);
        // One signal for each attach, not one for the pair.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(emittingThreads, (QList<QThread *>{thread(), thread()}));

        const QList<ChannelInfo> temperature = wrapper->channels(TemperatureClass);
        QCOMPARE(temperature.size(), 1);
        QCOMPARE(QByteArray(temperature.at(0).channelName), QByteArray("Thermocouple Input"));
        QCOMPARE(temperature.at(0).channelClass, TemperatureClass);
        QCOMPARE(temperature.at(0).channelSubclass, ThermocoupleSubclass);
        QCOMPARE(temperature.at(0).deviceSerialNumber, 512);
        QCOMPARE(temperature.at(0).hubPort, 2);
        QCOMPARE(temperature.at(0).channel, 0);
        QCOMPARE(wrapper->channels(-1).at(1).deviceSerialNumber, 600);
        // A class that no channel has gives an empty list, not an error.
        QVERIFY(wrapper->channels(12345).isEmpty());
    }

    void attachingTwiceListsTwiceAndOneDetachRemovesTheFirst()
    {
        auto wrapper = loadStub();
        const int first = stub.attachChannel("first", TemperatureClass, ThermocoupleSubclass, 512, 2, 0);
        // Same class, subclass and address as the first, so only the name tells the two entries
        // apart. Attaching does not merge them.
        stub.attachChannel("second", TemperatureClass, ThermocoupleSubclass, 512, 2, 0);
        QTRY_COMPARE(wrapper->channels(-1).size(), 2);
        const QList<ChannelInfo> snapshot = wrapper->channels(-1);

        // Created after both attaches, so it counts the detach alone.
        QSignalSpy changed(wrapper.get(), &Phidget22Wrapper::channelListChanged);
        stub.detachChannel(first);
        QTRY_COMPARE(changed.count(), 1);
        const QList<ChannelInfo> left = wrapper->channels(-1);
        QCOMPARE(left.size(), 1);
        QCOMPARE(QByteArray(left.at(0).channelName), QByteArray("second"));
        // The snapshot taken before is untouched by the change.
        QCOMPARE(snapshot.size(), 2);
        QCOMPARE(QByteArray(snapshot.at(0).channelName), QByteArray("first"));
    }

    void aDetachOfAnUnlistedChannelChangesNothing()
    {
        auto wrapper = loadStub();
        stub.attachChannel("listed", TemperatureClass, ThermocoupleSubclass, 512, 2, 0);
        QTRY_COMPARE(wrapper->channels(-1).size(), 1);
        // Attached while a getter fails: never listed.
        stub.failCall("Phidget_getHubPort", 3);
        LogCapture log;
        const int unlisted = stub.attachChannel("unlisted", TemperatureClass, ThermocoupleSubclass, 700, 0, 0);
        // The attach is handled on the library's thread, so the getter has to go on failing until
        // the stub is idle. Restoring it sooner could let the channel be listed.
        stub.waitIdle();
        QCOMPARE(log.count("Faied to attach handler"), 1);
        QCOMPARE(log.messages().value(log.messages().indexOf("Faied to attach handler") + 1),
                 QStringLiteral("Error: 3"));
        // A code of 0 ends the failure. The detach below can then read the channel, so it is
        // ignored because the channel is unlisted and not because a getter failed.
        stub.failCall("Phidget_getHubPort", 0);

        QSignalSpy changed(wrapper.get(), &Phidget22Wrapper::channelListChanged);
        stub.detachChannel(unlisted);
        stub.waitIdle();
        // Delivers queued signals before the count is checked. Without it a wrongly sent signal
        // would still be waiting and zero would prove nothing.
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(wrapper->channels(-1).size(), 1);
    }

    void usesTheFastestDataInterval_data()
    {
        QTest::addColumn<int>("reportedMinimum");
        QTest::addColumn<QString>("expectedCall");
        QTest::newRow("reported") << 8 << "Phidget_setDataInterval 8";
        // When the library gives no minimum, the interval falls back to 20. In the row above the
        // reported 8 is passed on as it is.
        QTest::newRow("none reported") << -1 << "Phidget_setDataInterval 20";
    }

    void usesTheFastestDataInterval()
    {
        QFETCH(int, reportedMinimum);
        QFETCH(QString, expectedCall);
        auto wrapper = loadStub();
        const int id = stub.attachChannel("probe", TemperatureClass, ThermocoupleSubclass, 512, 2, 0);
        // The minimum belongs to the attached channel, so it is set before the sensor opens and
        // asks for it. The sensor finds the channel by serial number 512.
        stub.setMinDataInterval(id, reportedMinimum);
        Phidget22Wrapper::Handle sensor = nullptr;
        QCOMPARE(wrapper->createTemperatureSensor(&sensor), 0);
        QVERIFY(sensor);
        QCOMPARE(wrapper->setDeviceSerialNumber(sensor, 512), 0);
        QCOMPARE(wrapper->open(sensor), 0);
        QCOMPARE(wrapper->useMinimumDataInterval(sensor), 0);
        QVERIFY(stub.callLog().contains(expectedCall));
        QCOMPARE(wrapper->close(sensor), 0);
        QCOMPARE(wrapper->deleteTemperatureSensor(&sensor), 0);
        // Deleting takes the handle's address and sets it to null, so the caller is not left with
        // a dangling handle.
        QCOMPARE(sensor, nullptr);
    }

    void theSetterResultIsReturned()
    {
        auto wrapper = loadStub();
        Phidget22Wrapper::Handle sensor = nullptr;
        wrapper->createTemperatureSensor(&sensor);
        // The sensor was never opened, and still the result must be the 9 from the setter, so a
        // failure to set the interval reaches the caller.
        stub.failCall("Phidget_setDataInterval", 9);
        QCOMPARE(wrapper->useMinimumDataInterval(sensor), 9);
        wrapper->deleteTemperatureSensor(&sensor);
    }

    void closingWhileTheLibraryCallsBackIsSafe()
    {
        // Deliveries are slow, so some arrive after the wrapper is gone.
        stub.setCallbackDelay(2000);
        for (int round = 0; round < 5; ++round) {
            auto wrapper = loadStub();
            // Queues 20 attach and detach pairs in each round, 100 in all, each with a serial
            // number of its own within the round.
            for (int i = 0; i < 20; ++i) {
                const int id = stub.attachChannel("busy", TemperatureClass, ThermocoupleSubclass, i, 0, 0);
                stub.detachChannel(id);
            }
            // Three milliseconds give the library's thread time to begin its deliveries, so the
            // wrapper is destroyed in the middle of them and not before they start.
            QThread::usleep(3000);
            wrapper.reset();
        }
        // Lets the late callbacks run out, then the queued events, before the handles are counted.
        // A callback that still used a destroyed wrapper would have the chance to crash here.
        stub.waitIdle();
        QCoreApplication::processEvents();
        QCOMPARE(stub.liveHandleCount(), 0);
    }
};

int main(int argc, char **argv)
{
    // Declared before the application object, so it is set up first and taken down last.
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    Phidget22WrapperTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_phidget22wrapper.moc"
