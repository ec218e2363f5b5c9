/*
 * Drives the program's windows through a quit, first answering the question with Cancel and then
 * with Discard, and compares the windows, the batch and the loop's exit code after each. A data
 * row pairs a way of quitting with a batch state and the words expected in the question. roast()
 * brings the program to that state, quitFrom() prepares the window to quit from and returns the
 * quitting step, and runInEventLoop() runs it. Windows and roaster are held by QPointer, which
 * turns null on deletion, so runDeferredDeletes() has to come before those pointers are checked.
 */
#include "Application.h"
#include "Batch.h"
#include "DialogDriver.h"
#include "LaunchWindow.h"
#include "MessageBoxAnswer.h"
#include "MultiBatchModel.h"
#include "NewBatchWindow.h"
#include "RoastedItemsWindow.h"
#include "Roaster.h"
#include "RoastingWindow.h"
#include "TestEnvironment.h"
#include "TestMachine.h"

#include <QAction>
#include <QBuffer>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

// Every way the program ends while a batch is kept nowhere, run inside the
// application's event loop as the program runs (the loop's end stops the
// storage thread, so nothing here needs a database).
namespace {

// Recorded means that a record window is open for the batch but has not been saved, so it still
// counts as a batch that can be lost.
enum class BatchState { None, BeingRoasted, Ended, Recorded, SavedToFile };
// The Quit key is the shortcut of these actions (none on the offscreen platform).
enum class QuitBy { LaunchQuit, RoastingQuit, RecordQuit, OfficeQuit, ReportQuit, LastWindowClosed };

// The loop's code when it still ran after the step.
constexpr int StillRunning = 7;
// Has to differ from StillRunning and from 0, the code of a quit that went through.
constexpr int Stuck = 9;

void runDeferredDeletes()
{
    // Objects given to deleteLater() would otherwise stay alive while no event loop is running.
    // The null receiver stands for all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QList<QWidget *> openWindows()
{
    QList<QWidget *> open;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // The top-level widgets also include hidden ones, such as menus that are not popped up,
        // which would spoil the counts.
        if (widget->isVisible())
            open.append(widget);
    }
    return open;
}

QAction *quitAction(QWidget *window)
{
    for (QAction *action : window->findChildren<QAction *>()) {
        // The text is compared with its mnemonic marker, so changing the entry's access key breaks
        // this lookup.
        if (action->text() == QLatin1String("&Quit"))
            return action;
    }
    return nullptr;
}

// Both texts must match whole, marker included: "&Batch" has one, "Reports" has none.
QAction *menuEntry(QMainWindow *window, const QString &menu, const QString &entry)
{
    for (QAction *bar : window->menuBar()->actions()) {
        if (bar->text() != menu)
            continue;
        for (QAction *action : bar->menu()->actions()) {
            if (action->text() == entry)
                return action;
        }
    }
    return nullptr;
}

// Runs the step inside the application's event loop; the loop's exit code:
// 0 when the step ended the program, StillRunning when it did not.
int runInEventLoop(const std::function<void()> &step)
{
    // A zero timer fires only once exec() is running, which puts the step inside the loop. Both
    // timers are local, so neither can fire into a later run.
    QTimer start;
    start.setSingleShot(true);
    QObject::connect(&start, &QTimer::timeout, [&step] {
        step();
        // A quit that went through has closed every window.
        if (!openWindows().isEmpty())
            QCoreApplication::exit(StillRunning);
    });
    QTimer bound; // the loop never outlives a broken test
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(Stuck); });
    start.start(0);
    bound.start(60000);
    return QCoreApplication::exec();
}

} // namespace

// Needed to use the enums as test data columns. The macro has to stand at global scope, outside
// the namespace above.
Q_DECLARE_METATYPE(BatchState)
Q_DECLARE_METATYPE(QuitBy)

class ProgramEndTest : public QObject
{
    Q_OBJECT

private:
    QPointer<LaunchWindow> m_launch;
    QPointer<RoastingWindow> m_roasting;
    QPointer<Roaster> m_roaster;

