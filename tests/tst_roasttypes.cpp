/*
 * Checks the value types that roast data travels in and the clock that times it. The meta types
 * are registered once, before any test looks one up by name. Most clock tests share m_now, which
 * source() exposes through a lambda holding this, so time moves only when a test assigns it and
 * each of those tests sets it before building a clock. The last two leave that fake time, one for
 * a running QElapsedTimer and one for a null pointer.
 */
#include "Measurement.h"
#include "Note.h"
#include "OffsetClock.h"
#include "RoastMetaTypes.h"
#include "SeriesType.h"
#include "TemperatureUnit.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

namespace {

// Emits a measurement from whatever thread calls send().
class MeasurementSource : public QObject
{
    Q_OBJECT
public:
    void send(const Measurement &m) { Q_EMIT newData(m); }
Q_SIGNALS:
    void newData(Measurement m);
};

} // namespace

class RoastTypesTest : public QObject
{
    Q_OBJECT

private:
    qint64 m_now = 0;
    OffsetClock::TimeSource source()
    {
        return [this] { return m_now; };
    }

private Q_SLOTS:
    void initTestCase() { registerRoastMetaTypes(); }

    void typesAreRegisteredUnderTheirNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("id");
        QTest::newRow("Measurement") << QByteArray("Measurement") << qMetaTypeId<Measurement>();
        QTest::newRow("Note") << QByteArray("Note") << qMetaTypeId<Note>();
        QTest::newRow("SeriesType") << QByteArray("SeriesType") << qMetaTypeId<SeriesType>();
        QTest::newRow("TemperatureUnit") << QByteArray("TemperatureUnit")
                                         << qMetaTypeId<TemperatureUnit>();
    }
    void typesAreRegisteredUnderTheirNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, id);
        // fromName() gives an invalid type with id 0 for an unknown name, so a missing or misspelt
        // registration shows up as 0 against the compile-time id.
        QCOMPARE(QMetaType::fromName(name).id(), id);
    }

    // The numbers are written out literally, so inserting or reordering an enumerator fails here.
    void enumerationsKeepTheirStoredValues()
    {
        QCOMPARE(int(SeriesType::Untyped), 0);
        QCOMPARE(int(SeriesType::Temperature), 1);
        QCOMPARE(int(SeriesType::RelativeTemperature), 2);
        QCOMPARE(int(SeriesType::Control), 3);
        QCOMPARE(int(SeriesType::Annotation), 4);
        QCOMPARE(int(TemperatureUnit::Fahrenheit), 0);
        QCOMPARE(int(TemperatureUnit::Celsius), 1);
    }

    void measurementCrossesThreadsByValue()
    {
        MeasurementSource source;
        QThread *thread = QThread::create([&source] { source.send({123456789012LL, 451.5}); });
        QObject receiver;
        QList<Measurement> received;
        // The queued connection copies the measurement into an event for the receiver's thread.
        // After wait() returns, that event is still pending, and only the event loop run by
        // QTRY_COMPARE delivers it.
        connect(&source, &MeasurementSource::newData, &receiver,
                [&received](Measurement m) { received.append(m); }, Qt::QueuedConnection);
        thread->start();
        QVERIFY(thread->wait(5000));
        delete thread;
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.first(), Measurement(123456789012LL, 451.5));
    }

    void newClockFollowsTheSharedTimer()
    {
        m_now = 7000;
        OffsetClock clock(source());
        QCOMPARE(clock.elapsed(), 7000);
        m_now = 7250;
        QCOMPARE(clock.elapsed(), 7250); // read afresh, never cached
    }

    void resetReturnsTheTimerTimeAndRestartsFromZero()
    {
        m_now = 1000;
        OffsetClock clock(source());
        m_now = 4000;
        // The result is the timer's full 4000, not the 3000 passed since the clock was built at
        // 1000.
        QCOMPARE(clock.reset(), 4000);
        QCOMPARE(clock.elapsed(), 0);
        m_now = 4500;
        QCOMPARE(clock.elapsed(), 500);
    }

    void resettingOneClockLeavesTheOthers()
    {
        m_now = 2000;
        OffsetClock session(source());
        OffsetClock batch(source());
        OffsetClock cooling(source());
        batch.reset();
        m_now = 9000;
        cooling.reset();
        m_now = 10000;
        // The session clock was never reset and reads the timer itself. The batch clock restarted
        // at 2000, giving 10000 - 2000 = 8000, and the cooling clock at 9000, giving 1000.
        QCOMPARE(session.elapsed(), 10000);
        QCOMPARE(batch.elapsed(), 8000);
        QCOMPARE(cooling.elapsed(), 1000);
    }

    void secondResetMeasuresFromItself()
    {
        m_now = 100;
        OffsetClock clock(source());
        clock.reset();
        m_now = 600;
        QCOMPARE(clock.reset(), 600);
        m_now = 650;
        QCOMPARE(clock.elapsed(), 50);
    }

    void readsARealElapsedTimer()
    {
        QElapsedTimer timer;
        timer.start();
        OffsetClock clock(&timer);
        const qint64 before = timer.elapsed();
        const qint64 offset = clock.reset();
        // A running timer allows no exact expectation, so the reset is bracketed by one reading
        // before it and one after.
        QVERIFY(offset >= before);
        QVERIFY(offset <= timer.elapsed());
        QVERIFY(clock.elapsed() >= 0);
        QVERIFY(clock.elapsed() <= timer.elapsed() - offset);
    }

    void clockWithoutTimerReadsZero()
    {
        OffsetClock clock(static_cast<const QElapsedTimer *>(nullptr));
        QCOMPARE(clock.reset(), 0);
        QCOMPARE(clock.elapsed(), 0);
    }
};

QTEST_GUILESS_MAIN(RoastTypesTest)
#include "tst_roasttypes.moc"
