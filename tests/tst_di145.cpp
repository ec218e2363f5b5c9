/*
 * Exercises the DI-145 reader in layers: the start command, the splitting of bytes into scan
 * lines, the spreading of a line's readings over channels, and whole sessions against a simulated
 * unit that can vanish and come back. Tests of parsing and status hand lines straight to
 * receiveScanline, while the session tests let bytes travel from the simulator's port through the
 * reader thread to the channels' newData signals. Settings are written before a device is built,
 * since its inputs and port come from there. Session tests then wait for the start command or for
 * scans before they disturb the connection, and read the simulator's record of received bytes to
 * judge opens and stops.
 */
#include "Channel.h"
#include "DI145Interface.h"
#include "DI145LineBuffer.h"
#include "DI145Worker.h"
#include "DeviceStatus.h"
#include "Di145Simulator.h"
#include "LogCapture.h"
#include "MachineSettings.h"
#include "OffsetClock.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {

const QString MachineKey = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString DeviceKey = QStringLiteral("fedcba9876543210fedcba9876543210");

QString deviceGroup()
{
    return MachineSettings::deviceGroup(MachineKey, DeviceKey);
}

// Must run before the device is constructed. Clearing first keeps an earlier test's inputs and
// port from leaking in, and each input is written explicitly, so a disabled one is stored as false
// and does not fall back on a default.
void configureDevice(const QList<int> &enabledInputs, const QString &port)
{
    TestEnvironment::clearSettings();
    for (int input = 1; input <= MachineSettings::DI145ChannelCount; ++input)
        MachineSettings::write(MachineSettings::channelGroup(deviceGroup(), input), MachineSettings::ChannelEnabled,
                               enabledInputs.contains(input));
    MachineSettings::write(deviceGroup(), MachineSettings::Port, port);
}

// Readings in order of arrival, taken from the Measurement that newData carries as its first
// argument; their times are dropped.
QList<double> values(const QSignalSpy &spy)
{
    QList<double> result;
    for (const QList<QVariant> &arguments : spy)
        result.append(arguments.at(0).value<Measurement>().value);
    return result;
}

} // namespace

// Qt Test runs initTestCase before the tests and calls a slot named like a test plus _data to fill
// its rows; the test body then runs once per row. The tests share the clock and the settings
// store, but each builds its own device.
class DI145Test : public QObject
{
    Q_OBJECT

private:
    QElapsedTimer sessionTimer;
    // Devices get this as a raw pointer, so it has to outlive them. It points at sessionTimer in
    // turn, and being declared after it, is destroyed first.
    std::unique_ptr<OffsetClock> clock;

    // Each call wipes the settings, so the group describes the latest device only. The port stays
    // empty for tests that look at the channels or feed lines by hand.
    std::unique_ptr<DI145Interface> makeDevice(const QList<int> &enabledInputs, const QString &port = QString())
    {
        configureDevice(enabledInputs, port);
        return std::make_unique<DI145Interface>(clock.get(), deviceGroup());
    }

private Q_SLOTS:
    void initTestCase()
    {
        sessionTimer.start();
        clock = std::make_unique<OffsetClock>(&sessionTimer);
    }

