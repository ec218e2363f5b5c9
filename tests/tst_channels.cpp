/*
 * Feeds readings to the base channel and to the rate-of-change channel through input() and watches
 * what comes out of the newData signal, with a QSignalSpy or, across threads, with a receiver
 * object. Reading times are in milliseconds, while the rate channel takes its cache and scale
 * times in seconds. Where a log message is expected, it is announced before the input that causes
 * it; an announced message that does not come fails the test.
 */
#include "Channel.h"
#include "Device.h"
#include "OffsetClock.h"
#include "RateOfChange.h"
#include "NonFiniteRows.h"
#include "TestEnvironment.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>
#include <cmath>

using Readings = QList<Measurement>;

namespace {
// Stands where a processing stage sits: an object of the GUI thread.
class Receiver : public QObject
{
    Q_OBJECT
public:
    Readings received;
    QList<QThread *> threads;
public Q_SLOTS:
    void take(Measurement m)
    {
        received.append(m);
        threads.append(QThread::currentThread());
    }
};
} // namespace

class ChannelsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void baseDeviceHasNoChannels()
    {
        // Declared before the device, which is given its address, so that the clock is destroyed
        // after it.
        OffsetClock clock([] { return qint64(0); });
        Device device(&clock, QStringLiteral("machines/m/devices/d"));
        QCOMPARE(device.channelCount(), 0);
        QCOMPARE(device.channel(0), nullptr);
        QCOMPARE(device.parent(), nullptr);
    }

    void channelPassesReadingsUnchanged()
    {
        Channel channel;
        QSignalSpy spy(&channel, &Channel::newData);
        channel.input({123456789012LL, -17.25});
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<Measurement>(), Measurement(123456789012LL, -17.25));
    }

    void channelDropsUnusableReadings_data() { addNonFiniteValueRows(); }
    void channelDropsUnusableReadings()
    {
        QFETCH(double, value);
        Channel channel;
        QSignalSpy spy(&channel, &Channel::newData);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("dropped a reading"));
        channel.input({5, value});
        QCOMPARE(spy.count(), 0);
    }

    // The signal is emitted in the feeder's thread while the receiver belongs to the test's
    // thread, so the default connection type queues each call.
    void readingsFromAnotherThreadArriveQueued()
    {
        Channel channel;
        Receiver receiver;
        connect(&channel, &Channel::newData, &receiver, &Receiver::take);
        QThread *feeder = QThread::create([&channel] {
            for (int i = 1; i <= 3; ++i)
                channel.input({i * 100, i * 1.5});
        });
        feeder->start();
        QVERIFY(feeder->wait(5000));
        delete feeder;
        // wait() blocks this thread without running its event loop, so the queued calls are still
        // pending here. QTRY_COMPARE processes events until they have arrived; a plain comparison
        // would see none.
        QTRY_COMPARE(receiver.received.size(), 3);
        QCOMPARE(receiver.received.at(2), Measurement(300, 4.5));
        QCOMPARE(receiver.threads.at(0), QThread::currentThread());
    }

    void rateOfChange_data()
    {
        QTest::addColumn<qlonglong>("cacheSeconds");
        QTest::addColumn<qlonglong>("scaleSeconds");
        QTest::addColumn<Readings>("readings");
        QTest::addColumn<Readings>("rates");
        QTest::newRow("one reading gives nothing") << 1LL << 1LL << Readings{{0, 10}} << Readings{};
        // One unit in 500 ms is 2 per second; the next row scales the same slope to 60 s and gets
        // 120.
        QTest::newRow("per second")
            << 1LL << 1LL << Readings{{1000, 10}, {1500, 11}} << Readings{{1500, 2}};
        QTest::newRow("per minute")
            << 1LL << 60LL << Readings{{1000, 10}, {1500, 11}} << Readings{{1500, 120}};
        // At 1000 the reading at 0 is exactly one cache length old and still counts, which gives
        // 101. At 1500 it is gone, and 102 - 100 over one second gives 2.
        QTest::newRow("old readings leave the cache")
            << 1LL << 1LL << Readings{{0, 0}, {500, 100}, {1000, 101}, {1500, 102}}
            << Readings{{500, 200}, {1000, 101}, {1500, 2}};
        // At 5000 the reading at 0 has left the 1 s cache, so one reading remains and there is no
        // rate until 5500.
        QTest::newRow("a cache of two can shrink to one")
            << 1LL << 1LL << Readings{{0, 0}, {5000, 100}, {5500, 101}}
            << Readings{{5500, 2}};
        QTest::newRow("a silence of 5 s keeps the cache")
            << 30LL << 1LL << Readings{{0, 100}, {5000, 105}} << Readings{{5000, 1}};
        // The 90 s gap outlasts the 30 s cache, so the reading at 91000 yields nothing and the
        // next one is measured from it alone: 2 in one second.
        QTest::newRow("a longer silence starts the cache afresh")
            << 30LL << 1LL << Readings{{0, 100}, {1000, 110}, {91000, 200}, {92000, 202}}
            << Readings{{1000, 10}, {92000, 2}};
    }
    void rateOfChange()
    {
        QFETCH(qlonglong, cacheSeconds);
        QFETCH(qlonglong, scaleSeconds);
        QFETCH(Readings, readings);
        QFETCH(Readings, rates);
        RateOfChange channel(cacheSeconds, scaleSeconds);
        QCOMPARE(channel.cacheTime(), cacheSeconds * 1000);
        QSignalSpy spy(&channel, &Channel::newData);
        for (const Measurement &m : readings)
            channel.input(m);
        // The counts must agree first, which keeps the index below within the spy's list.
        QCOMPARE(spy.count(), rates.size());
        for (int i = 0; i < rates.size(); ++i) {
            const Measurement rate = spy.at(i).at(0).value<Measurement>();
            QCOMPARE(rate.time, rates.at(i).time);
            QVERIFY2(std::abs(rate.value - rates.at(i).value) < 1e-9, qPrintable(QString::number(rate.value)));
        }
    }

    void rateOfChangeSettersTakeSeconds()
    {
        RateOfChange channel;
        QCOMPARE(channel.cacheTime(), qint64(1000));
        QCOMPARE(channel.scaleTime(), qint64(1000));
        channel.setCacheTime(5);
        channel.setScaleTime(60);
        QCOMPARE(channel.cacheTime(), qint64(5000));
        QCOMPARE(channel.scaleTime(), qint64(60000));
    }

    void rateOfChangeDropsUnusableReadingsAndSlopes()
    {
        RateOfChange channel(10, 1);
        QSignalSpy spy(&channel, &Channel::newData);
        channel.input({1000, 10});
        QTest::ignoreMessage(QtDebugMsg, "Input measurement invalid");
        channel.input({1500, std::nan("")});
        // The NaN reading leaves no trace: the rate is 12 - 10 over the second from 1000 to 2000.
        channel.input({2000, 12});
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<Measurement>().value, 2.0);

        RateOfChange repeated(10, 1);
        QSignalSpy repeatedSpy(&repeated, &Channel::newData);
        repeated.input({1000, 10});
        QTest::ignoreMessage(QtDebugMsg, "slope invalid");
        repeated.input({1000, 12}); // two readings at one time have no slope
        QCOMPARE(repeatedSpy.count(), 0);
    }
};

// Written out so that the environment is constructed before the application object and destroyed
// after it.
int main(int argc, char **argv)
{
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    ChannelsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_channels.moc"
