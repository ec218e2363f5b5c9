/*
 * Checks the arithmetic behind a graph without painting: ticks, plot edges, the mapping of time
 * and value to points, the sampling of series and the stacking of note boxes. A layout is built
 * from a GraphScale, the font metrics and a size, and expected label sizes come from the same
 * metrics, so they follow the font in use. In two tests a plain slow method gives the expected
 * result: sampleSeries for batchSeries, and placeByRescanning for NoteBoxStack. A scale's duration
 * is in seconds, while batch and sampling times are in milliseconds.
 */
#include "Batch.h"
#include "GraphLayout.h"
#include "NoteBoxStack.h"
#include "TestEnvironment.h"
#include "ValueColumn.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

QStringList labelsOf(const QList<GraphLayout::Tick> &ticks)
{
    QStringList labels;
    for (const GraphLayout::Tick &tick : ticks)
        labels << tick.label;
    return labels;
}

// Durations are in seconds: scaleOf(600, 90, 0, 500, 100) is ten minutes with a tick every 90 s
// and values 0 to 500 in hundreds.
GraphScale scaleOf(int duration, int durationInterval, int valueMin, int valueMax,
                   int valueInterval)
{
    GraphScale scale;
    scale.duration = duration;
    scale.durationInterval = durationInterval;
    scale.valueMin = valueMin;
    scale.valueMax = valueMax;
    scale.valueInterval = valueInterval;
    return scale;
}

// The placement as first described: move up one box height whenever the box
// meets any placed one, and check them all again after every move.
QRect placeByRescanning(const QList<QRect> &placed, QRect box)
{
    for (int i = 0; i < placed.size(); ++i) {
        if (placed.at(i).intersects(box)) {
            // bottom is the last row inside the box, so the moved box touches its old place
            // without overlapping it: 300 to 323 becomes 276 to 299.
            box.moveBottom(box.top() - 1);
            // The loop's own increment makes this 0, so the check starts over from the first box.
            // It ends because each move goes up and the placed boxes are finite.
            i = -1;
        }
    }
    return box;
}

using Series = QList<Measurement>;

// Equal to the last bit, which QPointF's own comparison does not promise.
bool exactlyEqual(const QPolygonF &a, const QPolygonF &b)
{
    // Given both ends of both lists, std::equal is false for different lengths instead of reading
    // past the shorter one.
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const QPointF &p, const QPointF &q) {
                          return p.x() == q.x() && p.y() == q.y();
                      });
}

} // namespace

// The font metrics are built together with the object, so it can be created only after the
// QGuiApplication.
class GraphLayoutTest : public QObject
{
    Q_OBJECT

    QFontMetrics metrics{QFont()};

private Q_SLOTS:
    void ticks_data()
    {
        QTest::addColumn<GraphScale>("scale");
        QTest::addColumn<QStringList>("timeLabels");
        QTest::addColumn<QStringList>("valueLabels");

        QTest::newRow("defaults") << GraphScale()
                                  << QString("0 2 4 6 8 10 12 14 16 18 20").split(' ')
                                  << QString("0 100 200 300 400 500").split(' ');
        // The ticks lie at 0, 90, 180, 270, 360, 450 and 540 s; whole minutes cut 90 s to 1 and
        // 270 s to 4. The next, 630 s, is past the end.
        QTest::newRow("every 90 s truncates minutes")
            << scaleOf(600, 90, 0, 500, 100) << QString("0 1 3 4 6 7 9").split(' ')
            << QString("0 100 200 300 400 500").split(' ');
        // The next time tick would be 360 s of 300, the next value 500 of 450: a tick past the end
        // is left out, not moved to the edge.
        QTest::newRow("interval past the maximum")
            << scaleOf(300, 120, 100, 450, 100) << QString("0 2 4").split(' ')
            << QString("100 200 300 400").split(' ');
        // Reversed limits still count as paintable; counting up from 500 is past 100 at once, so
        // there is no value tick.
        QTest::newRow("minimum above maximum draws no value ticks")
            << scaleOf(120, 60, 500, 100, 100) << QString("0 1 2").split(' ') << QStringList();
        QTest::newRow("negative values") << scaleOf(60, 60, -20, 20, 10)
                                         << QString("0 1").split(' ')
                                         << QString("-20 -10 0 10 20").split(' ');
    }

    void ticks()
    {
        QFETCH(GraphScale, scale);
        QFETCH(QStringList, timeLabels);
        QFETCH(QStringList, valueLabels);

        const GraphLayout layout(scale, metrics, QSize(800, 400));
        QVERIFY(layout.isPaintable());
        QCOMPARE(labelsOf(layout.timeTicks()), timeLabels);
        QCOMPARE(labelsOf(layout.valueTicks()), valueLabels);
    }

