/*
 * Exercises the column classes that hold one series of a batch: the plain base, a column of
 * measurements and a column of notes. Rows of the data tables go through fill() or input() into a
 * column built for that one test, and its queries are then compared with the expected results. The
 * order of signals is read from a recorder attached to the column, their arguments from spies.
 * valueAt() is checked against the tables first and then serves as the measure for the forward
 * reader and the search for rising crossings, so a change to its rules shows up in those tests
 * too.
 */
#include "BatchColumn.h"
#include "NoteColumn.h"
#include "SignalRecorder.h"
#include "ValueColumn.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include <limits>

using Series = QList<Measurement>;
using Notes = QList<Note>;

namespace {

// Not a reading: where a test series holds it, the column is given a gap.
const Measurement GapMark(std::numeric_limits<qint64>::min(), 0.0);

// Plays a series into the column in list order, so the place of a mark in the list matters: {0,
// 100}, GapMark, {250, 200} becomes input(), markGap(), input().
void fill(ValueColumn &column, const Series &series)
{
    for (const Measurement &m : series) {
        // Only the time is compared and the value of a mark is ignored. A test reading must
        // therefore not use the smallest qint64 as its time.
        if (m.time == GapMark.time)
            column.markGap();
        else
            column.input(m);
    }
}

// The crossing as defined: step 1 ms at a time over the interpolated series.
qint64 crossingByStepping(const ValueColumn &column, double x, qint64 from)
{
    double previous = column.valueAt(from).toDouble();
    // The time is advanced before the value is read, so from itself is never an answer, only the
    // point the first step is compared with. A from at or after maxTime() skips the loop.
    for (qint64 t = from; t < column.maxTime();) {
        ++t;
        const double current = column.valueAt(t).toDouble();
        // Strictly below before and at or above now: on a ramp from 0 to 100 over 1000 ms, x = 50
        // sees 49.9 at 499 and 50 at 500, and the answer is 500.
        if (previous < x && x <= current)
            return t;
        previous = current;
    }
    // No crossing gives maxTime(), which is also the answer for a crossing right at the last
    // reading. The result alone does not tell the two apart.
    return column.maxTime();
}

} // namespace

