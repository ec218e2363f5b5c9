// Every window and dialog opens at a size where its title, fields, tabs and
// columns show whole at the default font, on a desktop-sized screen.
#include "Application.h"
#include "ClippedContents.h"
#include "CredentialStore.h"
#include "GraphWidget.h"
#include "InMemoryCredentialStore.h"
#include "OffscreenScreen.h"
#include "OperatorsConfigWindow.h"
#include "ProgramWindows.h"
#include "QuirelWindow.h"
#include "RoastingWindow.h"
#include "ScalingLabel.h"
#include "TestEnvironment.h"
#include "TestMachine.h"
#include "TestSession.h"
#include "TimerDisplay.h"

#include <QLabel>
#include <QScreen>
#include <QtTest>

#include <memory>

namespace {

// A restored window opens as it was closed, moved onto the screen, or also
// made to fit it.
enum Restored { AsClosed, Moved, Fitted };

} // namespace

class OpeningSizesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProgramWindows> m_windows;

    QWidget *show(QWidget *window)
    {
        m_windows->keep(window);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            qWarning() << "not exposed:" << window;
        return window;
    }

private Q_SLOTS:
    void init()
    {
        TestEnvironment::clearSettings();
        m_windows = std::make_unique<ProgramWindows>();
        QVERIFY(m_windows->isValid());
    }

    void cleanup() { m_windows.reset(); }

    void everythingShowsWhole_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString &kind : ProgramWindows::names())
            QTest::newRow(qPrintable(kind)) << kind;
    }
    void everythingShowsWhole()
    {
        QFETCH(QString, kind);
        QWidget *window = show(m_windows->open(kind));
        QStringList clipped = ClippedContents::of(window);
        // The batch table keeps its share beside the graphs and scrolls
        // sideways; its column titles are checked whole all the same.
        clipped.removeAll(QStringLiteral("QTableView batchTable: scrolls sideways"));
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
        const QRect screen = window->screen()->availableGeometry();
        QVERIFY2(screen.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("%1 x %2").arg(window->width()).arg(window->height())));
    }

    void contentsLargerThanTheScreenOpenWithinIt()
    {
        auto *window = new QuirelWindow(QStringLiteral("TestWindow"));
        auto *contents = new QLabel;
        // The minimum of 1000 x 700 fits the 1920 x 1080 screen, while the long text and title ask
        // for far more width. The window therefore has to cut the wish down without going below
        // the minimum.
        contents->setMinimumSize(1000, 700);
        contents->setText(QString(400, QLatin1Char('m')));
        window->setCentralWidget(contents);
        window->setWindowTitle(QString(300, QLatin1Char('W')));
        show(window);
        const QRect screen = window->screen()->availableGeometry();
        QVERIFY2(screen.contains(window->frameGeometry()), qPrintable(QDebug::toString(window->frameGeometry())));
        // Equality, not just a limit: the window should use the full width when its contents ask
        // for more.
        QCOMPARE(window->frameGeometry().width(), screen.width());
        QVERIFY(window->width() >= 1000 && window->height() >= 700);
    }

    void timerIsReadableWithoutChannels()
    {
        // No devices are added, so the window has no channels and the timer's label has to fill
        // the space by itself.
        TestMachine bare(QStringLiteral("Bare roaster"));
        TestSession bareSession(bare.key());
        QWidget *window = show(new RoastingWindow(bareSession.shared()));
        auto *timer = window->findChild<TimerDisplay *>();
        QVERIFY(timer);
        const QList<ScalingLabel *> labels = timer->findChildren<ScalingLabel *>();
        // The check below looks at the first label only, which is enough as long as there is just
        // one.
        QCOMPARE(labels.size(), 1);
        const QFont drawn = labels.first()->drawingFont();
        // Read from across the roaster: well above the default font.
        QVERIFY2(drawn.pointSizeF() >= QApplication::font().pointSizeF() * 2,
                 qPrintable(QStringLiteral("%1 pt").arg(drawn.pointSizeF())));
        // Closed here, while the local session and machine still exist; cleanup() would run after
        // they are gone.
        window->close();
    }

    // The table opens wide enough for its columns; the graphs still get
    // about the room they ask for (the splitter's rounding aside), not what
    // is left.
    void graphsOpenAsWideAsTheyAsk()
    {
        QWidget *window = show(new RoastingWindow(m_windows->session().shared()));
        const QList<GraphWidget *> graphs = window->findChildren<GraphWidget *>();
        QVERIFY(!graphs.isEmpty());
        for (const GraphWidget *graph : graphs) {
            QVERIFY(graph->sizeHint().width() > graph->minimumWidth());
            QVERIFY2(graph->width() >= graph->sizeHint().width() * 95 / 100,
                     qPrintable(QStringLiteral("%1 px of %2").arg(graph->width()).arg(graph->sizeHint().width())));
        }
        window->close();
    }

    void restoredGeometryWinsWithinTheScreen_data()
    {
        QTest::addColumn<QRect>("closedAt");
        QTest::addColumn<int>("restored");
        QTest::newRow("smaller than its contents") << QRect(200, 150, 240, 180) << int(AsClosed);
        // The right edge would lie at 1700 + 640 = 2340 and the bottom at 900 + 480 = 1380, both
        // beyond 1920 x 1080. The size itself fits, so only the position may change.
        QTest::newRow("beyond the screen's edge") << QRect(1700, 900, 640, 480) << int(Moved);
        QTest::newRow("larger than the screen") << QRect(100, 80, 2600, 1500) << int(Fitted);
    }
    void restoredGeometryWinsWithinTheScreen()
    {
        QFETCH(QRect, closedAt);
        QFETCH(int, restored);
        auto *first = show(new OperatorsConfigWindow);
        // Set after showing, so that it replaces the opening size and is the geometry the window
        // is closed with.
        first->setGeometry(closedAt);
        first->close();
        // Destroys the first window before the second opens, so the geometry can reach the second
        // only through what was stored.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QWidget *next = show(new OperatorsConfigWindow);
        const QRect screen = next->screen()->availableGeometry();
        QVERIFY2(screen.contains(next->frameGeometry()), qPrintable(QDebug::toString(next->frameGeometry())));
        // Staying on the screen holds for the three cases; what else must survive differs. As
        // closed keeps position and size, moved keeps the size, and fitted fills the screen with
        // its frame included.
        if (restored == AsClosed)
            QCOMPARE(next->geometry(), closedAt);
        else if (restored == Moved)
            QCOMPARE(next->size(), closedAt.size());
        else
            QCOMPARE(next->frameGeometry().size(), screen.size());
    }
};

int main(int argc, char **argv)
{
    // A desktop-sized screen rather than the offscreen platform's 800 x 600.
    OffscreenScreen screen(1920, 1080);
    if (!screen.isValid())
        return 1;
    TestEnvironment environment;
    CredentialStore::install(std::make_shared<InMemoryCredentialStore>());
    Application app(argc, argv);
    OpeningSizesTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_openingsizes.moc"