    void plotAreaAndTickPositions()
    {
        const QSize size(800, 400);
        const GraphLayout layout(GraphScale(), metrics, size);
        const QFontMetrics &m = metrics;
        const int valueLabelWidth =
            m.boundingRect(QRect(), Qt::AlignRight | Qt::AlignVCenter, "500").width();
        const int timeLabelHeight =
            m.boundingRect(QRect(), Qt::AlignHCenter | Qt::AlignTop, "20").height();
        const int halfTop =
            m.boundingRect(QRect(), Qt::AlignRight | Qt::AlignVCenter, "500").height() / 2;
        const int halfRight =
            m.boundingRect(QRect(), Qt::AlignHCenter | Qt::AlignTop, "20").width() / 2;

        QCOMPARE(layout.left(), valueLabelWidth + 4);
        QCOMPARE(layout.top(), halfTop + 2);
        QCOMPARE(layout.bottom(), size.height() - timeLabelHeight - 10);
        QCOMPARE(layout.right(), size.width() - 6 - halfRight - valueLabelWidth);
        // Whole milliseconds per pixel, rounded down: a plot 700 wide would give 1714.
        QCOMPARE(layout.samplingStep(), qint64(1200 * 1000 / layout.plotWidth()));

        QCOMPARE(layout.timeTicks().first().position, layout.left());
        QCOMPARE(layout.timeTicks().last().position, layout.right());
        QCOMPARE(layout.valueTicks().first().position, layout.bottom());
        QCOMPARE(layout.valueTicks().last().position, layout.top());
        const GraphLayout::Tick &tick = layout.timeTicks().at(5);
        // Tick 5 is at 5 times 120 s. Multiplying before dividing matters in whole numbers, as 600
        // / 1200 alone would be 0.
        QCOMPARE(tick.position, layout.left() + 600 * layout.plotWidth() / 1200);
        QCOMPARE(tick.labelRect.top(), layout.bottom() + 5);
        QVERIFY(qAbs(tick.labelRect.center().x() - tick.position) <= 1);
        const GraphLayout::Tick &value = layout.valueTicks().at(2);
        // left plus width is one past the last column; QRect's right() would be one less.
        QCOMPARE(value.labelRect.left() + value.labelRect.width(), valueLabelWidth - 2);
        QCOMPARE(value.labelRect.top(), value.position - value.labelRect.height() / 2);
    }

    void degenerateSettingsPaintNothing_data()
    {
        QTest::addColumn<GraphScale>("scale");
        QTest::addColumn<QSize>("size");

        const QSize normal(800, 400);
        QTest::newRow("never configured") << scaleOf(0, 0, 0, 0, 0) << normal;
        QTest::newRow("no duration") << scaleOf(0, 120, 0, 500, 100) << normal;
        QTest::newRow("negative duration") << scaleOf(-60, 120, 0, 500, 100) << normal;
        QTest::newRow("no duration interval") << scaleOf(1200, 0, 0, 500, 100) << normal;
        QTest::newRow("negative duration interval") << scaleOf(1200, -5, 0, 500, 100) << normal;
        QTest::newRow("no value interval") << scaleOf(1200, 120, 0, 500, 0) << normal;
        // Equal limits leave a range of 0 to divide by, while reversed ones are allowed, see
        // valueMapping.
        QTest::newRow("empty value range") << scaleOf(1200, 120, 300, 300, 100) << normal;
        QTest::newRow("too narrow for a plot") << GraphScale() << QSize(20, 400);
        // 1000 ms over nearly 4000 pixels is a sampling step of 0, with which sampling would never
        // advance.
        QTest::newRow("less than a millisecond per pixel")
            << scaleOf(1, 1, 0, 500, 100) << QSize(4000, 400);
    }

    void degenerateSettingsPaintNothing()
    {
        QFETCH(GraphScale, scale);
        QFETCH(QSize, size);

        const GraphLayout layout(scale, metrics, size);
        QVERIFY(!layout.isPaintable());
        QVERIFY(layout.timeTicks().isEmpty());
        QVERIFY(layout.valueTicks().isEmpty());
        // Has a value at every time, so an empty result can only come from the layout.
        const auto everywhere = [](qint64) { return QVariant(1.0); };
        QVERIFY(layout.sampleSeries(everywhere, 0, 3600000).isEmpty());
    }