// Qt Test runs the private slots as tests and calls a function ending in _data first to supply the
// rows of its namesake. No slot keeps a column for another, so their order is free.
class BatchColumnsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void baseColumnDefaults()
    {
        BatchColumn column("Bean");
        QSignalSpy maxTime(&column, &BatchColumn::maxTimeChanged);
        QCOMPARE(column.name(), QStringLiteral("Bean"));
        QCOMPARE(column.columnIndex(), -1);
        QCOMPARE(column.color(), QColor("black"));
        QVERIFY(!column.valueAt(0).isValid());
        QCOMPARE(column.maxTime(), 0);
        QVERIFY(column.notes().isEmpty());
        QCOMPARE(column.type(), SeriesType::Untyped);
        QVERIFY(!column.parent());
        // Clearing the base column reports nothing. ValueColumn differs: its clear() emits
        // maxTimeChanged even when it is already empty.
        column.clear();
        QCOMPARE(maxTime.count(), 0);
    }

    void settersSignalOnlyOnChange()
    {
        BatchColumn column("Bean");
        SignalRecorder recorder;
        recorder.watch(&column);
        // These three calls pass the values the column already has: the name from the constructor,
        // and black and -1 as defaults. The recorder must stay empty, as the later comparison
        // lists everything it has seen.
        column.setName("Bean");
        column.setColor(QColor("black"));
        column.setColumnIndex(-1);
        QCOMPARE(recorder.names(), QStringList());

        QSignalSpy name(&column, &BatchColumn::nameChanged);
        QSignalSpy color(&column, &BatchColumn::colorChanged);
        QSignalSpy index(&column, &BatchColumn::columnIndexChanged);
        column.setName("Air");
        column.setColor(Qt::red);
        column.setColumnIndex(2);
        QCOMPARE(recorder.names(),
                 QStringList({"nameChanged", "colorChanged", "columnIndexChanged"}));
        QCOMPARE(name.at(0).at(0).toString(), QStringLiteral("Air"));
        QCOMPARE(color.at(0).at(0).value<QColor>(), QColor(Qt::red));
        QCOMPARE(index.at(0).at(0).toInt(), 2);
        // Reads through the meta-object instead of the getters, so a property that is no longer
        // declared or is wired to another getter fails here.
        QCOMPARE(column.property("name").toString(), QStringLiteral("Air"));
        QCOMPARE(column.property("columnIndex").toInt(), 2);
    }

    void valueInputSignalsInOrder()
    {
        ValueColumn column("Bean");
        // The index is set before the recorder is attached, otherwise columnIndexChanged would
        // head the list of names compared below.
        column.setColumnIndex(3);
        SignalRecorder recorder;
        recorder.watch(&column);
        QSignalSpy maxTime(&column, &BatchColumn::maxTimeChanged);
        QSignalSpy newTime(&column, &BatchColumn::newTimeWithIndex);
        QSignalSpy received(&column, &ValueColumn::measurementReceived);
        // The time rises from 0 to 1500, so maxTimeChanged is due as well. It comes before
        // newTimeWithIndex and measurementReceived, so a receiver of either already finds the new
        // maxTime().
        column.input({1500, 212.5});
        QCOMPARE(recorder.names(),
                 QStringList({"maxTimeChanged", "newTimeWithIndex", "measurementReceived"}));
        QCOMPARE(maxTime.at(0).at(0).toLongLong(), 1500);
        QCOMPARE(newTime.at(0).at(0).toLongLong(), 1500);
        // The second argument is the column's own index, which lets one receiver serve several
        // columns.
        QCOMPARE(newTime.at(0).at(1).toInt(), 3);
        QCOMPARE(received.at(0).at(0).value<Measurement>(), Measurement(1500, 212.5));
        QCOMPARE(column.maxTime(), 1500);
        QCOMPARE(column.property("maxTime").toLongLong(), 1500);
    }

    void valueColumnTypeAndClear()
    {
        ValueColumn column("Bean");
        QCOMPARE(column.type(), SeriesType::Temperature);
        SignalRecorder recorder;
        recorder.watch(&column);
        // Changing the type of a value column is silent: no signal is recorded, unlike for name,
        // color and index.
        column.setType(SeriesType::Control);
        QCOMPARE(column.type(), SeriesType::Control);
        QCOMPARE(recorder.names(), QStringList());

        QSignalSpy maxTime(&column, &BatchColumn::maxTimeChanged);
        column.clear(); // already empty: still reported
        column.input({1000, 1});
        column.clear();
        // Three reports: 0 from clearing the empty column, 1000 from the reading, and 0 again from
        // the second clear, which is entry 2.
        QCOMPARE(maxTime.count(), 3);
        QCOMPARE(maxTime.at(0).at(0).toLongLong(), 0);
        QCOMPARE(maxTime.at(2).at(0).toLongLong(), 0);
        QCOMPARE(column.maxTime(), 0);
        QVERIFY(!column.valueAt(1000).isValid());
        QVERIFY(column.notes().isEmpty());
    }

    void valueAt_data()
    {
        QTest::addColumn<Series>("series");
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QVariant>("expected");
        // Rises by 0.1 per ms, so 250 ms gives 100 + 25 = 125. Outside the two readings, even by 1
        // ms, there is no value: the series is not extended.
        const Series two{{0, 100}, {1000, 200}};
        QTest::newRow("empty") << Series() << qint64(0) << QVariant();
        QTest::newRow("before first") << Series{{500, 100}} << qint64(499) << QVariant();
        QTest::newRow("exact first") << two << qint64(0) << QVariant(100.0);
        QTest::newRow("exact last") << two << qint64(1000) << QVariant(200.0);
        QTest::newRow("halfway") << two << qint64(500) << QVariant(150.0);
        QTest::newRow("a quarter") << two << qint64(250) << QVariant(125.0);
        QTest::newRow("after last") << two << qint64(1001) << QVariant();
        // Two readings at 1000 make a jump. Asking for exactly 1000 gives the earlier entry, 10,
        // while later times start from the later entry.
        QTest::newRow("same time twice, exact gives the first")
            << Series{{0, 0}, {1000, 10}, {1000, 20}, {2000, 40}} << qint64(1000) << QVariant(10.0);
        // From (1000, 20) to (2000, 40) the middle is 30. Starting from the first entry at 1000
        // would give 25.
        QTest::newRow("same time twice, after interpolates from the last")
            << Series{{0, 0}, {1000, 10}, {1000, 20}, {2000, 40}} << qint64(1500) << QVariant(30.0);
        // 500 of 2000 ms have passed on a fall of 100, so 300 - 25 = 275.
        QTest::newRow("falling") << Series{{1000, 300}, {3000, 200}} << qint64(1500)
                                 << QVariant(275.0);
        // A gap the series was given: nothing is made up there, and the
        // readings on either side stay as they are.
        const Series silent{{0, 300}, {1000, 310}, GapMark, {17000, 340}, {18000, 350}};
        QTest::newRow("inside a gap") << silent << qint64(9000) << QVariant();
        QTest::newRow("just after a gap begins") << silent << qint64(1001) << QVariant();
        QTest::newRow("just before a gap ends") << silent << qint64(16999) << QVariant();
        QTest::newRow("the reading before a gap") << silent << qint64(1000) << QVariant(310.0);
        QTest::newRow("the reading after a gap") << silent << qint64(17000) << QVariant(340.0);
        // The two readings after the gap join up as usual: halfway between 340 and 350 is 345.
        QTest::newRow("after a gap, interpolated") << silent << qint64(17500) << QVariant(345.0);
        // Only 250 ms lie between these readings, yet the mark alone keeps them apart. Without it
        // the value at 125 would be 150.
        QTest::newRow("a gap between readings close together")
            << Series{{0, 100}, GapMark, {250, 200}} << qint64(125) << QVariant();
        // How far apart readings are makes no gap: a sparse log joins up.
        QTest::newRow("readings 5 s apart interpolate")
            << Series{{0, 100}, {5000, 200}} << qint64(2500) << QVariant(150.0);
        // A third of the way from 100 to 400 gives 200, although 30 s pass without a reading.
        QTest::newRow("readings 30 s apart interpolate")
            << Series{{0, 100}, {30000, 400}} << qint64(10000) << QVariant(200.0);
        QTest::newRow("a gap marked before any reading is none")
            << Series{GapMark, {0, 100}, {1000, 200}} << qint64(500) << QVariant(150.0);
        // The time asked for lies after the gap, between the second and third reading. The
        // repeated mark must not part that pair as well.
        QTest::newRow("a gap marked twice is one")
            << Series{{0, 100}, GapMark, GapMark, {1000, 200}, {2000, 300}} << qint64(1500)
            << QVariant(250.0);
        // A mark takes effect only with the reading that follows it. Until then the pair before it
        // stays joined.
        QTest::newRow("a gap marked after the last reading leaves the readings joined")
            << Series{{0, 100}, {1000, 200}, GapMark} << qint64(500) << QVariant(150.0);
    }
    void valueAt()
    {
        QFETCH(Series, series);
        QFETCH(qint64, time);
        QFETCH(QVariant, expected);
        ValueColumn column("Bean");
        fill(column, series);
        const QVariant value = column.valueAt(time);
        // Validity is compared first, since an invalid QVariant converts to 0.0 and would pass for
        // a real reading of zero.
        QCOMPARE(value.isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(value.toDouble(), expected.toDouble());
    }

    void gapsBetweenTimes_data()
    {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<bool>("gap");
        // Readings at 0, 1, 17 and 18 s, and again at 30 s: gaps from 1 to
        // 17 s and from 18 to 30 s.
        QTest::newRow("before the first gap") << qint64(0) << qint64(1000) << false;
        // The interval reaches 1 ms past the reading at 1000, and that is enough to count as
        // touching the gap.
        QTest::newRow("into the first gap") << qint64(500) << qint64(1001) << true;
        QTest::newRow("across the first gap") << qint64(0) << qint64(17500) << true;
        // Neither end is a reading and both lie within the gap, so the search cannot rely on
        // finding a reading between from and to.
        QTest::newRow("inside the first gap") << qint64(2000) << qint64(3000) << true;
        // The last millisecond before the reading at 17000 still belongs to the gap.
        QTest::newRow("out of the first gap") << qint64(16999) << qint64(17000) << true;
        QTest::newRow("from the reading after the gap") << qint64(17000) << qint64(18000) << false;
        QTest::newRow("to the reading before the gap") << qint64(0) << qint64(1000) << false;
        QTest::newRow("into the second gap") << qint64(17500) << qint64(18001) << true;
        // The test also marks a gap after the reading at 30000. No reading closes it, so the time
        // after it is not reported as a gap.
        QTest::newRow("after the last reading") << qint64(30000) << qint64(90000) << false;
    }
    void gapsBetweenTimes()
    {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(bool, gap);
        // The same readings without marks, used for the refill below. The 16 s and 12 s between
        // them must not make a gap on their own.
        const Series readings{{0, 300}, {1000, 310}, {17000, 340}, {18000, 350}, {30000, 360}};
        ValueColumn column("Bean");
        fill(column, Series{{0, 300}, {1000, 310}, GapMark, {17000, 340}, {18000, 350}, GapMark,
                            {30000, 360}, GapMark});
        QCOMPARE(column.hasGapBetween(from, to), gap);
        // These are positions in the list of readings, and marks take up none: 17000 is entry 2
        // and 30000 is entry 4. The mark at the end adds no entry 5.
        QCOMPARE(column.readingsAfterGaps(), (QList<qsizetype>{2, 4}));
        // From here on the expected answer is false for every row, whatever its gap column says,
        // because the marked series is gone.
        column.clear();
        QVERIFY(!column.hasGapBetween(from, to));
        // The marks went with the readings, also one no reading followed yet.
        fill(column, readings);
        QVERIFY(!column.hasGapBetween(from, to));
        QVERIFY(column.readingsAfterGaps().isEmpty());
    }

    // Where a note stands on a series: its value, or where it has none the
    // nearest reading before (after, when it comes before the first one).
    void standingValueAt_data()
    {
        QTest::addColumn<Series>("series");
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QVariant>("expected");
        const Series silent{{0, 300}, {1000, 310}, GapMark, {17000, 340}, {18000, 350}};
        QTest::newRow("no readings") << Series() << qint64(0) << QVariant();
        QTest::newRow("at a reading") << silent << qint64(17000) << QVariant(340.0);
        QTest::newRow("interpolated") << silent << qint64(500) << QVariant(305.0);
        // Takes the reading before the gap, 310, where valueAt() has no value.
        QTest::newRow("in a gap") << silent << qint64(9000) << QVariant(310.0);
        // The earlier reading wins although the next one is only 1 ms away: what counts is the
        // order in time, not the distance.
        QTest::newRow("just before a gap ends") << silent << qint64(16999) << QVariant(310.0);
        QTest::newRow("after the last reading") << silent << qint64(90000) << QVariant(350.0);
        QTest::newRow("before the first reading") << Series{{2000, 200}, {3000, 210}} << qint64(0)
                                                  << QVariant(200.0);
    }
    void standingValueAt()
    {
        QFETCH(Series, series);
        QFETCH(qint64, time);
        QFETCH(QVariant, expected);
        ValueColumn column("Bean");
        fill(column, series);
        const std::optional<double> value = column.standingValueAt(time);
        QCOMPARE(value.has_value(), expected.isValid());
        if (value)
            QCOMPARE(*value, expected.toDouble());
    }

    // Reading forward at increasing times gives valueAt() bit for bit, from
    // before the first reading to after the last, whatever the stride.
    void forwardReaderMatchesValueAt_data()
    {
        QTest::addColumn<Series>("series");
        QTest::addColumn<qint64>("stride");
        // 241 readings, 250 ms apart. Dividing by 700 gives values that mostly have no exact
        // binary form, so a different order of arithmetic would show in the last bits.
        const Series dense = [] {
            Series readings;
            for (qint64 t = 0; t <= 60000; t += 250)
                readings.append({t, 100.0 + t / 700.0});
            return readings;
        }();
        const Series farApart{{0, 100}, {250, 101}, {500, 103}, {20000, 180}, {20250, 181}};
        // The same readings as farApart with one mark added, so the two rows differ only in how
        // the time from 500 to 20000 is treated.
        const Series withGap{{0, 100}, {250, 101}, {500, 103}, GapMark, {20000, 180}, {20250, 181}};
        const Series closeGap{{0, 100}, {250, 101}, GapMark, {500, 103}, {750, 104}};
        const Series repeated{{0, 0}, {1000, 10}, {1000, 20}, {1000, 30}, {2000, 40}};
        const Series lateStart{{5000, 300}, {5003, 290}, {9000, 200}};
        // A stride of 1 visits every millisecond, 7 and 250 move through the readings at different
        // offsets, and 4999 jumps over about 20 readings of the dense series in one step.
        for (const qint64 stride : {qint64(1), qint64(7), qint64(250), qint64(4999)}) {
            // The stride becomes part of the row name, so the 8 series times 4 strides give 32
            // names that can be told apart.
            const QByteArray every = " every " + QByteArray::number(stride) + " ms";
            QTest::newRow("empty" + every) << Series() << stride;
            QTest::newRow("single reading" + every) << Series{{3000, 250}} << stride;
            QTest::newRow("dense" + every) << dense << stride;
            QTest::newRow("far apart" + every) << farApart << stride;
            QTest::newRow("gap" + every) << withGap << stride;
            QTest::newRow("short gap" + every) << closeGap << stride;
            QTest::newRow("same time repeated" + every) << repeated << stride;
            QTest::newRow("starting late, falling" + every) << lateStart << stride;
        }
    }
    void forwardReaderMatchesValueAt()
    {
        QFETCH(Series, series);
        QFETCH(qint64, stride);
        ValueColumn column("Bean");
        fill(column, series);
        // Built after the column is filled, and the same reader is used for the whole loop, so
        // whatever position it keeps is carried from one time to the next.
        ValueColumn::ForwardReader reader(column);
        // With a stride of 250 the times run -503, -253, -3, 247 and so on: they start before time
        // 0 and go on to as much as two strides past the last reading. An empty column has
        // maxTime() 0 and is still asked several times.
        for (qint64 t = -2 * stride - 3; t <= column.maxTime() + 2 * stride; t += stride) {
            const std::optional<double> fast = reader.valueAt(t);
            const QVariant expected = column.valueAt(t);
            QCOMPARE(fast.has_value(), expected.isValid());
            // Compared with == because QCOMPARE allows doubles a small difference. The time is
            // given as the message, since the row name does not tell which step failed.
            if (fast)
                QVERIFY2(*fast == expected.toDouble(), qPrintable(QString::number(t)));
        }
    }

    void findRisingCrossing_data()
    {
        QTest::addColumn<Series>("series");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("expected");
        const Series ramp{{0, 0}, {1000, 100}};
        // An empty column has maxTime() 0, and that is what a search without a crossing returns.
        QTest::newRow("empty") << Series() << 10.0 << qint64(0) << qint64(0);
        QTest::newRow("from at the end") << ramp << 50.0 << qint64(1000) << qint64(1000);
        // The answer can lie before from: asked from 5000, the search still returns the end of the
        // series, 1000.
        QTest::newRow("from after the end") << ramp << 50.0 << qint64(5000) << qint64(1000);
        QTest::newRow("interpolated, inclusive") << ramp << 50.0 << qint64(0) << qint64(500);
        // The ramp reaches 50.05 at 500.5 ms. The first whole millisecond at or above it is 501,
        // so the result is rounded up.
        QTest::newRow("interpolated, between milliseconds") << ramp << 50.05 << qint64(0)
                                                            << qint64(501);
        QTest::newRow("at a reading, inclusive")
            << Series{{0, 0}, {3000, 300}} << 300.0 << qint64(0) << qint64(3000);
        QTest::newRow("a step between two readings")
            << Series{{0, 10}, {1000, 10}, {1001, 300}} << 200.0 << qint64(0) << qint64(1001);
        QTest::newRow("never crossing") << ramp << 100.5 << qint64(0) << qint64(1000);
        // The fall through 300 at 500 ms does not count. From 2000 the series rises by 0.2 per ms
        // and reaches 300 after another 500 ms.
        QTest::newRow("starts above, only a later rise counts")
            << Series{{0, 400}, {1000, 200}, {2000, 200}, {3000, 400}} << 300.0 << qint64(0)
            << qint64(2500);
        // The value is never below 300 within the search, so there is no rise to it and the end is
        // returned.
        QTest::newRow("starts exactly at the threshold")
            << Series{{0, 300}, {1000, 300}} << 300.0 << qint64(0) << qint64(1000);
        // The ramp passes 20 at 200 ms, before the search starts. At 600 it is already above, so
        // no crossing follows.
        QTest::newRow("after from only") << ramp << 20.0 << qint64(600) << qint64(1000);
        QTest::newRow("a falling stretch crosses only at its start")
            << Series{{0, 0}, {1000, 100}, {2000, 50}} << 100.0 << qint64(0) << qint64(1000);
        // The step from zero to 50 at 1000 stays below the threshold. The rise of 0.1 per ms then
        // reaches 100 at 1500.
        QTest::newRow("before the first reading counts as zero")
            << Series{{1000, 50}, {2000, 150}} << 100.0 << qint64(0) << qint64(1500);
        // At 999 there is no value, which counts as 0, and at 1000 it is 300: the first reading
        // itself is the crossing.
        QTest::newRow("a reading rising straight from no value")
            << Series{{1000, 300}, {2000, 300}} << 200.0 << qint64(0) << qint64(1000);
        // The zero before the first reading is already above -10, so the start does not count. The
        // rise from -20 to -5 is 0.015 per ms and reaches -10 after 666.7 ms, hence 1667.
        QTest::newRow("negative threshold never crosses from zero")
            << Series{{1000, -20}, {2000, -5}} << -10.0 << qint64(0) << qint64(1667);
    }
    void findRisingCrossing()
    {
        QFETCH(Series, series);
        QFETCH(double, threshold);
        QFETCH(qint64, from);
        QFETCH(qint64, expected);
        ValueColumn column("Bean");
        fill(column, series);
        // Both the search and the stepping helper are held against the table, which backs the
        // helper before it judges the random series below.
        QCOMPARE(column.findRisingCrossing(threshold, from), expected);
        QCOMPARE(crossingByStepping(column, threshold, from), expected);
    }

    // Random series with flat, falling, repeated and near-threshold stretches
    // must give exactly the answer of 1 ms stepping.
    void findRisingCrossingMatchesSteppingOnRandomSeries()
    {
        // The fixed seed gives the same series on each run, so a failure can be repeated.
        QRandomGenerator random(20240611);
        for (int round = 0; round < 300; ++round) {
            ValueColumn column("Bean");
            qint64 time = random.bounded(-500, 1500);
            double value = random.bounded(400.0);
            const int readings = random.bounded(1, 12);
            for (int i = 0; i < readings; ++i) {
                column.input({time, value});
                // One time in four the next reading gets the same time, otherwise it is 1 to 899
                // ms later. Time never runs backwards in these series.
                time += random.bounded(4) == 0 ? 0 : random.bounded(1, 900);
                switch (random.bounded(4)) {
                case 0: break; // flat
                // Rises this small put the threshold within rounding error of several readings,
                // where a computed crossing is most easily off by 1 ms.
                case 1: value += random.bounded(1e-9); break; // nearly flat
                default: value += random.bounded(200.0) - 100.0; break;
                }
            }
            for (int probe = 0; probe < 10; ++probe) {
                // time has usually moved on past the last reading, so from may also lie after the
                // end. It is at least -500, which keeps the upper bound above -600 as bounded()
                // needs.
                const qint64 from = random.bounded(-600, int(time) + 100);
                double x = random.bounded(400.0) - 50.0;
                // The first probe of a round takes the value of a reading, so that the inclusive
                // end of the comparison is met exactly.
                if (probe == 0)
                    x = column.samples().at(random.bounded(readings)).value; // exactly a reading
                QCOMPARE(column.findRisingCrossing(x, from), crossingByStepping(column, x, from));
            }
        }
    }

    void noteInputSignalsInOrder()
    {
        NoteColumn column("Note");
        column.setColumnIndex(4);
        SignalRecorder recorder;
        recorder.watch(&column);
        QSignalSpy notes(&column, &BatchColumn::notesChanged);
        QSignalSpy newTime(&column, &BatchColumn::newTimeWithIndex);
        QSignalSpy received(&column, &NoteColumn::noteReceived);
        column.input({2000, "Charge"});
        // The same order as for a measurement, with notesChanged put in after maxTimeChanged.
        QCOMPARE(recorder.names(), QStringList({"maxTimeChanged", "notesChanged",
                                                "newTimeWithIndex", "noteReceived"}));
        // notesChanged carries the whole list, noteReceived only the note just entered.
        QCOMPARE(notes.at(0).at(0).value<Notes>(), Notes({{2000, "Charge"}}));
        QCOMPARE(newTime.at(0).at(1).toInt(), 4);
        QCOMPARE(received.at(0).at(0).value<Note>(), Note(2000, "Charge"));
        QCOMPARE(column.type(), SeriesType::Annotation);
        QCOMPARE(column.property("notes").value<Notes>(), Notes({{2000, "Charge"}}));
    }

    void noteAtTheLastTimeReplacesIt_data()
    {
        QTest::addColumn<Notes>("input");
        QTest::addColumn<Notes>("kept");
        QTest::newRow("same time as the last")
            << Notes{{1000, "A"}, {2000, "B"}, {2000, "C"}} << Notes{{1000, "A"}, {2000, "C"}};
        // Only the last note's time is compared. The new note at 1000 is appended behind the one
        // at 2000, so the list keeps the order of input and need not be sorted by time.
        QTest::newRow("same time as an earlier note")
            << Notes{{1000, "A"}, {2000, "B"}, {1000, "C"}}
            << Notes{{1000, "A"}, {2000, "B"}, {1000, "C"}};
        // Time 0 equals the maxTime() of an empty column. The note must still be added, as there
        // is no last note to replace.
        QTest::newRow("first note") << Notes{{0, "A"}} << Notes{{0, "A"}};
    }
    void noteAtTheLastTimeReplacesIt()
    {
        QFETCH(Notes, input);
        QFETCH(Notes, kept);
        NoteColumn column("Note");
        QSignalSpy received(&column, &NoteColumn::noteReceived);
        for (const Note &n : input)
            column.input(n);
        QCOMPARE(column.notes(), kept);
        // The signal reports the note also when it replaced another one.
        QCOMPARE(received.last().at(0).value<Note>(), input.last());
        // maxTime() follows the last note, not the greatest time: after 1000, 2000, 1000 it is
        // 1000.
        QCOMPARE(column.maxTime(), input.last().time);
    }

    void noteClearSignalsMaxTimeThenNotes()
    {
        NoteColumn column("Note");
        column.input({1000, "A"});
        SignalRecorder recorder;
        // Attached after the input, so only the signals of clear() are recorded.
        recorder.watch(&column);
        QSignalSpy notes(&column, &BatchColumn::notesChanged);
        column.clear();
        QCOMPARE(recorder.names(), QStringList({"maxTimeChanged", "notesChanged"}));
        QVERIFY(notes.at(0).at(0).value<Notes>().isEmpty());
        QCOMPARE(column.maxTime(), 0);
    }

    void noteValueAt_data()
    {
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("exact") << qint64(1500) << QVariant(QStringLiteral("First crack"));
        // Notes are not carried forward or joined: 1200 lies between two notes and has no value.
        QTest::newRow("between") << qint64(1200) << QVariant();
        QTest::newRow("after last") << qint64(9000) << QVariant();
        QTest::newRow("before first") << qint64(0) << QVariant();
    }
    void noteValueAt()
    {
        QFETCH(qint64, time);
        QFETCH(QVariant, expected);
        NoteColumn column("Note");
        column.input({1000, "Charge"});
        column.input({1500, "First crack"});
        // Comparing the QVariants as they are covers both cases, the text and the invalid value.
        QCOMPARE(column.valueAt(time), expected);
    }

    void findNoteTime_data()
    {
        QTest::addColumn<Notes>("notes");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected");
        const Notes notes{{1000, "Drop"}, {5000, "Drop"}, {6000, "End"}};
        QTest::newRow("empty") << Notes() << qint64(0) << "Drop" << qint64(-1);
        QTest::newRow("first match") << notes << qint64(0) << "Drop" << qint64(1000);
        QTest::newRow("from inclusive") << notes << qint64(5000) << "Drop" << qint64(5000);
        // Both matching notes lie before 5001. The one at 6000 is late enough but has another
        // text, so the answer is -1.
        QTest::newRow("all before from") << notes << qint64(5001) << "Drop" << qint64(-1);
        QTest::newRow("case differs") << notes << qint64(0) << "drop" << qint64(-1);
    }
    void findNoteTime()
    {
        QFETCH(Notes, notes);
        QFETCH(qint64, from);
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        NoteColumn column("Note");
        for (const Note &n : notes)
            column.input(n);
        QCOMPARE(column.findNoteTime(from, text), expected);
    }
};

// Runs the tests with a QCoreApplication, which is enough as no window is made. The moc include
// after it is needed because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(BatchColumnsTest)
#include "tst_batchcolumns.moc"
