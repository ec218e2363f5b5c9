/*
 * Compares a linear calibrator, a piecewise linear interpolator and a cubic spline with values
 * worked out by hand and, for the spline, with a second solver written here. QtTest pairs the
 * slots by name: a slot ending in _data fills a table, and its partner runs once for each row. The
 * calibrator and the interpolator are driven through input() and watched both in the returned
 * Measurement and in the newData signal, while the spline is built once from its points and then
 * only read. Where a warning is expected, it is announced before the call that logs it, because
 * QtTest matches messages as they arrive.
 */
#include "CubicSpline.h"
#include "LinearCalibrator.h"
#include "LinearSplineInterpolator.h"
#include "TestEnvironment.h"

#include <QPointF>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>

namespace {
// The tolerance is relative to b once b exceeds 1 in size and absolute below that: with the
// default, b = 500 allows 5e-7 and b = 0 allows 1e-9. Pass the expected value as b. A NaN on
// either side gives false.
bool near(double a, double b, double tolerance = 1e-9)
{
    return std::abs(a - b) <= tolerance * std::max(1.0, std::abs(b));
}

// An independent natural spline: second derivatives M from the full system,
// solved by Gaussian elimination with partial pivoting.
class ReferenceSpline
{
public:
    // Needs at least two points with strictly ascending x. Nothing here sorts or checks them, and
    // equal neighbours would make h() zero, which is a divisor below.
    explicit ReferenceSpline(const QList<QPointF> &points) : p(points)
    {
        const int n = int(p.size());
        QList<QList<double>> a(n, QList<double>(n + 1, 0.0));
        // The first and last rows state M = 0, the natural end condition. With two points the loop
        // below adds no row, so both M are 0 and the curve is a straight line.
        a[0][0] = 1.0;
        a[n - 1][n - 1] = 1.0;
        for (int i = 1; i < n - 1; ++i) {
            const double h0 = h(i - 1), h1 = h(i);
            a[i][i - 1] = h0;
            a[i][i] = 2.0 * (h0 + h1);
            a[i][i + 1] = h1;
            // Six times the change of slope at point i. For (0,0), (1,1), (2,0) this is 6 * (-1 -
            // 1) = -12 against a diagonal of 4, so M[1] = -3.
            a[i][n] = 6.0 * ((p[i + 1].y() - p[i].y()) / h1 - (p[i].y() - p[i - 1].y()) / h0);
        }
        // Each column is cleared above and below its pivot, which leaves a diagonal matrix and
        // needs no back substitution.
        for (int col = 0; col < n; ++col) {
            int pivot = col;
            for (int r = col + 1; r < n; ++r)
                if (std::abs(a[r][col]) > std::abs(a[pivot][col]))
                    pivot = r;
            // The right-hand side sits in column n of the same row, so it moves along with the
            // swap.
            std::swap(a[col], a[pivot]);
            for (int r = 0; r < n; ++r) {
                if (r == col)
                    continue;
                // The factor is taken before the inner loop, whose first step overwrites
                // a[r][col].
                const double f = a[r][col] / a[col][col];
                for (int c = col; c <= n; ++c)
                    a[r][c] -= f * a[col][c];
            }
        }
        for (int i = 0; i < n; ++i)
            m.append(a[i][n] / a[i][i]);
    }

    // Outside the points the curve goes on as a straight line with the slope it has at that end;
    // between them the cubic of the enclosing segment applies.
    double operator()(double x) const
    {
        const int n = int(p.size());
        if (x < p.first().x()) {
            // Slope of the first cubic at its left end. For (0,0), (1,1), (2,0) it is 1 - (0 - 3)
            // / 6 = 1.5.
            const double slope = (p[1].y() - p[0].y()) / h(0) - h(0) * (2 * m[0] + m[1]) / 6;
            return p[0].y() + slope * (x - p[0].x());
        }
        if (x > p.last().x()) {
            const double hl = h(n - 2);
            const double slope = (p[n - 1].y() - p[n - 2].y()) / hl + hl * (m[n - 2] + 2 * m[n - 1]) / 6;
            return p[n - 1].y() + slope * (x - p[n - 1].x());
        }
        int i = 0;
        // The bound n - 2 keeps i + 1 a valid index, so the last point is computed from the last
        // segment. An inner point belongs to the segment on its left.
        while (i < n - 2 && x > p[i + 1].x())
            ++i;
        const double hi = h(i), x0 = p[i].x(), x1 = p[i + 1].x();
        // At x0 the second and fourth terms vanish, and the m[i] parts of the other two cancel,
        // leaving p[i].y(); x1 works the same way. The curve therefore passes through the points
        // whatever M is.
        return m[i] * std::pow(x1 - x, 3) / (6 * hi) + m[i + 1] * std::pow(x - x0, 3) / (6 * hi)
               + (p[i].y() / hi - m[i] * hi / 6) * (x1 - x)
               + (p[i + 1].y() / hi - m[i + 1] * hi / 6) * (x - x0);
    }

private:
    double h(int i) const { return p[i + 1].x() - p[i].x(); }
    QList<QPointF> p;
    QList<double> m;
};

CubicSpline splineThrough(const QList<QPointF> &points)
{
    QList<double> inputs, outputs;
    for (const QPointF &point : points) {
        inputs.append(point.x());
        outputs.append(point.y());
    }
    return CubicSpline(inputs, outputs);
}
} // namespace

class CalibrationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linearCalibrator_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        // The calibrator maps 0..100 onto 32..212, a slope of 1.8, so 50 gives 32 + 90 = 122. An
        // open range follows the line beyond its ends (150 gives 302), while a closed one stops at
        // 32 and 212.
        QTest::newRow("inside") << false << 50.0 << 122.0;
        QTest::newRow("above, open") << false << 150.0 << 302.0;
        QTest::newRow("below, open") << false << -10.0 << 14.0;
        QTest::newRow("above, closed") << true << 150.0 << 212.0;
        QTest::newRow("below, closed") << true << -10.0 << 32.0;
        QTest::newRow("lower end") << true << 0.0 << 32.0;
    }
    void linearCalibrator()
    {
        QFETCH(bool, closed);
        QFETCH(double, value);
        QFETCH(double, expected);
        LinearCalibrator calibrator;
        calibrator.setMeasuredLower(0);
        calibrator.setMeasuredUpper(100);
        calibrator.setMappedLower(32);
        calibrator.setMappedUpper(212);
        calibrator.setClosedRange(closed);
        // The result has to arrive both ways, returned and emitted, once and with the same
        // content. The spy must exist before input() is called, or it would miss the signal.
        QSignalSpy spy(&calibrator, &LinearCalibrator::newData);
        const Measurement result = calibrator.input(Measurement(1234, value));
        QCOMPARE(result.time, qint64(1234));
        QCOMPARE(result.value, expected);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<Measurement>(), result);
    }

    void calibratorStartsEmptyAndExposesItsProperties()
    {
        LinearCalibrator calibrator;
        QCOMPARE(calibrator.property("measuredUpper").toDouble(), 0.0);
        QCOMPARE(calibrator.property("closedRange").toBool(), false);
        // setProperty() with an undeclared name would merely add a dynamic property, so the getter
        // on the next line shows that the name reaches the real member.
        calibrator.setProperty("mappedUpper", 5.0);
        QCOMPARE(calibrator.mappedUpper(), 5.0);
    }

    // A raw reading passed on would be taken for a calibrated one.
    void equalMeasuredPointsGiveNoValueWithOneLogLine()
    {
        LinearCalibrator calibrator;
        calibrator.setMeasuredLower(10);
        calibrator.setMeasuredUpper(10);
        calibrator.setMappedLower(0);
        calibrator.setMappedUpper(100);
        calibrator.setClosedRange(true);
        QVERIFY(!calibrator.hasSpan());
        // One matching warning is swallowed here, and the next statement turns each further one
        // into a failure. Together they demand exactly one log line for the three inputs that
        // follow.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("measured points are equal"));
        QTest::failOnWarning(QRegularExpression(".*"));
        // The inputs lie above, below and exactly on the single measured point. None may be
        // clamped to a mapped end, although the range is closed.
        QVERIFY(qIsNaN(calibrator.input(Measurement(1, 500)).value));
        QVERIFY(qIsNaN(calibrator.input(Measurement(2, -3)).value));
        QVERIFY(qIsNaN(calibrator.input(Measurement(3, 10)).value));
        // A span makes the same object usable again: 15 is halfway between 10 and 20 and so maps
        // to 50, halfway between 0 and 100.
        calibrator.setMeasuredUpper(20);
        QVERIFY(calibrator.hasSpan());
        QCOMPARE(calibrator.input(Measurement(4, 15)).value, 50.0);
    }

    void interpolator_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        // The points (0,0), (100,200) and (200,300) give slopes 2 and 1. The outer segments extend
        // past the ends: 250 gives 300 + 50 = 350, and -50 gives -100.
        QTest::newRow("first segment") << 50.0 << 100.0;
        QTest::newRow("second segment") << 150.0 << 250.0;
        QTest::newRow("above the last point") << 250.0 << 350.0;
        QTest::newRow("below the first point") << -50.0 << -100.0;
        QTest::newRow("at an inner point") << 100.0 << 200.0;
        QTest::newRow("at the last point") << 200.0 << 300.0;
    }
    void interpolator()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        LinearSplineInterpolator interpolator;
        // Added out of order and with 100 twice. Four calls leave three distinct points and hence
        // two segments.
        interpolator.addPoint(200, 300);
        interpolator.addPoint(0, 0);
        interpolator.addPoint(100, 999);
        interpolator.addPoint(100, 200); // replaces the mapped value
        interpolator.makeCalibrators();
        QCOMPARE(interpolator.segmentCount(), 2);
        QSignalSpy spy(&interpolator, &LinearSplineInterpolator::newData);
        QCOMPARE(interpolator.input(Measurement(7, value)), Measurement(7, expected));
        // The reading 100 ends one segment and starts the next, yet just one signal may come out.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<Measurement>(), Measurement(7, expected));
    }

    void interpolatorWithoutSegmentsPassesReadings_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("made");
        QTest::newRow("no points, not made") << 0 << false;
        QTest::newRow("no points") << 0 << true;
        QTest::newRow("one point") << 1 << true;
        QTest::newRow("two points, not made") << 2 << false;
    }
    void interpolatorWithoutSegmentsPassesReadings()
    {
        QFETCH(int, points);
        QFETCH(bool, made);
        LinearSplineInterpolator interpolator;
        // The points are (0,5) and (10,25). If segments were used without makeCalibrators(), 42
        // would come out as 2 * 42 + 5 = 89 instead of unchanged.
        for (int i = 0; i < points; ++i)
            interpolator.addPoint(i * 10, i * 20 + 5);
        if (made) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("fewer than two distinct points"));
            interpolator.makeCalibrators();
        }
        QSignalSpy spy(&interpolator, &LinearSplineInterpolator::newData);
        QCOMPARE(interpolator.input(Measurement(3, 42)), Measurement(3, 42));
        // An unmapped reading is returned to the caller but not emitted.
        QCOMPARE(spy.count(), 0);
    }

    void rebuildingSegmentsFollowsNewPoints()
    {
        LinearSplineInterpolator interpolator;
        interpolator.addPoint(0, 0);
        interpolator.addPoint(10, 10);
        interpolator.makeCalibrators();
        interpolator.addPoint(20, 40);
        interpolator.makeCalibrators();
        QCOMPARE(interpolator.segmentCount(), 2);
        // 15 falls into the new segment from (10,10) to (20,40), which gives 10 + 5 * 3 = 25. The
        // first segment alone, extended, would have given 15.
        QCOMPARE(interpolator.input(Measurement(0, 15)).value, 25.0);
        QSignalSpy spy(&interpolator, &LinearSplineInterpolator::newData);
        interpolator.input(Measurement(0, 5));
        QCOMPARE(spy.count(), 1); // the replaced segments no longer forward
    }

    void splineThroughThreePointsHasKnownCoefficients()
    {
        const CubicSpline spline = splineThrough({{0, 0}, {1, 1}, {2, 0}});
        // Coefficients of y + b*u + c*u^2 + d*u^3, with u the distance from point k. The first
        // segment is 1.5u - 0.5u^3, the second 1 - 1.5u^2 + 0.5u^3. The last entry holds the end
        // slope -1.5 with no curvature.
        const QList<double> b{1.5, 0.0, -1.5}, c{0.0, -1.5, 0.0}, d{-0.5, 0.5, 0.0};
        for (int k = 0; k < 3; ++k) {
            QVERIFY(near(spline.linearCoefficients().at(k), b.at(k)));
            QVERIFY(near(spline.quadraticCoefficients().at(k), c.at(k)));
            QVERIFY(near(spline.cubicCoefficients().at(k), d.at(k)));
        }
        QCOMPARE(spline.value(0), 0.0);
        QCOMPARE(spline.value(1), 1.0);
        QVERIFY(near(spline.value(2), 0.0));
        // The points mirror each other about x = 1, so the curve must too. A u above 1 compares
        // the two straight extensions: u = 5 gives -6 at both -4 and 6.
        for (double u : {0.1, 0.5, 0.9, 1.0, 2.0, 5.0})
            QVERIFY(near(spline.value(1 - u), spline.value(1 + u)));
        // Straight beyond both ends, with the end slopes.
        QVERIFY(near(spline.value(-1), -1.5));
        QVERIFY(near(spline.value(-2), -3.0));
        QVERIFY(near(spline.value(3), -1.5));
        QVERIFY(near(spline.value(4), -3.0));
        QCOMPARE(spline.map(Measurement(99, 1)), Measurement(99, 1.0));
    }

    void splineThroughCollinearPointsIsTheLine()
    {
        const CubicSpline spline = splineThrough({{0, 32}, {50, 122}, {100, 212}});
        for (double x : {-100.0, -1.0, 0.0, 25.0, 50.0, 75.0, 100.0, 150.0, 1000.0})
            QVERIFY2(near(spline.value(x), 32 + 1.8 * x), qPrintable(QString::number(x)));
    }

    void splineMatchesAnIndependentComputation_data()
    {
        QTest::addColumn<QList<QPointF>>("points");
        // The fixed seed produces the same sets in each run, so a failing row can be repeated.
        QRandomGenerator random(8);
        for (int set = 0; set < 5; ++set) {
            QList<QPointF> points;
            double x = random.bounded(100.0);
            // Between 3 and 8 points, as bounded(6) yields 0 to 5.
            const int n = 3 + int(random.bounded(6));
            for (int i = 0; i < n; ++i) {
                points.append({x, random.bounded(500.0)});
                // A step of at least 1 keeps x strictly ascending, which ReferenceSpline relies
                // on.
                x += 1.0 + random.bounded(150.0);
            }
            QTest::addRow("set %d, %d points", set, n) << points;
        }
        QTest::newRow("two points") << QList<QPointF>{{10, 20}, {30, 60}};
    }
    void splineMatchesAnIndependentComputation()
    {
        QFETCH(QList<QPointF>, points);
        const CubicSpline spline = splineThrough(points);
        const ReferenceSpline reference(points);
        // The 201 samples start 50 before the first point and end 50 after the last, so both
        // extensions are compared as well. The tolerance is wider than the default because two
        // solvers round differently.
        const double from = points.first().x() - 50, to = points.last().x() + 50;
        for (int i = 0; i <= 200; ++i) {
            const double x = from + (to - from) * i / 200.0;
            QVERIFY2(near(spline.value(x), reference(x), 1e-7),
                     qPrintable(QStringLiteral("x %1: %2 vs %3").arg(x).arg(spline.value(x)).arg(reference(x))));
        }
        for (const QPointF &point : points)
            QVERIFY(near(spline.value(point.x()), point.y()));
    }

    void splineWithoutTwoDistinctInputsPassesReadings_data()
    {
        QTest::addColumn<QList<double>>("inputs");
        QTest::newRow("none") << QList<double>{};
        QTest::newRow("one") << QList<double>{5};
        QTest::newRow("one repeated") << QList<double>{5, 5, 5};
    }
    void splineWithoutTwoDistinctInputsPassesReadings()
    {
        QFETCH(QList<double>, inputs);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("fewer than two distinct inputs"));
        QTest::failOnWarning(QRegularExpression(".*"));
        const CubicSpline spline(inputs, QList<double>(inputs.size(), 7.0));
        QVERIFY(!spline.isValid());
        QCOMPARE(spline.map(Measurement(4, 123.5)), Measurement(4, 123.5));
        // Without a valid curve value() returns its argument, not the constant output 7.
        QCOMPARE(spline.value(-8), -8.0);
    }

    void splineSortsUnorderedPointsAndKeepsTheLaterRepeat()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not strictly ascending"));
        // Input 2 occurs with outputs 5 and 0; the later pair wins, leaving (0,0), (1,1), (2,0)
        // after sorting.
        const CubicSpline spline({2, 0, 1, 2}, {5, 0, 1, 0});
        QCOMPARE(spline.inputs(), QList<double>({0, 1, 2}));
        QCOMPARE(spline.outputs(), QList<double>({0, 1, 0}));
        QVERIFY(near(spline.value(0.5), splineThrough({{0, 0}, {1, 1}, {2, 0}}).value(0.5)));
    }
};

int main(int argc, char **argv)
{
    // Constructed before the application object and therefore destroyed after it.
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    CalibrationTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_calibration.moc"