    void valueMapping()
    {
        const GraphLayout layout(scaleOf(600, 60, 100, 500, 100), metrics, QSize(700, 300));
        QCOMPARE(layout.pointAt(0, 100.0), QPointF(layout.left(), layout.bottom()));
        QCOMPARE(layout.pointAt(600000, 500.0), QPointF(layout.right(), layout.top()));
        const QPointF middle = layout.pointAt(300000, 300.0);
        QCOMPARE(middle.x(), layout.left() + layout.plotWidth() / 2.0);
        QCOMPARE(middle.y(), layout.bottom() - layout.plotHeight() / 2.0);

        // Reversed limits turn the axis over: the first limit, 500, is still at the bottom and 100
        // at the top.
        const GraphLayout upsideDown(scaleOf(600, 60, 500, 100, 100), metrics, QSize(700, 300));
        QVERIFY(upsideDown.isPaintable());
        QCOMPARE(upsideDown.pointAt(0, 500.0).y(), double(upsideDown.bottom()));
        QCOMPARE(upsideDown.pointAt(0, 100.0).y(), double(upsideDown.top()));
    }

    void recordingMarker_data()
    {
        QTest::addColumn<qint64>("time");
        QTest::addColumn<double>("fraction");

        QTest::newRow("batch start") << qint64(0) << 0.0;
        QTest::newRow("half way") << qint64(600000) << 0.5;
        QTest::newRow("a quarter") << qint64(300000) << 0.25;
    }

    // Marker times are in milliseconds on the default graph of 1200 s, so 300000 is a quarter; the
    // position is cut to a whole pixel.
    void recordingMarker()
    {
        QFETCH(qint64, time);
        QFETCH(double, fraction);
        const GraphLayout layout(GraphScale(), metrics, QSize(800, 400));
        QCOMPARE(layout.markerX(time), int(layout.left() + fraction * layout.plotWidth()));
    }

    void samplingFollowsThePlotWidth_data()
    {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("until");
        QTest::addColumn<qint64>("firstTime");
        QTest::addColumn<qint64>("lastTime");

        // A 120 s graph; the series has a value everywhere.
        QTest::newRow("batch shorter than the graph") << qint64(0) << qint64(60000) << qint64(0)
                                                      << qint64(60000);
        // The limit applies to whole seconds, so times up to 120999 still count as 120 s. With a
        // step of 120 the last sample is 1008 times 120, or 120960.
        QTest::newRow("batch longer than the graph")
            << qint64(0) << qint64(600000) << qint64(0) << qint64(120999);
        QTest::newRow("starting at a translation")
            << qint64(30000) << qint64(90000) << qint64(30000) << qint64(90000);
    }

    void samplingFollowsThePlotWidth()
    {
        QFETCH(qint64, from);
        QFETCH(qint64, until);
        QFETCH(qint64, firstTime);
        QFETCH(qint64, lastTime);

        // Width chosen so the sampling step divides the spans evenly.
        const GraphLayout probe(scaleOf(120, 30, 0, 100, 50), metrics, QSize(800, 300));
        // The margins do not depend on the width, so a change of the width changes the plot by the
        // same amount. A probe plot of 730 gives -270 here and a width of 1070, whose plot is
        // 1000.
        const int extra = probe.plotWidth() - 1000;
        const GraphLayout layout(scaleOf(120, 30, 0, 100, 50), metrics,
                                 QSize(800 - extra, 300));
        QCOMPARE(layout.plotWidth(), 1000);
        QCOMPARE(layout.samplingStep(), qint64(120));

        QList<qint64> sampled;
        // Notes each time it is asked for, so the test sees which samples were taken; with a value
        // everywhere each gives one point.
        const auto everywhere = [&](qint64 t) {
            sampled << t;
            return QVariant(50.0);
        };
        const QPolygonF points = layout.sampleSeries(everywhere, from, until);
        QCOMPARE(points.size(), sampled.size());
        QCOMPARE(sampled.first(), firstTime);
        // The last sample taken is the last one whose whole second is within
        // the duration.
        QVERIFY(sampled.last() <= lastTime);
        // One more step would have passed the end, so sampling did not stop early.
        QVERIFY(sampled.last() + layout.samplingStep() > qMin(lastTime, until));
        // About one point per pixel across the visible span.
        QVERIFY(points.size() <= layout.plotWidth() + 10);
        QCOMPARE(points.first().x(), layout.pointAt(firstTime, 50.0).x());
    }

