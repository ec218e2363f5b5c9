/*
 * Checks how an UpdateThrottle created on a window spaces out that window's repaints, counted by a
 * PaintCounter that is attached only after the window is exposed. One test asks for updates faster
 * than the period and expects them merged into one paint; the other asks more slowly and expects a
 * paint for each request.
 */
#include "PaintCounter.h"
#include "TestEnvironment.h"
#include "UpdateThrottle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QtTest>

class UpdateThrottleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void heldRepaintsComeTogetherAfterThePeriod();
    void slowUpdatesAreNotDelayed();
};

void UpdateThrottleTest::heldRepaintsComeTogetherAfterThePeriod()
{
    QWidget window;
    new UpdateThrottle(&window, 200);
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    PaintCounter paints(&window);
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    window.update();
    QTRY_COMPARE(paints.count, 1);
    // Changes in later passes of the event loop, well within the period.
    for (int pass = 0; pass < 5; ++pass) {
        // The rectangles start at x = 0, 10, 20, 30 and 40, so separate areas are waiting for the
        // second paint.
        window.update(QRect(pass * 10, 0, 10, 10));
        QCoreApplication::processEvents();
    }
    QCOMPARE(paints.count, 1);
    QTRY_COMPARE(paints.count, 2);
    QVERIFY(sinceFirst.elapsed() >= 200);
    QTest::qWait(300);
    QCOMPARE(paints.count, 2); // one repaint showed them all
}

void UpdateThrottleTest::slowUpdatesAreNotDelayed()
{
    QWidget window;
    new UpdateThrottle(&window, 50);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    PaintCounter paints(&window);
    for (int change = 1; change <= 3; ++change) {
        // 80 ms is longer than the 50 ms period, so a single pass of the event loop must be enough
        // to paint.
        QTest::qWait(80);
        window.update();
        QCoreApplication::processEvents();
        QCOMPARE(paints.count, change);
    }
}

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    UpdateThrottleTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_updatethrottle.moc"
