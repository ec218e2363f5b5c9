/*
 * Drives a channel's Transformer through its public calls: input() takes readings,
 * produceNewData() is a tick, and spies catch the signals that follow. Most tests write the
 * channel's settings under Group, build the transformer from that group, feed it readings and
 * compare what the ticks give. Expected numbers are worked out in the rows or come from plainLine,
 * a separate and simpler calculation of the same regression. The last tests cover TimeAdjuster,
 * which re-times readings to the start of a batch. A spy records only from the moment it exists,
 * so it has to come before the calls it watches.
 */
#include "LogCapture.h"
#include "MachineSettings.h"
#include "NonFiniteRows.h"
#include "TestEnvironment.h"
#include "TimeAdjuster.h"
#include "Transformer.h"

#include <QPointF>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>

using MS = MachineSettings;
using Readings = QList<Measurement>;

namespace {
const QString Group = QStringLiteral("machines/m/devices/d/channel1");

// The tolerance is relative above 1 and absolute below: for b = 200 the default allows 2e-7, for b
// = 0 it allows 1e-9. A NaN on either side fails, because the comparison is then false.
bool near(double a, double b, double tolerance = 1e-9)
{
    return std::abs(a - b) <= tolerance * std::max(1.0, std::abs(b));
}

// Clears the whole group first, so nothing from an earlier call lingers, then writes just the
// given values; the rest stay at their defaults. Points pass through a map, which sorts them by
// input and keeps the last of two with the same input. With no points, no control points are
// written at all.
void writeChannel(const QVariantMap &values, const QList<QPointF> &points = {})
{
    QSettings settings;
    settings.remove(Group);
    settings.beginGroup(Group);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.setValue(it.key(), it.value());
    settings.endGroup();
    QMap<double, double> map;
    for (const QPointF &point : points)
        map.insert(point.x(), point.y());
    if (!points.isEmpty())
        MS::writeControlPoints(Group, map);
}

// The regression line at t over absolute times, as the plain formula has it.
QPair<double, double> plainLine(const Readings &window, qint64 t)
{
    // Sums for a least-squares line. For readings (1000, 100) and (2000, 110) they are n = 2, sx =
    // 3000, sy = 210, sxy = 320000 and sxx = 5000000, so the slope is 10000 / 1000000 = 0.01, the
    // intercept 90 and the value at 2500 is 115.
    const double n = double(window.size());
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (const Measurement &m : window) {
        const double x = double(m.time);
        sx += x;
        sy += m.value;
        sxy += x * m.value;
        sxx += x * x;
    }
    // The divisor is zero unless the window holds two different times, so callers skip windows
    // with fewer than two readings. The slope is per millisecond; callers multiply by 1000 for the
    // rate per second. Squares of large times lose digits in a double, which limits this formula
    // to short sessions.
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double intercept = (sxx * sy - sx * sxy) / (n * sxx - sx * sx);
    return {slope * double(t) + intercept, slope};
}

struct Output
{
    Output(Transformer *t) : values(t, &Transformer::newData), rates(t, &Transformer::newRate) {}
    QSignalSpy values;
    QSignalSpy rates;
    Measurement value(int i = -1) const
    {
        // A negative index counts from the end, so the default -1 is the newest entry. The entry
        // must exist: an empty spy has no newest one.
        return values.at(i < 0 ? values.size() + i : i).at(0).value<Measurement>();
    }
    Measurement rate(int i = -1) const
    {
        return rates.at(i < 0 ? rates.size() + i : i).at(0).value<Measurement>();
    }
};
} // namespace

class TransformerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row, so settings written by one don't reach the next.
    // Tests that never call writeChannel rely on this to get the defaults.
    void init() { TestEnvironment::clearSettings(); }

    // Every stage of the chain, one at a time, through the tick's line.
    void stages_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<Readings>("readings");
        QTest::addColumn<qint64>("tick");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("rate");

        const QList<QPointF> none;
        // A natural cubic through these points gives 0.6875 at 0.5, where linear interpolation
        // gives 0.5; both give 1 at the top. The hump rows tell them apart by their rates: 1 -
        // 0.6875 = 0.3125 for the cubic and 1 - 0.59375 = 0.40625 for the half-and-half blend.
        const QList<QPointF> hump{{0, 0}, {1, 1}, {2, 0}};
        // Maps 0 to 100 onto 32 to 212, so a reading x becomes 32 + 1.8 * x.
        const QVariantMap gross{{MS::GrossCalibration.name, true}, {MS::MeasuredLower.name, 0},
                                {MS::MeasuredUpper.name, 100}, {MS::MappedLower.name, 32},
                                {MS::MappedUpper.name, 212}};
        QVariantMap grossClamped = gross;
        grossClamped.insert(MS::Clamp.name, true);
        const QVariantMap precise{{MS::LimitPrecision.name, true}, {MS::DecimalPlaces.name, 1}};

        // The line through both readings rises 10 a second and is read at the tick, half a second
        // past the newest: 110 + 5 = 115.
        QTest::newRow("defaults extrapolate the newest two")
            << QVariantMap() << none << Readings{{1000, 100}, {2000, 110}} << qint64(2500) << 115.0
            << 10.0;
        QTest::newRow("gross calibration")
            << gross << none << Readings{{1000, 0}, {2000, 100}} << qint64(2000) << 212.0 << 180.0;
        QTest::newRow("gross calibration ignored when off")
            << QVariantMap{{MS::MeasuredUpper.name, 100}, {MS::MappedUpper.name, 212}} << none
            << Readings{{1000, 0}, {2000, 100}} << qint64(2000) << 100.0 << 100.0;
        // The readings map to 122 and 212, so the line reaches 302 at the tick and is held at 212.
        // The rate is the slope of the line itself and stays 90.
        QTest::newRow("clamp holds the line below the mapped top")
            << grossClamped << none << Readings{{1000, 50}, {2000, 100}} << qint64(3000) << 212.0
            << 90.0;
        QTest::newRow("clamp holds the line above the mapped bottom")
            << grossClamped << none << Readings{{1000, 50}, {2000, 0}} << qint64(3000) << 32.0
            << -90.0;
        QTest::newRow("one control point is an offset")
            << QVariantMap() << QList<QPointF>{{100, 103}} << Readings{{1000, 100}, {2000, 200}}
            << qint64(2000) << 203.0 << 100.0;
        // 50 lies halfway from 0 to 100 and gives 100; 150 lies halfway from 100 to 200 and gives
        // 250.
        QTest::newRow("control points, linear")
            << QVariantMap() << QList<QPointF>{{0, 0}, {100, 200}, {200, 300}}
            << Readings{{1000, 50}, {2000, 150}} << qint64(2000) << 250.0 << 150.0;
        QTest::newRow("control points, cubic only")
            << QVariantMap{{MS::LinearWeight.name, 0.0}} << hump
            << Readings{{1000, 0.5}, {2000, 1.0}} << qint64(2000) << 1.0 << 0.3125;
        QTest::newRow("control points, blend")
            << QVariantMap{{MS::LinearWeight.name, 0.5}} << hump
            << Readings{{1000, 0.5}, {2000, 1.0}} << qint64(2000) << 1.0 << 0.40625;
        // A linear weight of 0 leaves everything to the cubic, which two points don't build. The
        // reading then comes through unchanged, 6 rather than the 12 of the straight line.
        QTest::newRow("two points never build the cubic")
            << QVariantMap{{MS::LinearWeight.name, 0.0}} << QList<QPointF>{{0, 0}, {10, 20}}
            << Readings{{1000, 5}, {2000, 6}} << qint64(2000) << 6.0 << 1.0;
        // The second reading is averaged to 0.5 * 200 + 0.5 * 100 = 150 before the line is drawn,
        // so the rate is 50 and not 100.
        QTest::newRow("moving average")
            << QVariantMap{{MS::EwmaAlpha.name, 0.5}} << none << Readings{{1000, 100}, {2000, 200}}
            << qint64(2000) << 150.0 << 50.0;
        QTest::newRow("rounding a half up")
            << precise << none << Readings{{1000, 201.25}, {2000, 201.25}} << qint64(3000)
            << 201.3 << 0.0;
        QTest::newRow("rounding a half away from zero")
            << precise << none << Readings{{1000, -0.05}, {2000, -0.05}} << qint64(3000) << -0.1
            << 0.0;
        QTest::newRow("window of 0 keeps the newest two")
            << QVariantMap() << none << Readings{{1000, 0}, {2000, 10}, {3000, 30}} << qint64(3000)
            << 30.0 << 20.0;
        // At 4000 the reading of 1000 is out, while the one exactly 2 s old stays. The mean of 10,
        // 20 and 100 is 43 1/3 at 3000 and the slope 45 a second, which gives 88 1/3 at 4000.
        QTest::newRow("window trims what is older than its length")
            << QVariantMap{{MS::SmoothingWindow.name, 2}} << none
            << Readings{{1000, 0}, {2000, 10}, {3000, 20}, {4000, 100}} << qint64(4000)
            << 88.0 + 1.0 / 3.0 << 45.0;
        // Weights from a hand-edited file, outside what the editors offer,
        // are taken at the nearest end of the editor's range.
        QTest::newRow("moving average weight above 1")
            << QVariantMap{{MS::EwmaAlpha.name, 5.0}} << none << Readings{{1000, 100}, {2000, 200}}
            << qint64(2000) << 200.0 << 100.0;
        // The least weight is 0.01: 0.01 * 200 + 0.99 * 100 = 101.
        QTest::newRow("moving average weight below the least")
            << QVariantMap{{MS::EwmaAlpha.name, -1.0}} << none << Readings{{1000, 100}, {2000, 200}}
            << qint64(2000) << 101.0 << 1.0;
        QTest::newRow("moving average weight of 0")
            << QVariantMap{{MS::EwmaAlpha.name, 0.0}} << none << Readings{{1000, 100}, {2000, 200}}
            << qint64(2000) << 101.0 << 1.0;
        QTest::newRow("linear weight below 0")
            << QVariantMap{{MS::LinearWeight.name, -1.0}} << hump << Readings{{1000, 0.5}, {2000, 1.0}}
            << qint64(2000) << 1.0 << 0.3125;
        QTest::newRow("rate scale")
            << QVariantMap{{MS::RateScale.name, 60}} << none << Readings{{1000, 100}, {2000, 110}}
            << qint64(2000) << 110.0 << 600.0;
    }
    void stages()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(QList<QPointF>, points);
        QFETCH(Readings, readings);
        QFETCH(qint64, tick);
        QFETCH(double, value);
        QFETCH(double, rate);
        writeChannel(settings, points);
        Transformer transformer(Group);
        Output out(&transformer);
        for (const Measurement &m : readings)
            transformer.input(m);
        // One tick gives one value and one rate, both stamped with the tick's time and not with
        // that of the newest reading.
        transformer.produceNewData(tick);
        QCOMPARE(out.values.count(), 1);
        QCOMPARE(out.rates.count(), 1);
        QCOMPARE(out.value().time, tick);
        QCOMPARE(out.rate().time, tick);
        QVERIFY2(near(out.value().value, value), qPrintable(QString::number(out.value().value, 'g', 17)));
        QVERIFY2(near(out.rate().value, rate), qPrintable(QString::number(out.rate().value, 'g', 17)));
    }

    // Low Input equal to High Input maps nothing: the raw reading must not
    // pass for a calibrated one, so the channel gives no value at all, and
    // says so once.
    void aCalibrationWithoutSpanGivesNoValue_data()
    {
        QTest::addColumn<bool>("clamp");
        QTest::newRow("open") << false;
        QTest::newRow("clamped") << true;
    }
    void aCalibrationWithoutSpanGivesNoValue()
    {
        QFETCH(bool, clamp);
        // Both measured limits are 50, so the mapping would divide by an input span of 0.
        writeChannel({{MS::GrossCalibration.name, true}, {MS::MeasuredLower.name, 50}, {MS::MappedLower.name, 0},
                      {MS::MeasuredUpper.name, 50}, {MS::MappedUpper.name, 100}, {MS::Clamp.name, clamp}});
        LogCapture log;
        Transformer transformer(Group);
        QVERIFY(!transformer.givesValues());
        Output out(&transformer);
        for (qint64 t = 250; t <= 3000; t += 250) {
            transformer.input({t, 60});
            transformer.produceNewData(t);
        }
        QCOMPARE(out.values.count(), 0);
        QCOMPARE(out.rates.count(), 0);
        // Twelve readings and twelve ticks went through, yet the reason is logged once. The second
        // check makes sure nothing else was logged beside it.
        QCOMPARE(log.messages().filter(QStringLiteral("the calibration has no span")).size(), 1);
        QCOMPARE(log.messages().size(), 1);
    }

    void settingsAreReadInMilliseconds()
    {
        writeChannel({{MS::SmoothingWindow.name, 60}, {MS::RateScale.name, 30}});
        Transformer transformer(Group);
        QCOMPARE(transformer.windowLength(), qint64(60000));
        QCOMPARE(transformer.rateScale(), qint64(30000));
    }

    void readingAtTheNewestTimeIsIgnored()
    {
        Transformer transformer(Group);
        Output out(&transformer);
        transformer.input({1000, 100});
        transformer.input({2000, 110});
        // The first reading at a time wins. Had this one replaced it, the value at 2000 would be
        // 500; the window size shows it wasn't added beside it either.
        transformer.input({2000, 500});
        QCOMPARE(transformer.windowSize(), 2);
        transformer.produceNewData(2000);
        QCOMPARE(out.value().value, 110.0);
    }

    void firstTicksBeforeTheSecondReading()
    {
        Transformer transformer(Group);
        Output out(&transformer);
        transformer.produceNewData(500);
        QCOMPARE(out.values.count(), 0);

        transformer.input({1000, 380});
        // A lone reading has no line, so its value is carried level to the tick. There is no rate
        // yet, because that needs an earlier tick to compare with.
        transformer.produceNewData(1250);
        QCOMPARE(out.values.count(), 1);
        QCOMPARE(out.value(), Measurement(1250, 380));
        QCOMPARE(out.rates.count(), 0);

        transformer.produceNewData(1500);
        QCOMPARE(out.value(), Measurement(1500, 380));
        QCOMPARE(out.rates.count(), 1);
        QCOMPARE(out.rate(), Measurement(1500, 0));
        transformer.produceNewData(1500); // a repeated tick time gives no rate
        QCOMPARE(out.rates.count(), 1);
    }

    // A count of decimal places the editor never offers, from a hand-edited
    // settings file: the readings still come out as numbers, every tick.
    void decimalPlacesOutsideTheEditorsRangeStillRound_data()
    {
        QTest::addColumn<QVariant>("places");
        QTest::addColumn<double>("value");
        // 400 places leave 201.25 as it is, and the negative counts act like 0 places and give
        // 201. Scaling by 10 to the power of 400 or -400 would give infinity or 0 in a double and
        // leave no usable number.
        QTest::newRow("400") << QVariant(400) << 201.25;
        QTest::newRow("-400") << QVariant(-400) << 201.0;
        QTest::newRow("-3") << QVariant(-3) << 201.0;
    }
    void decimalPlacesOutsideTheEditorsRangeStillRound()
    {
        QFETCH(QVariant, places);
        QFETCH(double, value);
        writeChannel({{MS::LimitPrecision.name, true}, {MS::DecimalPlaces.name, places}});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("decimal places"));
        Transformer transformer(Group);
        Output out(&transformer);
        transformer.input({1000, 201.25});
        transformer.produceNewData(1000); // one reading in the window
        transformer.input({2000, 201.25});
        transformer.produceNewData(2000); // the window's line
        QCOMPARE(out.values.count(), 2);
        for (int i = 0; i < out.values.count(); ++i)
            QVERIFY2(near(out.value(i).value, value), qPrintable(QString::number(out.value(i).value)));
    }

    // A control point of a hand-edited file that is no number is left out;
    // the others calibrate as they would alone.
    void nonFiniteControlPointsAreLeftOut()
    {
        // Written by hand rather than through writeChannel, so that the texts nan and inf are
        // stored as a hand edit would leave them.
        QSettings settings;
        settings.beginGroup(Group);
        settings.beginWriteArray(QLatin1String(MS::ControlPoints));
        const QList<std::pair<QString, QString>> points{
            {"0", "0"}, {"nan", "5"}, {"100", "200"}, {"150", "inf"}, {"200", "300"}};
        for (int i = 0; i < points.size(); ++i) {
            settings.setArrayIndex(i);
            settings.setValue("Input", points.at(i).first);
            settings.setValue("Output", points.at(i).second);
        }
        settings.endArray();
        settings.endGroup();
        settings.sync();
        // One warning for the input that is nan and one for the output that is inf. Each
        // announcement covers a single message, so it is made twice.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("control point"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("control point"));
        Transformer transformer(Group);
        Output out(&transformer);
        transformer.input({1000, 50});
        transformer.input({2000, 150});
        // The points left are 0 to 0, 100 to 200 and 200 to 300, so the reading of 150 becomes
        // 250.
        transformer.produceNewData(2000);
        QCOMPARE(out.values.count(), 1);
        QVERIFY2(near(out.value().value, 250.0), qPrintable(QString::number(out.value().value)));
    }

    void unusableReadingsNeverEnterTheWindow_data() { addNonFiniteValueRows(); }
    void unusableReadingsNeverEnterTheWindow()
    {
        QFETCH(double, value);
        // With an averaging weight below 1 each value feeds the next, so one NaN let in would
        // spoil all that follow. The 10 s window would also keep it in the line's sums.
        writeChannel({{MS::EwmaAlpha.name, 0.5}, {MS::SmoothingWindow.name, 10}});
        Transformer transformer(Group);
        Output out(&transformer);
        transformer.input({1000, 100});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("dropped a reading"));
        transformer.input({1500, value});
        transformer.input({2000, 100});
        QCOMPARE(transformer.windowSize(), 2);
        transformer.produceNewData(2000);
        QCOMPARE(out.value().value, 100.0);
        QCOMPARE(out.rate().value, 0.0);
    }

    // A channel whose readings stop gets nothing invented for it: a tick
    // more than a second after the newest reading, or twice the channel's
    // reading interval when that is longer (5 s at most), gets no value,
    // whatever the window length.
    void silenceStopsTheTicks_data()
    {
        QTest::addColumn<int>("windowSeconds");
        QTest::addColumn<int>("readingCount");
        QTest::addColumn<qint64>("spacing");
        QTest::addColumn<qint64>("silence");
        QTest::addColumn<bool>("emits");
        // Twice the 250 ms interval is only 500 ms, so the one-second minimum applies; exactly
        // 1000 still counts as fresh.
        QTest::newRow("every 250 ms, a second on") << 0 << 8 << qint64(250) << qint64(1000) << true;
        QTest::newRow("every 250 ms, beyond a second") << 0 << 8 << qint64(250) << qint64(1001) << false;
        QTest::newRow("one reading, a second on") << 0 << 1 << qint64(250) << qint64(1000) << true;
        QTest::newRow("one reading, beyond") << 0 << 1 << qint64(250) << qint64(1001) << false;
        QTest::newRow("every 2 s, twice that") << 0 << 3 << qint64(2000) << qint64(4000) << true;
        QTest::newRow("every 2 s, beyond twice that") << 0 << 3 << qint64(2000) << qint64(4001) << false;
        // Twice 4 s would be 8 s, cut to the 5 s cap.
        QTest::newRow("every 4 s, the stale limit") << 0 << 3 << qint64(4000) << qint64(5000) << true;
        QTest::newRow("every 4 s, beyond the stale limit") << 0 << 3 << qint64(4000) << qint64(5001) << false;
        QTest::newRow("window 60 s, beyond a second") << 60 << 8 << qint64(250) << qint64(1001) << false;
        QTest::newRow("window 60 s, within its length") << 60 << 8 << qint64(250) << qint64(30000) << false;
    }
    void silenceStopsTheTicks()
    {
        QFETCH(int, windowSeconds);
        QFETCH(int, readingCount);
        QFETCH(qint64, spacing);
        QFETCH(qint64, silence);
        QFETCH(bool, emits);
        writeChannel({{MS::SmoothingWindow.name, windowSeconds}});
        Transformer transformer(Group);
        Output out(&transformer);
        QSignalSpy gaps(&transformer, &Transformer::gapBegins);
        for (int i = 1; i <= readingCount; ++i)
            transformer.input({i * spacing, 100.0 + i});
        const qint64 newest = readingCount * spacing;
        // This tick falls on the newest reading and gives the first value in every row; the next
        // one, after the silence, decides the count.
        transformer.produceNewData(newest);
        transformer.produceNewData(newest + silence);
        QCOMPARE(out.values.count(), emits ? 2 : 1);
        QCOMPARE(gaps.count(), emits ? 0 : 1);

        // Readings coming back bring the ticks back.
        transformer.input({newest + silence + 100, 50});
        transformer.produceNewData(newest + silence + 100);
        QCOMPARE(out.values.count(), emits ? 3 : 2);
        QCOMPARE(out.value().time, newest + silence + 100);
        QCOMPARE(gaps.count(), emits ? 0 : 1);
    }

    // With a 30 s window, a channel reading every 250 ms and silent from
    // 10 s on has values until 11 s, not until 40 s; its series gap begins
    // once, and its indicator loses the value past the stale limit.
    void theFreshBoundIgnoresTheWindowLength()
    {
        writeChannel({{MS::SmoothingWindow.name, 30}});
        Transformer transformer(Group);
        Output out(&transformer);
        QSignalSpy gaps(&transformer, &Transformer::gapBegins);
        QSignalSpy stopped(&transformer, &Transformer::readingsStopped);
        for (qint64 t = 250; t <= 10000; t += 250)
            transformer.input({t, 100.0 + t / 1000.0});
        qint64 lastEmitted = 0;
        for (qint64 t = 10000; t <= 40000; t += 250) {
            const qsizetype before = out.values.size();
            transformer.produceNewData(t);
            if (out.values.size() > before)
                lastEmitted = t;
            // The newest reading is from 10000, so the gap begins with the first tick past 11000
            // and readingsStopped follows with the first past 15000. Both counts stay at one
            // through to 40000, as neither signal repeats on later ticks.
            QCOMPARE(gaps.count(), t > 11000 ? 1 : 0);
            QCOMPARE(stopped.count(), t > 15000 ? 1 : 0);
        }
        QCOMPARE(lastEmitted, qint64(11000));
        QCOMPARE(out.values.size(), 5);
    }

    // A lost device's channel gives nothing after its last reading, however
    // recent; its indicator still loses the value only past the stale limit.
    // The first reading after the loss starts afresh.
    void aLostDeviceGetsNothingAfterItsLastReading()
    {
        writeChannel({{MS::SmoothingWindow.name, 30}});
        Transformer transformer(Group);
        Output out(&transformer);
        QSignalSpy gaps(&transformer, &Transformer::gapBegins);
        QSignalSpy stopped(&transformer, &Transformer::readingsStopped);
        for (qint64 t = 250; t <= 10000; t += 250) {
            transformer.input({t, 100.0 + t / 1000.0});
            transformer.produceNewData(t);
        }
        const qsizetype values = out.values.size();
        const qsizetype rates = out.rates.size();
        // The gap begins with this call and waits for no tick. Saying it again must not begin a
        // second one.
        transformer.setSourceLost(true);
        QCOMPARE(gaps.count(), 1);
        transformer.setSourceLost(true);
        QCOMPARE(gaps.count(), 1);
        // 10250 is only 250 ms after the last reading, which would be fresh enough without the
        // loss. The ticks run on past 15000, the stale limit, to let readingsStopped come once.
        for (qint64 t = 10250; t <= 16000; t += 250)
            transformer.produceNewData(t);
        QCOMPARE(out.values.size(), values);
        QCOMPARE(out.rates.size(), rates);
        QCOMPARE(gaps.count(), 1);
        QCOMPARE(stopped.count(), 1);

        transformer.setSourceLost(false);
        transformer.produceNewData(16250);
        QCOMPARE(out.values.size(), values); // back, but nothing read yet
        // The window holds this reading alone, although the 30 s setting would still cover the
        // ones from before the loss.
        transformer.input({16300, 300.0});
        QCOMPARE(transformer.windowSize(), 1);
        transformer.produceNewData(16500);
        QCOMPARE(out.value(), Measurement(16500, 300.0));
        QCOMPARE(out.rates.size(), rates); // no rate across the loss
    }

    // Readings after a silence start a fresh window: neither the value, the
    // rate nor the smoothing reaches back across the gap.
    void aSilenceStartsAFreshWindow_data()
    {
        QTest::addColumn<int>("windowSeconds");
        QTest::addColumn<double>("alpha");
        QTest::newRow("window 30 s") << 30 << 1.0;
        QTest::newRow("window 0") << 0 << 1.0;
        QTest::newRow("smoothed") << 30 << 0.5;
    }
    void aSilenceStartsAFreshWindow()
    {
        QFETCH(int, windowSeconds);
        QFETCH(double, alpha);
        writeChannel({{MS::SmoothingWindow.name, windowSeconds}, {MS::EwmaAlpha.name, alpha}});
        Transformer transformer(Group);
        Output out(&transformer);
        for (qint64 t = 250; t <= 10000; t += 250) {
            transformer.input({t, 300.0});
            transformer.produceNewData(t);
        }
        const qsizetype rates = out.rates.size();

        // No tick ran during the silence, so the reading itself has to reveal the gap by its time
        // and clear the window.
        transformer.input({100000, 500.0});
        QCOMPARE(transformer.windowSize(), 1);
        transformer.produceNewData(100000);
        // Smoothing restarts too: averaged with the old 300 at a weight of 0.5, this would be 400.
        QCOMPARE(out.value(), Measurement(100000, 500.0));
        QCOMPARE(out.rates.size(), rates); // no rate across the gap

        transformer.input({100250, 501.0});
        transformer.produceNewData(100250);
        // Only the two new readings count: with alpha 1 this is 501, with 0.5 it is 500.5. They
        // are 250 ms apart, so the difference times 4 is the rate per second, 4 or 2.
        const double second = alpha * 501.0 + (1.0 - alpha) * 500.0;
        QVERIFY(near(out.value().value, second));
        QVERIFY(near(out.rate().value, (second - 500.0) * 4.0));
    }

    // A device that reads every 1 to 2 s keeps every tick's value and rate.
    void slowDeviceKeepsEveryTick()
    {
        Transformer transformer(Group);
        Output out(&transformer);
        QRandomGenerator random(3);
        Readings readings;
        qint64 nextReading = 1000;
        int ticks = 0;
        for (qint64 t = 250; t <= 60000; t += 250) {
            if (t == nextReading) {
                readings.append({t, 300.0 + random.bounded(20.0)});
                transformer.input(readings.last());
                nextReading += 1000 * (1 + random.bounded(2));
            }
            if (readings.isEmpty())
                continue;
            transformer.produceNewData(t);
            ++ticks;
            QCOMPARE(out.values.count(), ticks);
            if (readings.size() < 2)
                continue;
            // With the default window of 0 the line runs through the newest two readings.
            const auto expected = plainLine(readings.mid(readings.size() - 2), t);
            QVERIFY(near(out.value().value, expected.first));
            QVERIFY(near(out.rate().value, expected.second * 1000));
        }
    }

    void lineMatchesThePlainFormulaOnShortTimes()
    {
        writeChannel({{MS::SmoothingWindow.name, 5}});
        Transformer transformer(Group);
        Output out(&transformer);
        QRandomGenerator random(11);
        Readings window;
        for (qint64 t = 100; t < 20000; t += 50 + random.bounded(200)) {
            const Measurement m(t, 200 + random.bounded(100.0));
            transformer.input(m);
            window.append(m);
            // Trims the way the transformer is expected to: measured from the newest reading, not
            // from the tick, with a reading exactly 5 s old kept and never fewer than two left.
            while (window.size() > 2 && window.first().time < t - 5000)
                window.removeFirst();
            transformer.produceNewData(t + 125);
            if (window.size() < 2)
                continue;
            const auto expected = plainLine(window, t + 125);
            QVERIFY(near(out.value().value, expected.first, 1e-9));
            QVERIFY(near(out.rate().value, expected.second * 1000, 1e-9));
        }
    }

    void longSessionsKeepTheirPrecision_data()
    {
        QTest::addColumn<int>("windowSeconds");
        QTest::addColumn<int>("interval");
        QTest::newRow("two readings, 250 ms apart") << 0 << 250;
        QTest::newRow("60 s at 20 ms") << 60 << 20;
    }
    void longSessionsKeepTheirPrecision()
    {
        QFETCH(int, windowSeconds);
        QFETCH(int, interval);
        writeChannel({{MS::SmoothingWindow.name, windowSeconds}});
        Transformer transformer(Group);
        Output out(&transformer);
        // This is 144000000 ms. Its square is about 2.07e16, beyond the 9.0e15 up to which a
        // double holds every whole number, so sums over absolute times would lose digits here.
        const qint64 start = qint64(40) * 3600 * 1000; // 40 hours into the session
        // 300 at the start, rising by 0.004 a millisecond, which is the rate of 4 a second checked
        // below.
        auto line = [start](qint64 t) { return 300.0 + 0.004 * double(t - start); };
        qint64 t = start;
        for (; t <= start + 120000; t += interval)
            transformer.input({t, line(t)});
        // The loop leaves t one interval past the last reading, so the tick comes 350 ms or 120 ms
        // after it, inside the one second that keeps a value coming.
        const qint64 tick = t + 100;
        transformer.produceNewData(tick);
        QVERIFY2(near(out.value().value, line(tick), 1e-12),
                 qPrintable(QString::number(out.value().value - line(tick))));
        QVERIFY2(near(out.rate().value, 4.0, 1e-9),
                 qPrintable(QString::number(out.rate().value - 4.0)));
    }

    // Readings that stand still give a rate of exactly 0, whatever the
    // processing did to their last bits, not a few 1e-12 per minute.
    void aLevelInputGivesARateOfZero_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<double>("reading");
        const QVariantMap perMinute{{MS::SmoothingWindow.name, 60}, {MS::RateScale.name, 60}};
        QTest::newRow("as read") << perMinute << 350.3;
        QVariantMap smoothed = perMinute;
        // 0.37 * x + 0.63 * x need not give x back to the last bit, so the averaged values may
        // differ minutely while the reading stands still.
        smoothed.insert(MS::EwmaAlpha.name, 0.37);
        QTest::newRow("smoothed") << smoothed << 401.7;
        QVariantMap calibrated = perMinute;
        calibrated.insert(MS::GrossCalibration.name, true);
        calibrated.insert(MS::MeasuredLower.name, 0);
        calibrated.insert(MS::MeasuredUpper.name, 4096);
        calibrated.insert(MS::MappedLower.name, 32);
        calibrated.insert(MS::MappedUpper.name, 932);
        QTest::newRow("calibrated") << calibrated << 1234.0;
        QTest::newRow("two readings") << QVariantMap{{MS::RateScale.name, 60}} << 0.1;
    }
    void aLevelInputGivesARateOfZero()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(double, reading);
        writeChannel(settings);
        Transformer transformer(Group);
        Output out(&transformer);
        QRandomGenerator random(7);
        const qint64 start = qint64(3) * 3600 * 1000;
        qint64 t = start;
        for (; t < start + 120000; t += 10 + random.bounded(40)) {
            transformer.input({t, reading});
            if (t - start > 1000)
                transformer.produceNewData(t + 125);
        }
        // Without this check the loop below would pass on an empty list.
        QVERIFY(out.rates.count() > 0);
        // QCOMPARE allows doubles a tolerance in proportion to the smaller of the two, which is
        // none at 0.0, so even 1e-15 fails.
        for (const QList<QVariant> &emitted : std::as_const(out.rates))
            QCOMPARE(emitted.at(0).value<Measurement>().value, 0.0);
    }

    void timeAdjusterStartsAndStops()
    {
        TimeAdjuster adjuster;
        QSignalSpy spy(&adjuster, &TimeAdjuster::newData);
        adjuster.input({89000, 380});
        QCOMPARE(spy.count(), 0);
        adjuster.start(90000);
        QVERIFY(adjuster.isRunning());
        QCOMPARE(spy.count(), 1);
        // The remembered reading opens the batch at time 0, though it was read at 89000.
        QCOMPARE(spy.at(0).at(0).value<Measurement>(), Measurement(0, 380));
        adjuster.input({90250, 381});
        QCOMPARE(spy.at(1).at(0).value<Measurement>(), Measurement(250, 381));
        adjuster.stop();
        // Arrives after stop() and is not passed on, yet it is kept as the last reading for the
        // next batch.
        adjuster.input({90500, 382});
        QCOMPARE(spy.count(), 2);

        adjuster.start(95500); // a second batch starts from the last reading
        // 90500 is 5000 ms before 95500, just at the limit where a reading still counts as
        // current.
        QCOMPARE(spy.at(2).at(0).value<Measurement>(), Measurement(0, 382));
    }

    // A batch begins with the channel's last reading only while it is
    // current: none at all, one older than the stale limit, or one a gap
    // followed leave the column empty until the next reading.
    void timeAdjusterStartsOnlyFromACurrentReading_data()
    {
        QTest::addColumn<bool>("read");
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("gapAfter");
        QTest::addColumn<bool>("entered");
        QTest::newRow("no reading ever") << false << qint64(0) << false << false;
        QTest::newRow("recent") << true << qint64(250) << false << true;
        QTest::newRow("at the stale limit") << true << qint64(5000) << false << true;
        QTest::newRow("older") << true << qint64(10000) << false << false;
        QTest::newRow("recent, but a gap followed") << true << qint64(250) << true << false;
    }
    void timeAdjusterStartsOnlyFromACurrentReading()
    {
        QFETCH(bool, read);
        QFETCH(qint64, age);
        QFETCH(bool, gapAfter);
        QFETCH(bool, entered);
        TimeAdjuster adjuster;
        QSignalSpy values(&adjuster, &TimeAdjuster::newData);
        QSignalSpy gaps(&adjuster, &TimeAdjuster::gapBegins);
        const qint64 start = 60000;
        if (read)
            adjuster.input({start - age, 360});
        if (gapAfter)
            adjuster.markGap();
        QCOMPARE(gaps.count(), 0); // nothing to mark before the batch
        adjuster.start(start);
        QCOMPARE(values.count(), entered ? 1 : 0);
        if (entered)
            QCOMPARE(values.first().first().value<Measurement>(), Measurement(0, 360));
        adjuster.input({start + 250, 361});
        QCOMPARE(values.last().first().value<Measurement>(), Measurement(250, 361));
        adjuster.markGap();
        QCOMPARE(gaps.count(), 1);
    }
};

int main(int argc, char **argv)
{
    // Built before the application and, as locals go in reverse order, destroyed after both the
    // test and the application.
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    TransformerTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_transformer.moc"