    void startCommandCarriesTheInputMask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("none") << 0 << QByteArray("H0C0S1");
        QTest::newRow("inputs 1 and 2") << 0x3 << QByteArray("H0C3S1");
        QTest::newRow("inputs 1 and 3") << 0x5 << QByteArray("H0C5S1");
        QTest::newRow("input 4") << 0x8 << QByteArray("H0C8S1");
        // The mask travels as one character, '0' plus its value: 0xa gives 0x30 + 0x0a = 0x3a, a
        // colon, and 0xf gives 0x3f, a question mark. It is not a hexadecimal digit, which would
        // differ from 10 upwards.
        QTest::newRow("inputs 2 and 4") << 0xa << QByteArray("H0C:S1");
        QTest::newRow("all four") << 0xf << QByteArray("H0C?S1");
    }

    void startCommandCarriesTheInputMask()
    {
        QFETCH(int, mask);
        QFETCH(QByteArray, command);
        QCOMPARE(DI145Interface::startCommand(mask), command);
    }

    void oneChannelPerEnabledInput_data()
    {
        QTest::addColumn<QList<int>>("inputs");
        QTest::newRow("none") << QList<int>{};
        QTest::newRow("1 and 3") << QList<int>{1, 3};
        QTest::newRow("all") << QList<int>{1, 2, 3, 4};
    }

    void oneChannelPerEnabledInput()
    {
        QFETCH(QList<int>, inputs);
        auto device = makeDevice(inputs);
        QCOMPARE(device->channelCount(), inputs.size());
        for (int i = 0; i < inputs.size(); ++i)
            QVERIFY(device->channel(i));
        // One past the last channel and a negative index both yield null, also for a device
        // without channels, where index 0 is already past the end.
        QCOMPARE(device->channel(int(inputs.size())), nullptr);
        QCOMPARE(device->channel(-1), nullptr);
    }

    void scanLinesFeedTheEnabledChannels_data()
    {
        QTest::addColumn<QList<int>>("inputs");
        QTest::addColumn<QByteArray>("line");
        // Per channel the reading it gets; NaN: none.
        QTest::addColumn<QList<double>>("expected");
        QTest::addColumn<int>("badLines");
        const double none = qQNaN();
        // Readings go to the enabled inputs in order, not by input number: with inputs 1 and 3,
        // the second token 2.5 lands on input 3. The last token is no reading, so the x is neither
        // delivered nor reported.
        QTest::newRow("inputs 1 and 3") << QList<int>{1, 3} << QByteArray("s 1.5 2.5 x") << QList<double>{1.5, 2.5} << 0;
        QTest::newRow("extra spaces") << QList<int>{1, 2} << QByteArray("s  1.5   -2.5  7") << QList<double>{1.5, -2.5}
                                      << 0;
        // A bad token costs only its own channel: 1.5 still arrives, and the line is reported
        // once.
        QTest::newRow("not a number") << QList<int>{1, 2} << QByteArray("s 1.5 abc 7") << QList<double>{1.5, none}
                                      << 1;
        // Number parsers commonly accept nan and inf, so these rows make sure that such values
        // count as bad and never reach a channel.
        QTest::newRow("nan token") << QList<int>{1, 2} << QByteArray("s nan 2 7") << QList<double>{none, 2} << 1;
        QTest::newRow("infinite token") << QList<int>{1, 2} << QByteArray("s 1 inf 7") << QList<double>{1, none}
                                        << 1;
        QTest::newRow("single token") << QList<int>{1} << QByteArray("s") << QList<double>{none} << 0;
        QTest::newRow("no reading token") << QList<int>{1} << QByteArray("s 7") << QList<double>{none} << 0;
        QTest::newRow("more tokens than inputs") << QList<int>{1} << QByteArray("s 1 2 3 7") << QList<double>{1} << 0;
        // Of 4, 5 and 7 the last is no reading, which leaves two for three channels. The third
        // gets nothing, and the short line is not reported as bad.
        QTest::newRow("fewer tokens than inputs")
            << QList<int>{1, 2, 3} << QByteArray("s 4 5 7") << QList<double>{4, 5, none} << 0;
        QTest::newRow("no inputs") << QList<int>{} << QByteArray("s 1 2 7") << QList<double>{} << 0;
    }

    void scanLinesFeedTheEnabledChannels()
    {
        QFETCH(QList<int>, inputs);
        QFETCH(QByteArray, line);
        QFETCH(QList<double>, expected);
        QFETCH(int, badLines);
        auto device = makeDevice(inputs);
        // A QSignalSpy cannot be copied, so the list holds shared pointers. The spies have to be
        // in place before the line is fed, or they would miss its signals.
        QList<std::shared_ptr<QSignalSpy>> spies;
        for (int i = 0; i < device->channelCount(); ++i)
            spies.append(std::make_shared<QSignalSpy>(device->channel(i), &Channel::newData));

        LogCapture log;
        // Called on the test thread without an event loop turning afterwards, so the checks below
        // also require that the readings are emitted before this returns. The time given here must
        // reappear in the measurement and in the log.
        device->receiveScanline(4250, line);

        QCOMPARE(log.count("Bad scanline at: 4250"), badLines);
        // On a string list, contains compares whole entries: the quoted line has to be a message
        // of its own, not a part of another.
        if (badLines)
            QVERIFY(log.messages().contains(QString("\"%1\"").arg(QString::fromLatin1(line))));
        for (int i = 0; i < expected.size(); ++i) {
            // NaN equals nothing, not even itself, so the marker for "no reading" has to be tested
            // this way and cannot go through QCOMPARE.
            if (qIsNaN(expected.at(i))) {
                QCOMPARE(spies.at(i)->count(), 0);
            } else {
                QCOMPARE(spies.at(i)->count(), 1);
                const auto m = spies.at(i)->at(0).at(0).value<Measurement>();
                QCOMPARE(m.time, 4250);
                QCOMPARE(m.value, expected.at(i));
            }
        }
    }

    void lineBufferKeepsTheNewestScanOfARead_data()
    {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QList<QByteArray>>("scans");  // per read; empty: none
        // The first read completes scans 1 and 2, of which only the newer is returned, and leaves
        // "s 3" pending. The second read supplies the rest, giving "s 3 0".
        QTest::newRow("two and a half scans")
            << QList<QByteArray>{"s 1 0\rs 2 0\rs 3", " 0\r"} << QList<QByteArray>{"s 2 0", "s 3 0"};
        // Newest means the newest scan, not the newest line: the later "ok" and the empty line
        // must not hide "s 1 0".
        QTest::newRow("newest line no scan")
            << QList<QByteArray>{"s 1 0\rok\r\r"} << QList<QByteArray>{"s 1 0"};
        // A scan has to start with its s at the very first byte. Only the carriage return ends a
        // line, so the line feed becomes the first byte of the second line and disqualifies it.
        QTest::newRow("leading space or line feed")
            << QList<QByteArray>{" s 1 0\r\ns 2 0\r"} << QList<QByteArray>{""};
        QTest::newRow("no carriage return yet")
            << QList<QByteArray>{"s 1", " 0", "\r"} << QList<QByteArray>{"", "", "s 1 0"};
        QTest::newRow("empty lines") << QList<QByteArray>{"\r\r\r"} << QList<QByteArray>{""};
    }

    void lineBufferKeepsTheNewestScanOfARead()
    {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QList<QByteArray>, scans);
        // One buffer serves all reads of a row, as the pending bytes must carry over from one to
        // the next.
        DI145LineBuffer buffer;
        for (int i = 0; i < reads.size(); ++i)
            QCOMPARE(buffer.takeNewestScanLine(reads.at(i)), scans.at(i));
    }

    void lineBufferDropsAnEndlessLine()
    {
        DI145LineBuffer buffer;
        LogCapture log;
        const QByteArray spew(1000, 's');
        for (int i = 0; i < 50; ++i) {
            QCOMPARE(buffer.takeNewestScanLine(spew), QByteArray());
            // Checked after each read, so the limit holds all along while 50,000 bytes without a
            // line end come in, not just at the end.
            QVERIFY(buffer.pending().size() <= DI145LineBuffer::MaxPendingBytes);
        }
        // One message for the whole overlong line, not one for each read that adds to it.
        QCOMPARE(log.messages().size(), 1);
        // The overlong line's own end is no scan; the next line is.
        QCOMPARE(buffer.takeNewestScanLine("s 9 9\r"), QByteArray());
        QCOMPARE(buffer.takeNewestScanLine("s 1 0\r"), QByteArray("s 1 0"));
        QCOMPARE(log.messages().size(), 1);
    }

    void scansFromTheUnitReachTheChannels()
    {
        Di145Simulator unit;
        unit.setInputValues({350.25, 301.5, 1.5, 0});
        unit.setRate(50);
        QVERIFY(unit.start());
        auto device = makeDevice({1, 2}, unit.portName());
        QSignalSpy first(device->channel(0), &Channel::newData);
        QSignalSpy second(device->channel(1), &Channel::newData);
        QTRY_VERIFY_WITH_TIMEOUT(first.count() >= 3, 10000);
        // No wait of its own is needed: one scan line feeds both channels in the same call, so the
        // second has kept up with the first.
        QVERIFY(second.count() >= 3);
        QCOMPARE(values(first).last(), 350.25);
        QCOMPARE(values(second).last(), 301.5);
        // Measurements are stamped with the same clock, so a reading can't be later than now.
        QVERIFY(first.last().at(0).value<Measurement>().time <= clock->elapsed());
        QCOMPARE(unit.sessions().first().left(6), QByteArray("H0C3S1"));
    }

    void aPartialScanCompletesWithTheNextRead()
    {
        Di145Simulator unit;
        // With a rate of 0 the readings counted below stem from sendRaw alone.
        unit.setRate(0);
        QVERIFY(unit.start());
        auto device = makeDevice({1}, unit.portName());
        // The start command shows that the port is open, so the bytes sent next meet a reader.
        QVERIFY(unit.waitForSessionBytes("H0C1S1"));
        QSignalSpy readings(device->channel(0), &Channel::newData);
        unit.sendRaw("s 1 0\rs 2 0\rs 3");
        QTRY_COMPARE(readings.count(), 1);
        // Scan 1 is superseded because it arrives in the same read as scan 2. The check relies on
        // that: split over two reads, both would be delivered.
        QCOMPARE(values(readings), QList<double>{2});
        unit.sendRaw(" 0\r");
        QTRY_COMPARE(readings.count(), 2);
        QCOMPARE(values(readings).last(), 3.0);
    }

    void garbageAndEndlessLinesLoseNothingElse()
    {
        Di145Simulator unit;
        unit.setRate(0);
        QVERIFY(unit.start());
        auto device = makeDevice({1, 2}, unit.portName());
        QVERIFY(unit.waitForSessionBytes("H0C3S1"));
        QSignalSpy readings(device->channel(1), &Channel::newData);
        LogCapture log;
        // The explicit length is needed because the text holds null bytes, at which a plain C
        // string would end.
        unit.sendRaw(QByteArray("\x01\xff#garbage\r\0\0\r", 14));
        unit.sendRaw(QByteArray(64 * 1024, 'x'));
        // The leading carriage return only ends the 65,536-byte line; the scan after it must come
        // through whole, giving the second channel 6.
        unit.sendRaw("\rs 5 6 0\r");
        QTRY_COMPARE(readings.count(), 1);
        QCOMPARE(values(readings), QList<double>{6});
        const QStringList messages = log.messages();
        QCOMPARE(std::count_if(messages.begin(), messages.end(),
                               [](const QString &m) { return m.startsWith("DI-145: a line longer"); }),
                 1);
    }

    void anUnopenablePortIsRetriedUntilItOpens()
    {
        Di145Simulator unit;
        QVERIFY(unit.start());
        // Starting first gives the unit a port name to configure; vanishing then makes that port
        // fail to open from the first attempt.
        unit.vanish();
        unit.setRate(50);
        auto device = makeDevice({1}, unit.portName());
        QSignalSpy readings(device->channel(0), &Channel::newData);
        QTest::qWait(1500);  // at least one retry fails
        QCOMPARE(unit.openCount(), 0);
        QVERIFY(unit.comeBack());
        QTRY_VERIFY_WITH_TIMEOUT(readings.count() > 0, 5000);
        device.reset();
        QVERIFY(unit.waitForSessionBytes("S0"));
        // The failed attempts leave no session behind, and the one that succeeded holds the start
        // command once, followed by the stop.
        QCOMPARE(unit.sessions(), QList<QByteArray>{"H0C1S1S0"});
    }

    void theUnitVanishingMidRoastIsReconnected()
    {
        Di145Simulator unit;
        unit.setInputValues({200, 0, 0, 0});
        unit.setRate(50);
        QVERIFY(unit.start());
        auto device = makeDevice({1}, unit.portName());
        QSignalSpy readings(device->channel(0), &Channel::newData);
        QTRY_VERIFY_WITH_TIMEOUT(readings.count() >= 3, 10000);

        unit.vanish();
        // Longer than a retry interval, so at least one attempt to reopen falls into the outage.
        QTest::qWait(1200);
        // A value other than the 200 sent before shows that a reading comes from after the return
        // and not from an earlier scan.
        unit.setInputValues({210, 0, 0, 0});
        QVERIFY(unit.comeBack());
        // Back within a retry or two of the unit's return.
        QTRY_VERIFY_WITH_TIMEOUT(values(readings).contains(210.0), 3500);

        device.reset();
        QVERIFY(unit.waitForSessionBytes("S0"));
        // Each open carried the start-up command once; only the last one ended.
        QCOMPARE(unit.sessions(), (QList<QByteArray>{"H0C1S1", "H0C1S1S0"}));
    }

    // What the operator is told follows whether the unit delivers, not each
    // port error and each scan: errors while scans keep coming leave it
    // delivering; a silence after an error makes it lost once, and the next
    // scan ends that.
    void portErrorsWhileScansComeDoNotMakeTheUnitLost()
    {
        auto device = makeDevice({1}, QStringLiteral("/nonexistent/quirel-di145"));
        QSignalSpy lost(device.get(), &Device::lostChanged);
        const auto scan = [&] { device->receiveScanline(clock->elapsed(), "s 1.5 0"); };
        // Has to come before the event loop runs: a device that never delivered is called lost at
        // its first port error.
        scan();
        QTimer scans;
        connect(&scans, &QTimer::timeout, device.get(), scan);
        scans.start(100);
        // The port fails at every retry, a second apart.
        QTest::qWait(3 * DI145Worker::RetryIntervalMs + 500);
        QCOMPARE(lost.count(), 0);

        scans.stop();
        QTRY_VERIFY_WITH_TIMEOUT(device->isLost(),
                                 DI145Interface::SilenceBeforeLostMs + 3 * DI145Worker::RetryIntervalMs);
        QTest::qWait(2 * DI145Worker::RetryIntervalMs);
        // Further failed retries while already lost must not signal again.
        QCOMPARE(lost.count(), 1);
        scan();
        QVERIFY(!device->isLost());
        // The signal tells both changes, so one loss and one return make two.
        QCOMPARE(lost.count(), 2);
    }

    // A unit that came back is told so for a while, and then no more; lost
    // again, it is told again.
    void aUnitThatCameBackLeavesTheStatusLine()
    {
        const QString port = QStringLiteral("/nonexistent/quirel-di145");
        auto device = makeDevice({1}, port);
        // How long the "is back" text stays, kept short so that the test soon sees it go.
        DeviceStatus status(nullptr, std::chrono::milliseconds(300));
        status.watch(device.get());
        QCOMPARE(status.text(), QString());
        // Nothing ever came from it: the first error tells it lost.
        QTRY_COMPARE(status.text(), QStringLiteral("DI-145 on %1 lost, reconnecting…").arg(port));
        device->receiveScanline(clock->elapsed(), "s 1.5 0");
        // Compared without waiting: the status text has to change within the receiveScanline call.
        QCOMPARE(status.text(), QStringLiteral("DI-145 on %1 is back.").arg(port));
        QTRY_COMPARE(status.text(), QString());
        // Its port still fails, and no scan follows.
        QTRY_COMPARE_WITH_TIMEOUT(status.text(), QStringLiteral("DI-145 on %1 lost, reconnecting…").arg(port),
                                  DI145Interface::SilenceBeforeLostMs + 3 * DI145Worker::RetryIntervalMs);
    }

    // Half a line, then the unit is unplugged and plugged back: the half
    // line must not be glued to the first line of the new connection, which
    // would shift its readings onto the wrong channels.
    void aHalfLineDoesNotOutliveAReconnect()
    {
        Di145Simulator unit;
        unit.setRate(0);
        QVERIFY(unit.start());
        auto device = makeDevice({1, 2}, unit.portName());
        QVERIFY(unit.waitForSessionBytes("H0C3S1"));
        QSignalSpy first(device->channel(0), &Channel::newData);
        QSignalSpy second(device->channel(1), &Channel::newData);
        unit.sendRaw("s 1 2 0\rs 7");
        QTRY_COMPARE(first.count(), 1); // the read that brought the half line too

        unit.vanish();
        QVERIFY(unit.comeBack());
        // Both sessions begin with the same command, so the open count is what tells the new
        // connection from the old.
        QVERIFY(unit.waitForOpenCount(2));
        QVERIFY(unit.waitForSessionBytes("H0C3S1"));
        LogCapture log;
        unit.sendRaw("s 5 6 0\r");
        QTRY_COMPARE(second.count(), 2);
        // A kept half line would make "s 7s 5 6 0": the first channel would get no reading from
        // "7s", and the second would get 5 instead of 6.
        QCOMPARE(values(first), (QList<double>{1, 5}));
        QCOMPARE(values(second), (QList<double>{2, 6}));
        QVERIFY(!log.contains(QStringLiteral("Bad scanline at: ")));
    }

    // The stop command goes out even when the reader thread is busy with a
    // read as the device goes: the end of the thread waits for it.
    void theStopCommandIsWrittenWhileAReadIsUnderWay()
    {
        Di145Simulator unit;
        unit.setRate(100);
        QVERIFY(unit.start());
        // The reader stamps every read with this clock: once armed, the next
        // read it stamps holds the reader thread for a while.
        std::atomic<bool> armed{false};
        // Tells the test thread that the reader is now inside the hold. Both flags cross threads,
        // hence the atomics.
        std::atomic<bool> holding{false};
        const QThread *testThread = QThread::currentThread();
        OffsetClock slowClock([&] {
            // The thread check comes first so that a clock reading on the test thread neither
            // sleeps nor uses up the flag. The exchange disarms in the same step, so a single read
            // is held.
            if (QThread::currentThread() != testThread && armed.exchange(false)) {
                holding = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            return sessionTimer.elapsed();
        });
        configureDevice({1}, unit.portName());
        // Built without makeDevice, which would pass the shared clock. The slow clock is declared
        // earlier and so outlives the device and its reader thread.
        auto device = std::make_unique<DI145Interface>(&slowClock, deviceGroup());
        QVERIFY(unit.waitForScanCount(5));
        armed = true;
        QVERIFY(QTest::qWaitFor([&] { return holding.load(); }, 5000));
        // Destroyed while the reader still sleeps, so the stop has to wait for the read to finish
        // before it can be written.
        device.reset();
        QVERIFY(unit.waitForSessionBytes("S0", 3000));
        QCOMPARE(unit.sessions(), QList<QByteArray>{"H0C1S1S0"});
    }

    // After the stop the worker opens nothing more: neither a retry that was
    // pending nor one on its way reopens the port.
    void theWorkerReopensNothingAfterTheStop_data()
    {
        QTest::addColumn<bool>("unitPresent");
        QTest::newRow("port open at the stop") << true;
        QTest::newRow("retry pending at the stop") << false;
    }
    void theWorkerReopensNothingAfterTheStop()
    {
        QFETCH(bool, unitPresent);
        Di145Simulator unit;
        unit.setRate(0);
        QVERIFY(unit.start());
        if (!unitPresent)
            unit.vanish();
        LogCapture log;
        // Driven directly on the test thread without a DI145Interface, so the test decides the
        // order of init, endRead and reset.
        DI145Worker worker(unit.portName(), "H0C1S1", clock.get());
        worker.init();
        if (unitPresent)
            QVERIFY(unit.waitForSessionBytes("H0C1S1"));
        worker.endRead();
        if (unitPresent)
            QVERIFY(unit.waitForSessionBytes("S0"));
        // The port has to be openable from here on; otherwise a wrong reopening would fail and go
        // uncounted.
        QVERIFY(unit.comeBack());
        worker.reset(); // a retry already on its way when the stop came
        // Outlasts a full retry interval, so a retry left pending would have fired by now.
        QTest::qWait(DI145Worker::RetryIntervalMs + 500);
        // The one open is the one made before the stop; with the unit away at init, none ever
        // succeeded.
        QCOMPARE(unit.openCount(), unitPresent ? 1 : 0);
        if (unitPresent)
            QCOMPARE(unit.sessions(), QList<QByteArray>{"H0C1S1S0"});
    }
};

QUIREL_CORE_TEST_MAIN(DI145Test)

#include "tst_di145.moc"