    void gapsAreBridged()
    {
        const GraphLayout layout(scaleOf(60, 10, 0, 100, 50), metrics, QSize(700, 300));
        const qint64 step = layout.samplingStep();
        // No value for a stretch in the middle: the line joins both sides.
        const auto withGap = [&](qint64 t) {
            return (t > 20000 && t < 40000) ? QVariant() : QVariant(double(t / 1000));
        };
        const QPolygonF points = layout.sampleSeries(withGap, 0, 60000);
        int bridged = 0;
        for (int i = 1; i < points.size(); ++i) {
            // Neighbouring points are step * plotWidth / 60000 apart, at most one pixel. One and a
            // half times that tells them from the jump over 20 s, which must occur exactly once.
            if (points.at(i).x() - points.at(i - 1).x() > 1.5 * step * layout.plotWidth() / 60000.0)
                ++bridged;
        }
        QCOMPARE(bridged, 1);
        const auto nothing = [](qint64) { return QVariant(); };
        QVERIFY(layout.sampleSeries(nothing, 0, 60000).isEmpty());
    }

    void batchSeriesStartsAtTheTranslation_data()
    {
        QTest::addColumn<qint64>("translation");
        QTest::addColumn<qint64>("firstTime"); // batch time of the first point

        // The column holds readings from 0 to 300 s, one a second.
        QTest::newRow("not shifted") << qint64(0) << qint64(0);
        QTest::newRow("shifted later") << qint64(45000) << qint64(45000);
        QTest::newRow("shifted earlier: sampled from 0") << qint64(-45000) << qint64(0);
    }

    void batchSeriesStartsAtTheTranslation()
    {
        QFETCH(qint64, translation);
        QFETCH(qint64, firstTime);

        ValueColumn column(QStringLiteral("Bean"));
        for (qint64 t = 0; t <= 300000; t += 1000)
            column.input(Measurement(t, 100.0 + t / 1000.0));
        Batch batch;
        batch.addColumn(&column);
        batch.translate(translation);

        const GraphLayout layout(scaleOf(600, 60, 0, 500, 100), metrics, QSize(700, 300));
        const QPolygonF points = layout.batchSeries(batch, 0);
        QVERIFY(!points.isEmpty());
        // A translation of 45 s puts the reading of column time 0 at batch time 45000, so the
        // first value is 100; with -45 s batch time 0 shows the reading of column time 45000,
        // which is 145.
        const double value = batch.valueAt(firstTime, 0).toDouble();
        QCOMPARE(points.first(), layout.pointAt(firstTime, value));
        // Sampled every step up to the batch's end in batch time.
        const qint64 end = batch.maxTime();
        // The whole-number division drops the last incomplete step: with a step of 923, an end of
        // 300000 gives 325 steps and 299975.
        const qint64 lastTime =
            firstTime + (end - firstTime) / layout.samplingStep() * layout.samplingStep();
        QCOMPARE(points.last(), layout.pointAt(lastTime, batch.valueAt(lastTime, 0).toDouble()));
        // Out-of-range columns give nothing.
        QVERIFY(layout.batchSeries(batch, 1).isEmpty());
    }