    // The launch window and a roasting window over the machine's session,
    // with its batch in the given state.
    void roast(BatchState state)
    {
        TestMachine machine(QStringLiteral("Roaster A"));
        m_launch = new LaunchWindow;
        m_launch->show();
        m_launch->findChild<QPushButton *>(QStringLiteral("roastCoffee"))->click();
        m_roasting = DialogDriver::shown<RoastingWindow>();
        QVERIFY(m_roasting);
        m_roaster = m_roasting->roaster();
        // The record window is opened before the batch starts, so the quit is expected to ask
        // about the unsaved record window rather than about an unrecorded batch.
        if (state == BatchState::Recorded) {
            menuEntry(m_roasting, QStringLiteral("&Batch"), QStringLiteral("&New Batch"))->trigger();
            auto *record = DialogDriver::shown<NewBatchWindow>();
            QVERIFY(record);
            record->findChild<QPushButton *>(QStringLiteral("noProfile"))->click();
        }
        if (state != BatchState::None)
            m_roaster->startBatch();
        // Recorded and SavedToFile batches are ended ones too; only BeingRoasted leaves the batch
        // running.
        if (state != BatchState::None && state != BatchState::BeingRoasted)
            m_roaster->endBatch();
        if (state == BatchState::SavedToFile) {
            QBuffer file;
            file.open(QIODevice::WriteOnly);
            // An empty string means that saving reported no error.
            QCOMPARE(m_roaster->saveLiveBatch(&file), QString());
            m_roaster->markLiveBatchKept();
        }
    }

    QByteArray liveDocument() const
    {
        // The batch as XML, to compare before and after a cancelled quit. It is read in the row
        // without a batch too, so the model's list must not be empty even then.
        return m_roaster ? m_roaster->model()->batches().first()->toXml() : QByteArray();
    }

    // Opens the window the quit comes from; returns the step that quits.
    std::function<void()> quitFrom(QuitBy source)
    {
        switch (source) {
        case QuitBy::LaunchQuit:
            return [this] { quitAction(m_launch)->trigger(); };
        case QuitBy::RoastingQuit:
            return [this] { quitAction(m_roasting)->trigger(); };
        // This window and the office one are opened here, ahead of the step, so the test's count
        // of open windows includes them.
        case QuitBy::RecordQuit: {
            menuEntry(m_roasting, QStringLiteral("&Batch"), QStringLiteral("&New Batch"))->trigger();
            QPointer<NewBatchWindow> record = DialogDriver::shown<NewBatchWindow>();
            return [record] { quitAction(record)->trigger(); };
        }
        case QuitBy::OfficeQuit: {
            m_launch->findChild<QPushButton *>(QStringLiteral("roastedCoffeeItems"))->click();
            QPointer<RoastedItemsWindow> office = DialogDriver::shown<RoastedItemsWindow>();
            return [office] { quitAction(office)->trigger(); };
        }
        case QuitBy::ReportQuit:
            // Unlike the others, the report opens inside the step, so a cancelled quit leaves one
            // window more than were counted before it.
            return [this] {
                menuEntry(m_roasting, QStringLiteral("Reports"), QStringLiteral("Batch Log"))->trigger();
                QWidget *report = QApplication::activeWindow();
                for (QWidget *window : openWindows()) {
                    if (window->inherits("ReportWindow"))
                        report = window;
                }
                quitAction(report)->trigger();
            };
        case QuitBy::LastWindowClosed:
            return [this] {
                // The launch window still holds the session.
                m_roasting->close();
                // Really deletes the roasting window, so that the next check shows the roaster
                // outliving it.
                runDeferredDeletes();
                QVERIFY(m_roaster);
                m_launch->close();
            };
        }
        return {};
    }

private Q_SLOTS:
    // Keeps the question boxes Qt widgets, which the test can answer from inside the process.
    void initTestCase() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    void init() { TestEnvironment::clearSettings(); }
    void cleanup()
    {
        MessageBoxAnswer discard(QMessageBox::Discard); // after a failure
        // Nothing is left open after a passing row. After a failed one this keeps leftover windows
        // out of the next row's counts.
        for (QWidget *window : openWindows())
            window->close();
        runDeferredDeletes();
    }