    // A batch's series drawn in one walk over its readings gives the very
    // points of asking the batch for its value at every sampled time.
    void batchSeriesEqualsSamplingEachTime_data()
    {
        QTest::addColumn<Series>("series");
        QTest::addColumn<qint64>("translation");
        QTest::addColumn<qint64>("batchEnd"); // column time the batch lasts to, at least
        // Readings every 250 ms are closer than the sampling step, which is above 625 ms for 1200
        // s on fewer than 1920 pixels, so some are passed over between samples.
        const Series dense = [] {
            Series readings;
            for (qint64 t = 0; t <= 900000; t += 250)
                readings.append({t, 150.0 + t / 3000.0 + 20.0 * std::sin(t / 9000.0)});
            return readings;
        }();
        const Series sparse{{0, 100}, {7000, 150}, {61001, 320}, {62000, 300}, {400000, 420}};
        const Series withGap{{0, 100}, {1000, 110}, {2000, 120}, {300000, 400}, {301000, 390}};
        // No reading exists for the first 125 s, and the first two are 1 ms apart, far closer than
        // a step.
        const Series lateStart{{125000, 200}, {125001, 201}, {250000, 350}};

        QTest::newRow("dense") << dense << qint64(0) << qint64(0);
        QTest::newRow("dense, longer than the graph") << dense << qint64(0) << qint64(1500000);
        QTest::newRow("dense, shifted later") << dense << qint64(45000) << qint64(0);
        QTest::newRow("dense, shifted earlier") << dense << qint64(-45123) << qint64(0);
        QTest::newRow("sparse") << sparse << qint64(0) << qint64(0);
        QTest::newRow("gap, shifted later") << withGap << qint64(3333) << qint64(0);
        QTest::newRow("starting late") << lateStart << qint64(0) << qint64(0);
        QTest::newRow("starting late, batch going on after the last reading")
            << lateStart << qint64(-1000) << qint64(500000);
        QTest::newRow("single reading") << Series{{60000, 250}} << qint64(0) << qint64(120000);
        QTest::newRow("single reading at the start") << Series{{0, 250}} << qint64(7) << qint64(0);
        QTest::newRow("no readings") << Series() << qint64(0) << qint64(120000);
    }
    void batchSeriesEqualsSamplingEachTime()
    {
        QFETCH(Series, series);
        QFETCH(qint64, translation);
        QFETCH(qint64, batchEnd);
        ValueColumn column(QStringLiteral("Bean"));
        for (const Measurement &m : series)
            column.input(m);
        // A second column only to make the batch last longer than the first.
        ValueColumn longer(QStringLiteral("Air"));
        longer.input({batchEnd, 0});
        Batch batch;
        batch.addColumn(&column);
        batch.addColumn(&longer);
        batch.translate(translation);

        const GraphLayout layout(scaleOf(1200, 120, 0, 500, 100), metrics, QSize(1920, 600));
        // The same start as batchSeries has to choose: the translation, but not before 0.
        const qint64 from = qMax<qint64>(translation, 0);
        const auto eachTime = [&](qint64 t) { return batch.valueAt(t, 0); };
        const QPolygonF expected = layout.sampleSeries(eachTime, from, batch.maxTime());
        const QPolygonF points = layout.batchSeries(batch, 0);
        QCOMPARE(points.size(), expected.size());
        QVERIFY(exactlyEqual(points, expected));
    }

    void noteBoxStandsOnThePlotBottom()
    {
        const GraphLayout layout(GraphScale(), metrics, QSize(800, 400));
        // The text gets 5 pixels on each side, so 30 by 14 becomes 40 by 24, and the box is
        // centred on the x given: 200.7 - 20 is cut to 180.
        const QRect box = layout.noteBox(200.7, QSize(30, 14));
        QCOMPARE(box.size(), QSize(40, 24));
        QCOMPARE(box.bottom(), layout.bottom() - 1);
        QCOMPARE(box.left(), int(200.7 - 20));
        // Never left of the plot.
        QCOMPARE(layout.noteBox(layout.left() + 3.0, QSize(30, 14)).left(), layout.left());
    }

    void stackedNoteBoxes()
    {
        NoteBoxStack stack;
        const QRect first = stack.place(QRect(100, 300, 40, 24));
        QCOMPARE(first, QRect(100, 300, 40, 24));
        // Nearly the same time: directly above the first.
        const QRect second = stack.place(QRect(104, 300, 40, 24));
        QCOMPARE(second, QRect(104, 276, 40, 24));
        QCOMPARE(second.bottom(), first.top() - 1);
        // Overlapping both: above the second.
        const QRect third = stack.place(QRect(110, 300, 40, 24));
        // Moves twice by its own height of 24, from 300 over 276 to 252, as it meets first and
        // second in turn.
        QCOMPARE(third, QRect(110, 252, 40, 24));
        // Beside the first, below the others: stays down.
        QCOMPARE(stack.place(QRect(141, 300, 40, 24)).top(), 300);
        // The box at 141 misses the first, whose last column is 139; it shares columns with the
        // second and third, but these end at rows 299 and 275.
        QCOMPARE(stack.placed().size(), 4);
    }

    void stackingMatchesMovingOneStepAtATime()
    {
        QRandomGenerator random(20240611);
        for (int round = 0; round < 20; ++round) {
            NoteBoxStack stack;
            QList<QRect> expected;
            for (int i = 0; i < 60; ++i) {
                // bounded() leaves out its upper end, so widths are 10 to 79 and heights 12 to 39.
                // Unequal heights leave gaps in the stack, where a later box has to land just as
                // it does step by step.
                const QRect box(random.bounded(0, 400), 300 - random.bounded(0, 30),
                                random.bounded(10, 80), random.bounded(12, 40));
                const QRect slow = placeByRescanning(expected, box);
                expected << slow;
                // Compared after each box, so both sides hold the same boxes when the next one
                // comes.
                QCOMPARE(stack.place(box), slow);
            }
        }
    }
};

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QGuiApplication app(argc, argv);
    GraphLayoutTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_graphlayout.moc"