    void quitAsksBeforeLosingABatch_data()
    {
        QTest::addColumn<QuitBy>("source");
        QTest::addColumn<BatchState>("state");
        QTest::addColumn<QString>("asked"); // empty: nothing is asked
        // Only a part of the question, enough to tell the states apart; it is looked for with
        // contains().
        const QString roasting = QStringLiteral("is being roasted");
        const QString ended = QStringLiteral("ended has not been recorded");
        QTest::newRow("launch Quit, being roasted") << QuitBy::LaunchQuit << BatchState::BeingRoasted << roasting;
        QTest::newRow("launch Quit, ended") << QuitBy::LaunchQuit << BatchState::Ended << ended;
        QTest::newRow("roasting Quit, being roasted") << QuitBy::RoastingQuit << BatchState::BeingRoasted << roasting;
        QTest::newRow("roasting Quit, ended") << QuitBy::RoastingQuit << BatchState::Ended << ended;
        QTest::newRow("record Quit, ended") << QuitBy::RecordQuit << BatchState::Ended << ended;
        QTest::newRow("office Quit, being roasted") << QuitBy::OfficeQuit << BatchState::BeingRoasted << roasting;
        QTest::newRow("report Quit, ended") << QuitBy::ReportQuit << BatchState::Ended << ended;
        QTest::newRow("last window closed, being roasted")
            << QuitBy::LastWindowClosed << BatchState::BeingRoasted << roasting;
        QTest::newRow("last window closed, ended") << QuitBy::LastWindowClosed << BatchState::Ended << ended;
        QTest::newRow("no batch") << QuitBy::RoastingQuit << BatchState::None << QString();
        QTest::newRow("in its record window, unsaved")
            << QuitBy::LaunchQuit << BatchState::Recorded << QStringLiteral("record window has not been saved");
        QTest::newRow("saved to a file") << QuitBy::LastWindowClosed << BatchState::SavedToFile << QString();
    }

    // Cancel keeps the program, its windows and the batch; Discard ends it.
    void quitAsksBeforeLosingABatch()
    {
        QFETCH(QuitBy, source);
        QFETCH(BatchState, state);
        QFETCH(QString, asked);
        roast(state);
        const std::function<void()> quit = quitFrom(source);
        // Taken after quitFrom(), which may have opened a window of its own.
        const QList<QWidget *> open = openWindows();
        const QByteArray batch = liveDocument();

        // Rows without a question skip this half, because their quit would go through at once and
        // leave nothing for the second one.
        if (!asked.isEmpty()) {
            MessageBoxAnswer cancel(QMessageBox::Cancel);
            QCOMPARE(runInEventLoop(quit), StillRunning);
            QCOMPARE(cancel.questions().size(), 1);
            QVERIFY2(cancel.questions().first().contains(asked), qPrintable(cancel.questions().first()));
            // Without this, a launch window or roaster already marked for deletion would still
            // pass the checks below.
            runDeferredDeletes();
            // The roasting window closed before the last one; a report opened to quit from.
            const int closedFirst = source == QuitBy::LastWindowClosed ? 1 : 0;
            const int openedToQuit = source == QuitBy::ReportQuit ? 1 : 0;
            // With the launch and roasting windows open, closing the last window gives 2 - 1 + 0 =
            // 1 and the report 2 - 0 + 1 = 3.
            QCOMPARE(openWindows().size(), open.size() - closedFirst + openedToQuit);
            QVERIFY(m_launch && m_launch->isVisible());
            QVERIFY(m_roaster);
            QCOMPARE(liveDocument(), batch);
            // Compares two truth values: a running batch must still count as being roasted, and an
            // ended one must not.
            QCOMPARE(m_roaster->unkeptBatch() == Roaster::UnkeptBatch::BeingRoasted,
                     state == BatchState::BeingRoasted);
        }

        MessageBoxAnswer discard(QMessageBox::Discard);
        // The roasting window closed already when the launch window refused to.
        const std::function<void()> again = source == QuitBy::LastWindowClosed && !asked.isEmpty()
                                                ? std::function<void()>([this] { m_launch->close(); })
                                                : quit;
        // 0 is the code of the program's own quit; the step sets StillRunning if a window is still
        // open.
        QCOMPARE(runInEventLoop(again), 0);
        QCOMPARE(discard.questions().size(), asked.isEmpty() ? 0 : 1);
        runDeferredDeletes();
        QCOMPARE(openWindows(), QList<QWidget *>());
        // The roaster goes only when no window holds its session any more, so this shows that the
        // whole session was let go.
        QVERIFY(!m_roaster);
    }
};

QUIREL_APPLICATION_TEST_MAIN(ProgramEndTest)
#include "tst_programend.moc"
