/*
 * Drives the roasting window and its neighbours (launch window, batch record window, table
 * delegate, rescue of unkept batches) through their menus, buttons and dialogs, and checks what
 * the operator would see. A test typically writes a machine into the settings, builds a session on
 * that machine's key, opens one or more windows over the shared session, and feeds readings on a
 * clock it sets itself. That order matters, because sessions and windows take their configuration
 * and stored layout from the settings when they are built. Dialog answers and expected warnings
 * are armed before the action that causes them. Windows made with new end by being closed, after
 * which the pending deletes have to be run by hand before lifetimes are checked.
 */
#include "Application.h"
#include "Batch.h"
#include "BatchTableDelegate.h"
#include "ClippedContents.h"
#include "Device.h"
#include "DeviceStatus.h"
#include "EmptyDisplay.h"
#include "FileDialogAnswer.h"
#include "GraphWidget.h"
#include "LaunchWindow.h"
#include "MachineSettings.h"
#include "MessageBoxAnswer.h"
#include "MultiBatchModel.h"
#include "NewBatchWindow.h"
#include "RangeTimer.h"
#include "RangeTimerDisplay.h"
#include "NoteColumn.h"
#include "OffscreenScreen.h"
#include "QuirelWindow.h"
#include "Roaster.h"
#include "RoasterSelector.h"
#include "RoastingWindow.h"
#include "SplitterSizes.h"
#include "TestEnvironment.h"
#include "TestMachine.h"
#include "TemporaryDataFolder.h"
#include "TestSession.h"
#include "TimerDisplay.h"
#include "TimerIndicatorModel.h"
#include "UnkeptBatchRescue.h"
#include "ValueColumn.h"
#include "LinearReadings.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenuBar>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

namespace {

using M = MachineSettings;

// Deletes posted with deleteLater() wait for an event loop to pick them up, and a test body runs
// outside such a loop. Sending the posted DeferredDelete events with a null receiver delivers them
// for all objects in this thread at once. Without this call a closed window, and the session it
// holds, would still exist when the next line looks.
void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A machine with two Phidget22 channels, "Bean" and "Air", and a button.
TestMachine twoChannelMachine(const QString &name = QStringLiteral("Roaster A"))
{
    // The settings behind the machine are what a session reads, so tests add devices or ranges to
    // the returned object before they build a TestSession from its key.
    TestMachine machine(name);
    for (const QString &channel : {QStringLiteral("Bean"), QStringLiteral("Air")}) {
        const QString device = machine.addDevice(QLatin1String(M::Phidget22TemperatureDriver));
        TestMachine::set(device, QLatin1String(M::ChannelName.name), channel);
        // With rate logging off a channel gives a single column. The live batch then has Bean as
        // column 0, Air as 1 and the notes as 2, and the table has four columns with the time in
        // front. Several tests count on these positions.
        TestMachine::set(device, QLatin1String(M::LogRate.name), false);
    }
    machine.addControl(QLatin1String(M::ButtonControlType), QStringLiteral("Mark"), QStringLiteral("M"));
    return machine;
}

// Walks down the nested splitters by position, so a change in how the window nests its panes has
// to be followed here. The window's contents are the central splitter, whose first pane is the
// indicator row and whose second is a container holding the data views. A level other than 0, 1 or
// 2 gives the graphs.
QSplitter *splitter(QWidget *window, int level)
{
    // Central (0), indicators (1), data views (2), graphs (3), in build order
    // of the window's own splitters.
    auto *central = qobject_cast<QSplitter *>(qobject_cast<QuirelWindow *>(window)->contents());
    if (level == 0)
        return central;
    if (level == 1)
        return qobject_cast<QSplitter *>(central->widget(0));
    // The search stays on direct children because the graphs splitter is itself a QSplitter
    // further down inside this one.
    auto *dataViews = central->widget(1)->findChild<QSplitter *>(QString(), Qt::FindDirectChildrenOnly);
    if (level == 2)
        return dataViews;
    return qobject_cast<QSplitter *>(dataViews->widget(1));
}

// Separators turn into "-" so that one list comparison covers the order, the wording and the
// grouping of a menu. A submenu appears under its own title and its entries are not expanded.
QStringList entryTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// The title is compared as written, ampersand included, so "&File" matches and "File" does not.
// Gives null when no menu has that title.
QMenu *menuNamed(QMainWindow *window, const QString &title)
{
    for (QAction *action : window->menuBar()->actions()) {
        if (action->text() == title)
            return action->menu();
    }
    return nullptr;
}

// Searches depth first and returns the first action whose whole text matches, which lets a test
// ask for "10 seconds" without naming its submenu. Because whole texts are compared, "C" finds the
// Celsius entry and not "Clear". Gives null when the text is nowhere below the menu.
QAction *entry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu()) {
            if (QAction *inner = entry(action->menu(), text))
                return inner;
        }
    }
    return nullptr;
}

// A roast log whose Bean column rises from 212 at the start to 392 at 90000 ms, which is 2 degrees
// a second, next to an empty note column. Tests use its ends: 212 °F is exactly 100 °C, and 90000
// is the greatest time. Cutting the text just before "<time>00:45.000" leaves a log whose last
// reading is at 44 seconds.
QByteArray beanDocument()
{
    Batch batch;
    ValueColumn bean(QStringLiteral("Bean"));
    NoteColumn notes(QStringLiteral("Note"));
    batch.addColumn(&bean);
    batch.addColumn(&notes);
    // The document is made while both columns are still in scope, since the batch was given their
    // addresses. The bytes returned depend on none of the three objects.
    inputLine(bean, 0, 212, 90000, 392);
    return batch.toXml();
}

// How far a batch has come and where it is kept when the action under test happens. Recorded means
// a record window was registered before the batch started, so that it receives the batch at the
// end.
enum class BatchState { None, BeingRoasted, Ended, Recorded, SavedToFile };

// The visibility check leaves out windows that are closed but not yet deleted. Qt promises no
// order for the top-level widgets, so callers that need a particular window tell it apart by its
// pointer or its roaster.
QList<RoastingWindow *> roastingWindows()
{
    QList<RoastingWindow *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<RoastingWindow *>(widget); window && window->isVisible())
            windows.append(window);
    }
    return windows;
}

} // namespace

// Lets addColumn and QFETCH carry the enum in a QVariant. The macro specialises a Qt template, so
// it stands at global scope, after the unnamed namespace has closed.
Q_DECLARE_METATYPE(BatchState)

class RoastingWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The file dialogs are answered by the test, so they are Qt's own.
    void initTestCase() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    // Runs before each test and before each data row, so layouts, column widths and machines
    // stored by an earlier one do not reach the next.
    void init() { TestEnvironment::clearSettings(); }
    // Runs after a failed test too, where windows made with new may still be open. The Discard
    // answer stays in scope through both the closing and the deletes, so a question about an
    // unkept batch cannot leave the run waiting.
    void cleanup()
    {
        // A session left with its batch ends with its windows.
        MessageBoxAnswer discard(QMessageBox::Discard);
        for (QWidget *widget : QApplication::topLevelWidgets())
            widget->close();
        runDeferredDeletes();
    }

    void menus();
    void rowsOfDisplays();
    void defaultSizes();
    void layoutKeptPerMachine();
    void timerSplitAbsentKeepsTimerSizes();
    void aLayoutForOtherPanesIsNotUsed();
    void tableAndGraphsOpenAtTheirShares();
    void everyNoticeShowsWhole_data();
    void everyNoticeShowsWhole();
    void tableColumnWidths();
    void unchangedSettingsLeaveTheTable();
    void celsiusChangesTheTableOnly();
    void openAndClearSetTheTitle();
    void aFileReadInPartIsTold();
    void aRefusedFileChangesNothingAndSaysWhy_data();
    void aRefusedFileChangesNothingAndSaysWhy();
    void saveWritesTheLiveBatch();
    void aFailedSaveIsToldBesideTheNotices();
    void everyWindowRaisesOnLoad();
    void tableFollowsTheNewestRow();
    void batchRecordWindowReceivesTheBatch();
    void lateRegistrationGetsTheStartTime();
    void anUnrecordedBatchIsToldAndClearedOnlyWhenTheOperatorAgrees();
    void aBatchLostWithItsRecordWindowIsUnkeptAgain_data();
    void aBatchLostWithItsRecordWindowIsUnkeptAgain();
    void tableCellsPaintAsTheStyleDoes_data();
    void tableCellsPaintAsTheStyleDoes();
    void clearAsksBeforeLosingABatch_data();
    void clearAsksBeforeLosingABatch();
    void clearWhileRoastingKeepsTheBatchStart();
    void rateCellsShowFixedDecimals_data();
    void rateCellsShowFixedDecimals();
    void roastCoffeeSharesOneRoaster();
    void roastCoffeeAsksBeforeEndingAnUnkeptSession_data();
    void roastCoffeeAsksBeforeEndingAnUnkeptSession();
    void closingTheLaunchWindowAsksForTheSessionItHolds();
    void writtenRoastLogsNeverOverwriteEachOther();
    void switchingMachinesKeepsOldWindowsWorking();
    void aWindowOpenedDuringABatchShowsTheSameMarker();
    void aReadingRepaintsOnlyTheRowsItChanged();
};

// Pins the wording, order and shortcuts of the menus, then triggers two batch entries to see that
// they are connected to the session and not merely present.
void RoastingWindowTest::menus()
{
    TestMachine machine;
    TestSession session(machine.key());
    RoastingWindow window(session.shared());
    const QStringList titles{"&File", "&Batch", "&Tools", "Reports", "&Settings"};
    QStringList shown;
    for (QAction *action : window.menuBar()->actions())
        shown.append(action->text());
    QCOMPARE(shown, titles);
    QCOMPARE(entryTexts(menuNamed(&window, "&File")), (QStringList{"&Open", "&Save", "-", "&Quit"}));
    QCOMPARE(entryTexts(menuNamed(&window, "&Batch")),
             (QStringList{"&New Batch", "-", "Start Batch", "Stop Batch", "-", "Clear"}));
    QCOMPARE(entryTexts(menuNamed(&window, "&Tools")),
             (QStringList{"Immediate Translation", "Reset Translation"}));
    QMenu *settings = menuNamed(&window, "&Settings");
    QCOMPARE(entryTexts(settings), (QStringList{"Table &Resolution", "Temperature Units"}));
    QCOMPARE(entryTexts(settings->actions().at(0)->menu()),
             (QStringList{"1 second", "5 seconds", "10 seconds", "15 seconds", "30 seconds", "1 minute"}));
    QCOMPARE(entryTexts(settings->actions().at(1)->menu()), (QStringList{"C", "F"}));

    QCOMPARE(entry(menuNamed(&window, "&File"), "&Open")->shortcut(), QKeySequence(QKeySequence::Open));
    QCOMPARE(entry(menuNamed(&window, "&Batch"), "&New Batch")->shortcut(), QKeySequence(QKeySequence::New));
    QCOMPARE(entry(menuNamed(&window, "&Batch"), "Clear")->shortcut(), QKeySequence("Ctrl+L"));
    QCOMPARE(entry(menuNamed(&window, "&Tools"), "Immediate Translation")->shortcut(), QKeySequence("Ctrl+T"));
    QCOMPARE(entry(menuNamed(&window, "&Tools"), "Reset Translation")->shortcut(), QKeySequence("Ctrl+R"));

    // The batch entries reach the session; "Stop Batch" ends the batch.
    QSignalSpy recording(session.roaster(), &Roaster::recordingChanged);
    entry(menuNamed(&window, "&Batch"), "Start Batch")->trigger();
    entry(menuNamed(&window, "&Batch"), "Stop Batch")->trigger();
    // One signal belongs to the start and one to the stop. An entry that did not reach the roaster
    // would leave the count short.
    QCOMPARE(recording.count(), 2);
    QCOMPARE(session.liveNoteColumn()->notes().last().text, QStringLiteral("End"));
}

// Checks which widgets the window builds for a machine with two channels and one button, and in
// which positions. The layout tests rely on the same positions when they compare lists of sizes.
void RoastingWindowTest::rowsOfDisplays()
{
    TestMachine machine = twoChannelMachine();
    TestSession session(machine.key());
    RoastingWindow window(session.shared());
    QSplitter *indicators = splitter(&window, 1);
    // The five panes are an empty one at each end, the timer, and one display for each of the two
    // channels.
    QCOMPARE(indicators->count(), 5);
    QVERIFY(qobject_cast<EmptyDisplay *>(indicators->widget(0)));
    QVERIFY(qobject_cast<TimerDisplay *>(indicators->widget(1)));
    QVERIFY(qobject_cast<EmptyDisplay *>(indicators->widget(4)));
    QVERIFY(!indicators->childrenCollapsible());

    QStringList buttons;
    for (QPushButton *button : window.centralWidget()->findChildren<QPushButton *>())
        buttons.append(button->text());
    // The first two buttons come with the window and "Mark" comes from the machine's own control,
    // so the configured button follows the fixed ones.
    QCOMPARE(buttons, (QStringList{"Start Batch", "End Batch", "Mark"}));

    QSplitter *graphs = splitter(&window, 3);
    QCOMPARE(graphs->count(), 3);
    QCOMPARE(qobject_cast<GraphWidget *>(graphs->widget(1))->seriesType(), SeriesType::RelativeTemperature);
    auto *table = window.findChild<QTableView *>();
    // The comparison is by pointer: the table shows the session's own model, which is how several
    // windows over one session show the same rows.
    QCOMPARE(table->model(), session.roaster()->model());
    QCOMPARE(table->selectionMode(), QAbstractItemView::NoSelection);
    QCOMPARE(table->focusPolicy(), Qt::NoFocus);
    QCOMPARE(splitter(&window, 2)->widget(0), table);
}

// The window is never shown, so the sizes compared are the ones handed to the splitters and not
// what a layout made of them on a screen.
void RoastingWindowTest::defaultSizes()
{
    TestMachine machine = twoChannelMachine();
    TestSession session(machine.key());
    RoastingWindow window(session.shared());
    // The indicator row is given 50 pixels, or its minimum and two lines of
    // the default font for the values to grow into when that is more.
    const int indicatorRow =
        qMax(50, splitter(&window, 1)->minimumSizeHint().height() + 2 * window.fontMetrics().height());
    // With a minimum height of 30 and a font height of 15 the row is given 30 + 2 * 15 = 60; with
    // a minimum of 16 it would come to 46 and stays at 50. The other share is 950 in both cases,
    // because these numbers are proportions that need not add up to a fixed sum.
    QCOMPARE(givenSplitterSizes(splitter(&window, 0)), (QList<int>{indicatorRow, 950}));
    // The narrow 5s are the empty panes at the ends, 600 is the timer, and the channels get 200
    // each.
    QCOMPARE(givenSplitterSizes(splitter(&window, 1)), (QList<int>{5, 600, 200, 200, 5}));
    QCOMPARE(givenSplitterSizes(splitter(&window, 2)), (QList<int>{400, 600}));
    QCOMPARE(givenSplitterSizes(splitter(&window, 3)), (QList<int>{800, 100, 100}));
    for (int level = 0; level < 4; ++level)
        QCOMPARE(splitter(&window, level)->handleWidth(), 3);
}

// Changes two splitters in one window, closes it, and looks for the same state in a window built
// later over the same session. A second machine then shows that the stored layout belongs to one
// machine key.
void RoastingWindowTest::layoutKeptPerMachine()
{
    TestMachine first = twoChannelMachine();
    TestMachine second = twoChannelMachine(QStringLiteral("Roaster B"));
    TestSession session(first.key());
    auto *window = new RoastingWindow(session.shared());
    window->show();
    splitter(window, 0)->setSizes({300, 700});
    splitter(window, 3)->setSizes({500, 250, 250});
    // The states are taken before the close, since the window and its splitters are gone once the
    // deferred deletes have run.
    const QByteArray central = splitter(window, 0)->saveState();
    const QByteArray graphs = splitter(window, 3)->saveState();
    // Closing is what stores the layout, so the next window has to be built after this point to
    // find it.
    window->close();
    runDeferredDeletes();

    RoastingWindow again(session.shared());
    QCOMPARE(splitter(&again, 0)->saveState(), central);
    QCOMPARE(splitter(&again, 3)->saveState(), graphs);
    // Another machine has a layout of its own.
    TestSession other(second.key());
    RoastingWindow elsewhere(other.shared());
    // 950 is the default share. A 700 here would mean the first machine's layout had been used for
    // the second.
    QCOMPARE(givenSplitterSizes(splitter(&elsewhere, 0)).last(), 950);
}

// Removes one stored key out of a complete layout and checks that the timer display falls back to
// its own default sizes while the rest of the layout is still there.
void RoastingWindowTest::timerSplitAbsentKeepsTimerSizes()
{
    TestMachine machine = twoChannelMachine();
    // A range gives the timer display something to show beside the batch timer.
    machine.addRange(QStringLiteral("Whole"));
    TestSession session(machine.key());
    auto *window = new RoastingWindow(session.shared());
    window->show();
    window->close();
    runDeferredDeletes();
    const QString group = QStringLiteral("RoastingWindow/") + machine.key();
    // Makes sure the key was written at all. Without this check, removing a key that never existed
    // would let the test pass for the wrong reason.
    QVERIFY(M::contains(group, "timerSplit"));
    QSettings().remove(group + QStringLiteral("/timerSplit"));

    RoastingWindow again(session.shared());
    auto *timer = again.findChild<TimerDisplay *>();
    // The defaults 200 and 400 add up to the 600 that the timer pane is given in the indicator
    // row.
    QCOMPARE(splitterSizesInState(timer->saveState()), (QList<int>{200, 400}));
}

// A stored layout is used splitter by splitter. The indicator row has gained a pane and goes back
// to its defaults, while the central splitter still has the panes it was stored with and keeps its
// sizes.
void RoastingWindowTest::aLayoutForOtherPanesIsNotUsed()
{
    TestMachine machine = twoChannelMachine();
    {
        // The inner block ends this session before a channel is added, so the session built later
        // is the one that reads the machine with three channels.
        TestSession session(machine.key());
        auto *window = new RoastingWindow(session.shared());
        window->show();
        splitter(window, 0)->setSizes({300, 700});
        // These sizes differ from the defaults, so the comparison further down can tell a stored
        // layout that was wrongly applied from one that was set aside.
        splitter(window, 1)->setSizes({5, 500, 300, 300, 5});
        window->close();
        runDeferredDeletes();
    }
    const QByteArray central = QSettings().value(QStringLiteral("RoastingWindow/%1/centralSplit").arg(machine.key()))
                                   .toByteArray();

    // A channel added since: its display opens at its default share, not
    // as a sliver after the stored sizes of the panes there were.
    const QString added = machine.addDevice(QLatin1String(M::Phidget22TemperatureDriver));
    TestMachine::set(added, QLatin1String(M::ChannelName.name), QStringLiteral("Exhaust"));
    TestSession session(machine.key());
    RoastingWindow window(session.shared());
    QCOMPARE(splitter(&window, 1)->count(), 6);
    // The default list has simply grown by another 200 for the new channel, ahead of the closing
    // 5.
    QCOMPARE(givenSplitterSizes(splitter(&window, 1)), (QList<int>{5, 600, 200, 200, 200, 5}));
    window.resize(1200, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The shares add up to 1210 over a window 1200 pixels wide, so a 200 comes out a little under
    // 200 pixels. The limit of 100 leaves room for handles and rounding and still catches a
    // sliver.
    QVERIFY2(splitter(&window, 1)->widget(4)->width() > 100,
             qPrintable(QStringLiteral("%1 px").arg(splitter(&window, 1)->widget(4)->width())));
    // The splitters whose panes are as they were keep their stored layout.
    QCOMPARE(givenSplitterSizes(splitter(&window, 0)), splitterSizesInState(central));
}

// The graphs are what the operator watches: a machine without a stored
// layout opens with the table at 400 and the graphs at 600 of the data split,
// however many columns the table has; the table scrolls sideways instead.
void RoastingWindowTest::tableAndGraphsOpenAtTheirShares()
{
    // Eight channels give the table far more columns than 400 parts out of 1000 can show in this
    // window, which is the case in which a table could push the graphs aside.
    TestMachine machine;
    for (int i = 1; i <= 8; ++i) {
        const QString device = machine.addDevice(QLatin1String(M::Phidget22TemperatureDriver));
        TestMachine::set(device, QLatin1String(M::ChannelName.name), QStringLiteral("Channel %1").arg(i));
    }
    TestSession session(machine.key());
    RoastingWindow window(session.shared());
    window.resize(1600, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    // If the minimum widths of the contents had forced the window wider than asked, the share
    // computed below would be measured on another window than intended.
    QCOMPARE(window.width(), 1600);
    auto *table = window.findChild<QTableView *>();
    const int graphs = splitter(&window, 3)->width();
    // The splitter handle belongs to neither side, so the sum is of the two panes alone. With 400
    // to 600 the share is 0.4, and the tolerance of 0.02 takes up pixel rounding.
    const double tableShare = double(table->width()) / (table->width() + graphs);
    QVERIFY2(qAbs(tableShare - 0.4) < 0.02,
             qPrintable(QStringLiteral("table %1 px, graphs %2 px").arg(table->width()).arg(graphs)));
    // A scroll range above zero shows that the columns do not fit, so the table gave way by
    // scrolling and did not take room from the graphs.
    QVERIFY(table->horizontalScrollBar()->maximum() > 0);
    // Every column still opens wide enough for its title.
    QHeaderView *header = table->horizontalHeader();
    for (int i = 0; i < header->count(); ++i)
        QVERIFY2(header->sectionSize(i) >= header->sectionSizeHint(i), qPrintable(QString::number(i)));
}

void RoastingWindowTest::everyNoticeShowsWhole_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("laptop") << 1366;
    QTest::newRow("narrow") << 700;
    QTest::newRow("very narrow") << 420;
}

// Puts text into all four status notices at the same time, with long names, and checks at several
// window widths that none is cut off or pushed outside the window.
void RoastingWindowTest::everyNoticeShowsWhole()
{
    QFETCH(int, width);
    // Devices the session lost, as a DI-145 and a Phidget22 hub are named.
    struct LostDevice : Device
    {
        // Already marked as lost when the constructor returns, so the device status finds it in
        // that state as soon as it is told to watch it.
        explicit LostDevice(const QString &name) : Device(nullptr, QString())
        {
            setName(name);
            setLost(true);
        }
    };
    TestMachine machine = twoChannelMachine();
    TestSession session(machine.key());
    Roaster *roaster = session.roaster();
    RoastingWindow window(session.shared());
    window.resize(width, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QByteArray whole = beanDocument();
    QBuffer cut;
    // The cut falls just before the reading at 45 seconds, in the middle of the document, so the
    // reader keeps what came before and reports the fault. This fills the notice about the
    // reference.
    cut.setData(whole.left(whole.indexOf("<time>00:45.000")));
    cut.open(QIODevice::ReadOnly);
    // Has to be set up before the load. It both keeps the warning out of the output and fails the
    // test if the warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Roast log read stopped at line"));
    roaster->loadBatch(&cut, QStringLiteral("Ethiopia Yirgacheffe Kochere washed, second crack plan.xml"));
    // No record window is registered, so starting the batch fills the notice that it will not be
    // recorded.
    roaster->startBatch();
    window.showMessage(QStringLiteral("This roaster's configuration has changed. The change applies once all of "
                                      "its roasting windows are closed and Roast Coffee is pressed again."));
    LostDevice di145(QStringLiteral("DI-145 on /dev/serial/by-id/usb-DATAQ_Instruments_ttyDI145"));
    LostDevice hub(QStringLiteral("Phidget22 hub 561234 port 0 channel 0"));
    roaster->deviceStatus()->watch(&di145);
    roaster->deviceStatus()->watch(&hub);
    QCoreApplication::processEvents();

    const QStringList clipped = ClippedContents::of(&window);
    for (const char *name : {"referenceStatus", "recordStatus", "messageStatus", "deviceStatus"}) {
        auto *notice = window.findChild<QLabel *>(QLatin1String(name));
        QVERIFY2(notice && notice->isVisible() && !notice->text().isEmpty(), name);
        // The label's rectangle is moved into window coordinates first, because its own position
        // is relative to its parent in the status bar.
        QVERIFY2(window.rect().contains(QRect(notice->mapTo(&window, QPoint(0, 0)), notice->size())), name);
        // The list of clipped contents covers the whole window. Filtering by object name keeps a
        // finding about another widget from failing this check.
        QVERIFY2(clipped.filter(QLatin1String(name)).isEmpty(), qPrintable(clipped.join(u'\n')));
    }
    // A notice without text takes no line.
    roaster->loadBatch();
    // Loading without a source drops the reference, and its notice empties with it. The label has
    // to be hidden then and not just blank, or it would still take up a line.
    QVERIFY(!window.findChild<QLabel *>(QStringLiteral("referenceStatus"))->isVisible());
}

// Widths are stored under the column number, so they can exist for a column the table does not
// have yet. The test covers a stored width, a stored zero, a missing one, and one waiting for a
// column that arrives later.
void RoastingWindowTest::tableColumnWidths()
{
    TestMachine machine = twoChannelMachine();
    TestSession session(machine.key());
    const QString widths = QStringLiteral("RoastingWindow/%1/tableColumnWidths").arg(machine.key());
    TestMachine::set(widths, QStringLiteral("1"), 140);
    TestMachine::set(widths, QStringLiteral("2"), 0);
    auto *window = new RoastingWindow(session.shared());
    auto *table = window->findChild<QTableView *>();
    // Nothing is stored for column 0, so this is the default width.
    QCOMPARE(table->columnWidth(0), 80);
    QCOMPARE(table->columnWidth(1), 140);
    QCOMPARE(table->columnWidth(2), 80); // a stored 0 reads as 80

    // Set before the window is shown and closed, so that the close has a changed width to store.
    table->setColumnWidth(3, 55);
    window->show();
    window->close();
    runDeferredDeletes();
    QSettings settings;
    settings.beginGroup(widths);
    QCOMPARE(settings.value(QStringLiteral("3")).toInt(), 55);
    // The close rewrites the widths from the table, and column 1 comes through with the value it
    // was opened with.
    QCOMPARE(settings.value(QStringLiteral("1")).toInt(), 140);

    // Columns that come later, with a reference batch, get their widths too.
    TestMachine::set(widths, QStringLiteral("5"), 33);
    // This window opens with four columns: time, Bean, Air and the notes. The reference adds Bean
    // and Note, which makes six, so column 5 is the reference's note column and takes the stored
    // 33.
    RoastingWindow again(session.shared());
    QBuffer buffer;
    buffer.setData(beanDocument());
    buffer.open(QIODevice::ReadOnly);
    session.roaster()->loadBatch(&buffer, QStringLiteral("ref"));
    QTRY_COMPARE(again.findChild<QTableView *>()->model()->columnCount(), 6);
    QCOMPARE(again.findChild<QTableView *>()->columnWidth(5), 33);
}

// Choosing a setting that is already in force must not reset the table. A reset makes a view drop
// what it keeps about the model, such as its selection and scroll state.
void RoastingWindowTest::unchangedSettingsLeaveTheTable()
{
    TestMachine machine = twoChannelMachine();
    TestSession session(machine.key());
    RoastingWindow window(session.shared());
    MultiBatchModel *model = session.roaster()->model();
    QMenu *settings = menuNamed(&window, "&Settings");
    entry(settings, "10 seconds")->trigger();
    // The spy starts after the first "10 seconds", so the reset that first choice may cause is not
    // counted.
    QSignalSpy resets(model, &QAbstractItemModel::modelAboutToBeReset);
    entry(settings, "10 seconds")->trigger();
    // Fahrenheit is what cleared settings start with, so this choice changes nothing either.
    entry(settings, "F")->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(resets.count(), 0);
    // A real change has to reset the model. Without this half the test would also pass if the
    // entries did nothing at all.
    entry(settings, "1 minute")->trigger();
    QCoreApplication::processEvents();
    QVERIFY(resets.count() > 0);
}

// The unit setting converts the numbers in the table, while the graph keeps its scale.
void RoastingWindowTest::celsiusChangesTheTableOnly()
{
    TestMachine machine = twoChannelMachine();
    TestSession session(machine.key());
    RoastingWindow window(session.shared());
    QBuffer buffer;
    buffer.setData(beanDocument());
    buffer.open(QIODevice::ReadOnly);
    session.roaster()->loadBatch(&buffer, QStringLiteral("ref"));
    MultiBatchModel *model = session.roaster()->model();
    QCoreApplication::processEvents();
    const int bean = model->columnCount() - 2; // the reference's "Bean"
    QCOMPARE(model->headerData(bean, Qt::Horizontal).toString(), QStringLiteral("Bean"));
    QCOMPARE(model->index(0, bean).data().toDouble(), 212.0);
    entry(menuNamed(&window, "&Settings"), "C")->trigger();
    QCoreApplication::processEvents();
    // (212 - 32) * 5 / 9 = 100, so the cell shows the first Bean reading converted, with the
    // column itself unchanged.
    QCOMPARE(model->index(0, bean).data().toDouble(), 100.0);
    auto *graph = qobject_cast<GraphWidget *>(splitter(&window, 3)->widget(0));
    QCOMPARE(graph->scale().valueMax, 0); // the Fahrenheit range as configured (none: 0)
}

// The title follows the reference: the bare file name once one is loaded, and the general title
// again after Clear.
void RoastingWindowTest::openAndClearSetTheTitle()
{
    TestMachine machine = twoChannelMachine();
    TestSession session(machine.key());
    RoastingWindow window(session.shared());
    QCOMPARE(window.windowTitle(), QStringLiteral("Roasting Window - Quirel"));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("yirgacheffe.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(beanDocument());
    file.close();

    // The answer has to be armed first, because openFile() does not return until its dialog has
    // been dealt with.
    answerNextFileDialog(path);
    window.openFile();
    QCOMPARE(window.windowTitle(), QStringLiteral("yirgacheffe.xml - Quirel"));
    // The greatest time of the whole document, so the file was read to its end and not just
    // opened.
    QCOMPARE(session.roaster()->referenceBatch()->untranslatedMaxTime(), 90000);
    entry(menuNamed(&window, "&Batch"), "Clear")->trigger();
    QCOMPARE(window.windowTitle(), QStringLiteral("Roasting Window - Quirel"));
}

// A damaged file is loaded as far as it can be read. The window tells how far that was, for as
// long as the reference is shown.
void RoastingWindowTest::aFileReadInPartIsTold()
{
    TestMachine machine = twoChannelMachine();
    TestSession session(machine.key());
    RoastingWindow first(session.shared());
    auto *status = first.findChild<QLabel *>(QStringLiteral("referenceStatus"));
    QVERIFY(status);
    QVERIFY(first.statusBar()->isAncestorOf(status));
    QCOMPARE(status->text(), QString());
    QCOMPARE(status->textFormat(), Qt::PlainText); // a file name or a fault is no markup

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("cut.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray whole = beanDocument();
    file.write(whole.left(whole.indexOf("<time>00:45.000")));
    file.close();
    answerNextFileDialog(path);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Roast log read stopped at line"));
    first.openFile();
    QCOMPARE(first.windowTitle(), QStringLiteral("cut.xml - Quirel"));
    // The last complete reading is at 44 seconds, one before the cut at 00:45.000. The status text
    // shows the same limit as 00:44.
    QCOMPARE(session.roaster()->referenceBatch()->untranslatedMaxTime(), 44000);
    QVERIFY2(status->text().startsWith(QStringLiteral("cut.xml was read only up to 00:44; the rest is not shown (line ")),
             qPrintable(status->text()));
    // A window opened later tells it too.
    RoastingWindow second(session.shared());
    // The second window was not there when the file was read, so its text has to come from what
    // the session still knows and not from a message sent at load time.
    QCOMPARE(second.findChild<QLabel *>(QStringLiteral("referenceStatus"))->text(), status->text());

    entry(menuNamed(&first, "&Batch"), "Clear")->trigger();
    QCOMPARE(status->text(), QString());
}

void RoastingWindowTest::aRefusedFileChangesNothingAndSaysWhy_data()
{
    // An empty document stands for no reference at all; the test then skips the first load.
    QTest::addColumn<QByteArray>("shown"); // the reference before, or none
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("alsoTold"); // of the reference shown
    const QByteArray whole = beanDocument();
    QTest::newRow("no reference") << QByteArray() << "Roasting Window - Quirel" << QString();
    QTest::newRow("a whole reference") << whole << "plan.xml - Quirel" << QString();
    QTest::newRow("a reference read in part")
        << whole.left(whole.indexOf("<time>00:45.000")) << "plan.xml - Quirel"
        << " plan.xml was read only up to 00:44; the rest is not shown (line ";
}

// A file refused before any of it is read (here one whose document type
// declares entities) loads nothing: the reference, the title and the batch
// stay, and the window says only why the file was refused.
void RoastingWindowTest::aRefusedFileChangesNothingAndSaysWhy()
{
    // Builds the state a row asks for, takes the reference and the live batch as text, opens a
    // refused file, and checks that title, reference and batch are as before. The notice gives the
    // reason and then, if the reference on show was itself read in part, still tells that too.
    QFETCH(QByteArray, shown);
    QFETCH(QString, title);
    QFETCH(QString, alsoTold);
    TestMachine machine = twoChannelMachine();
    TestSession session(machine.key());
    Roaster *roaster = session.roaster();
    RoastingWindow window(session.shared());
    auto *status = window.findChild<QLabel *>(QStringLiteral("referenceStatus"));
    QTemporaryDir folder;
    // Writes the document under the given name and opens it as an operator would, through the file
    // dialog. The name matters because it turns up in the window title and in the notice.
    const auto openWritten = [&](const QString &name, const QByteArray &document) {
        const QString path = folder.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(document);
        file.close();
        answerNextFileDialog(path);
        window.openFile();
    };
    if (!shown.isEmpty()) {
        // The warning is expected just for the row whose reference is cut short. Announcing it for
        // a whole document would fail the test, since the message would never come.
        if (!alsoTold.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Roast log read stopped at line"));
        openWritten(QStringLiteral("plan.xml"), shown);
    }
    roaster->startBatch();
    session.feedAndTick(0, 0, 60000, 380.0);
    roaster->endBatch();
    // The batch is ended and saved before the refused file is opened, so there is a finished batch
    // to compare as well as a reference.
    answerNextFileDialog(folder.filePath(QStringLiteral("kept.xml")));
    window.saveFile();
    const QByteArray reference = roaster->referenceBatch()->toXml();
    const QByteArray live = session.liveBatch()->toXml();

    QByteArray refused = beanDocument();
    // Gives the document type an internal subset that declares a single entity, named "e". The
    // rest of the document is still a complete roast log, so the declaration alone is what gets it
    // refused.
    refused.replace("<!DOCTYPE roastlog3.0>", "<!DOCTYPE roastlog3.0 [<!ENTITY e \"Gas\">]>");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Roast log read stopped at .*declares entities"));
    openWritten(QStringLiteral("refused.xml"), refused);
    QCOMPARE(window.windowTitle(), title);
    QCOMPARE(roaster->referenceBatch()->toXml(), reference);
    QCOMPARE(session.liveBatch()->toXml(), live);
    // The column may be any number, but the line, the reason and the entity count are fixed. The
    // expected addition is escaped because it contains a bracket and full stops. It ends in the
    // middle of a sentence, before a line number, so the pattern has no end anchor.
    const QRegularExpression told(
        "^refused\\.xml was not loaded: line 2, column \\d+: the document type declares entities, which a "
        "roast log never holds \\(1 of them, the first \"e\"\\)\\."
        + QRegularExpression::escape(alsoTold));
    QVERIFY2(told.match(status->text()).hasMatch(), qPrintable(status->text()));
}

// The file must hold the same bytes as the live batch writes, under exactly the path that was
// chosen.
void RoastingWindowTest::saveWritesTheLiveBatch()
{
    TestMachine machine = twoChannelMachine();
    TestSession session(machine.key());
    RoastingWindow window(session.shared());
    session.roaster()->startBatch();
    session.feedAndTick(0, 0, 1000, 300.0);
    session.roaster()->endBatch();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("batch"));
    answerNextFileDialog(path);
    window.saveFile();
    QFile file(path); // no extension added
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), session.liveBatch()->toXml());
}

// Two notices compete for attention after a failed save: the reason for the failure and the
// reminder that the batch is kept nowhere. The first must not replace the second.
void RoastingWindowTest::aFailedSaveIsToldBesideTheNotices()
{
    TestMachine machine = twoChannelMachine();
    TestSession session(machine.key());
    RoastingWindow window(session.shared());
    window.show();
    session.roaster()->startBatch();
    session.feedAndTick(0, 0, 60000, 380.0);
    session.roaster()->endBatch();
    auto *notice = window.findChild<QLabel *>(QStringLiteral("recordStatus"));
    QVERIFY(notice->isVisible());

    QTemporaryDir folder;
    // The folder in this path does not exist, so the file cannot be created and the save fails.
    const QString path = folder.filePath(QStringLiteral("no such folder/batch.xml"));
    answerNextFileDialog(path);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("saving .* failed")));
    window.saveFile();
    const QString message = window.findChild<QLabel *>(QStringLiteral("messageStatus"))->text();
    // The text after the colon is the reason, which varies between systems, so just the beginning
    // is compared.
    QVERIFY2(message.startsWith(QStringLiteral("The batch was not saved to %1: ").arg(path)), qPrintable(message));
    // What the operator must still do stays in sight.
    QVERIFY(notice->isVisible());
    QVERIFY(notice->text().contains(QStringLiteral("File > Save")));
}

// Loading a reference brings all windows of the session to the front, not just one of them.
void RoastingWindowTest::everyWindowRaisesOnLoad()
{
    TestMachine machine = twoChannelMachine();
    TestSession session(machine.key());
    RoastingWindow first(session.shared());
    RoastingWindow second(session.shared());
    QWidget elsewhere;
    for (QWidget *window : {static_cast<QWidget *>(&first), static_cast<QWidget *>(&second), &elsewhere}) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    // Focus is first moved to a window that has nothing to do with the session. Otherwise a
    // roasting window could be active already and gaining focus would show nothing.
    elsewhere.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &elsewhere);
    QSignalSpy activations(qApp, &QGuiApplication::focusWindowChanged);
    session.roaster()->loadBatch();
    // Two windows cannot both be active at the end, so the check looks through the recorded focus
    // changes for each of them. The signal carries the QWindow, hence the comparison with the
    // widget's window handle.
    const auto activated = [&activations](const QWidget &window) {
        for (const QList<QVariant> &arguments : activations) {
            if (arguments.first().value<QWindow *>() == window.windowHandle())
                return true;
        }
        return false;
    };
    QTRY_VERIFY(activated(first) && activated(second));
}

// The table scrolls along with the roast, so the newest reading stays in view without the operator
// touching it.
void RoastingWindowTest::tableFollowsTheNewestRow()
{
    TestMachine machine = twoChannelMachine();
    TestSession session(machine.key());
    RoastingWindow window(session.shared());
    window.resize(900, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    entry(menuNamed(&window, "&Settings"), "1 second")->trigger();
    session.roaster()->startBatch();
    // 300 readings, one a second, at a table resolution of one second, give far more rows than a
    // window 500 pixels high can show.
    for (qint64 t = 1000; t <= 300000; t += 1000)
        session.feedAndTick(0, 0, t, 200.0 + t / 10000.0);
    auto *table = window.findChild<QTableView *>();
    MultiBatchModel *model = session.roaster()->model();
    // Waits with the event loop running, because the model and the view catch up with the readings
    // through it.
    QTRY_COMPARE(model->currentRow(), model->rowCount() - 1);
    QTRY_VERIFY(table->verticalScrollBar()->value() > 0);
    // visualRect() is given in viewport coordinates, so it can be held against the viewport's own
    // rectangle. A row scrolled out of view falls outside it.
    const QRect current = table->visualRect(model->index(model->currentRow(), 0));
    QVERIFY(table->viewport()->rect().intersects(current));
}

// The menu entry gives back no pointer, so the window is looked up among the visible top-level
// widgets afterwards. Gives null when no record window is visible.
NewBatchWindow *openBatchRecord(RoastingWindow *window)
{
    entry(menuNamed(window, "&Batch"), "&New Batch")->trigger();
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *record = qobject_cast<NewBatchWindow *>(widget); record && record->isVisible())
            return record;
    }
    return nullptr;
}

void RoastingWindowTest::batchRecordWindowReceivesTheBatch()
{
    // Follows a record window through its whole part: it registers with the roaster once a profile
    // is settled, gets the start time and then the batch, and unregisters when it closes. A second
    // batch then runs beside a window that never registered and gets nothing.
    TestMachine machine = twoChannelMachine();
    machine.addRange(QStringLiteral("Whole"));
    TestSession session(machine.key());
    RoastingWindow window(session.shared());
    NewBatchWindow *record = openBatchRecord(&window);
    QVERIFY(record);
    QCOMPARE(session.roaster()->newBatchWindow(), nullptr); // registered only once a profile is chosen
    record->findChild<QPushButton *>(QStringLiteral("noProfile"))->click();
    QCOMPARE(session.roaster()->newBatchWindow(), record);

    session.roaster()->startBatch();
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
                .match(record->timestamp())
                .hasMatch());
    // 75000 ms after the start is 1:15, the figure the range line shows below.
    session.feedAndTick(0, 0, 75000, 380.0);
    // The range timer is refreshed by hand, so its text matches the clock the test has set without
    // waiting for a timer of its own.
    session.roaster()->rangeTimers().first()->updateTimer();
    session.roaster()->endBatch();
    const QString notes = record->findChild<QTextEdit *>()->toPlainText();
    QVERIFY2(notes.startsWith(QStringLiteral("Whole: 1:15/")), qPrintable(notes));

    // The record holds the batch as it was before the End note.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("record.xml"));
    answerNextFileDialog(path);
    record->saveFile();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray handedOver = file.readAll();
    // The batch is handed over before the End note is added. The live batch gets that note
    // afterwards, which the next line checks.
    QVERIFY(!handedOver.contains(">End<"));
    QVERIFY(session.liveBatch()->toXml().contains(">End<"));

    record->close();
    runDeferredDeletes();
    QCOMPARE(session.roaster()->newBatchWindow(), nullptr);

    // Nobody to hand anything to: a window that never registered gets
    // nothing, and the batch still runs and ends with its End note.
    NewBatchWindow *unregistered = openBatchRecord(&window);
    QSignalSpy recording(session.roaster(), &Roaster::recordingChanged);
    // The clock stands at 100000 when the second batch starts, so the reading at 130000 lies 30000
    // into it. feedAndTick() is given the time on the clock, while notes and samples hold the time
    // since the start.
    session.setNow(100000);
    session.roaster()->startBatch();
    session.feedAndTick(0, 0, 130000, 390.0);
    session.roaster()->endBatch();
    // Starting and ending still each send one signal although nobody takes the batch; the last one
    // carries false.
    QCOMPARE(recording.count(), 2);
    QCOMPARE(recording.last().first().toBool(), false);
    QCOMPARE(unregistered->timestamp(), QString());
    QVERIFY(unregistered->findChild<QTextEdit *>()->toPlainText().isEmpty());
    QVERIFY(!unregistered->findChild<QPushButton *>(QStringLiteral("save"))->isEnabled());
    QCOMPARE(session.liveNoteColumn()->notes(), (QList<Note>{Note(30000, QStringLiteral("End"))}));
    // The second batch began on cleared columns, without the first batch's
    // last reading, long past at its start.
    QCOMPARE(session.liveValueColumn(0)->samples().first().time, 30000);
    // 30000 and not 75000: the first batch's last time has not survived as the maximum of the new
    // one.
    QCOMPARE(session.liveValueColumn(0)->maxTime(), 30000);
}

// Goes through the ways a batch can end up kept or not. It counts as unkept until a record window
// holds it or it is saved to a file, and while it is unkept, clearing it for a new record window
// needs the operator's agreement.
void RoastingWindowTest::anUnrecordedBatchIsToldAndClearedOnlyWhenTheOperatorAgrees()
{
    TestMachine machine = twoChannelMachine();
    TestSession session(machine.key());
    Roaster *roaster = session.roaster();
    RoastingWindow window(session.shared());
    auto *notice = window.findChild<QLabel *>(QStringLiteral("recordStatus"));
    QVERIFY(notice);
    QVERIFY(window.statusBar()->isAncestorOf(notice));
    QCOMPARE(notice->text(), QString());

    // Started with no record window: the window says so while it runs.
    roaster->startBatch();
    QVERIFY2(notice->text().contains(QStringLiteral("will not be recorded"))
                 && notice->text().contains(QStringLiteral("New Batch")),
             qPrintable(notice->text()));
    session.feedAndTick(0, 0, 60000, 380.0);
    roaster->endBatch();
    QVERIFY2(notice->text().contains(QStringLiteral("File > Save")), qPrintable(notice->text()));
    // Taken after the End note, so that the Cancel branch can be compared with the complete batch.
    const QByteArray ended = session.liveBatch()->toXml();

    NewBatchWindow *record = openBatchRecord(&window);
    QVERIFY(record);
    auto *noProfile = record->findChild<QPushButton *>(QStringLiteral("noProfile"));
    {
        MessageBoxAnswer cancel(QMessageBox::Cancel);
        // Settling the profile question registers the record window, which clears the live batch,
        // so this click is where the batch would be lost and where the question comes up. Cancel
        // has to stop both the clearing and the registration.
        noProfile->click();
        QCOMPARE(cancel.questions().size(), 1);
        QVERIFY2(cancel.questions().first().contains(QStringLiteral("not been recorded")),
                 qPrintable(cancel.questions().first()));
    }
    QCOMPARE(session.liveBatch()->toXml(), ended);
    QCOMPARE(roaster->newBatchWindow(), nullptr);
    {
        MessageBoxAnswer discard(QMessageBox::Discard);
        // The same button is pressed again after the refusal, which also shows that Cancel left
        // the record window usable.
        noProfile->click();
        QCOMPARE(discard.questions().size(), 1);
    }
    QCOMPARE(session.liveValueColumn(0)->samples().size(), 0);
    QCOMPARE(roaster->newBatchWindow(), record);
    QCOMPARE(notice->text(), QString());

    // Handed to a record window, or saved to a file: nothing is asked and
    // nothing is told while the record window holds it; saved from there, it
    // may close.
    MessageBoxAnswer unexpected(QMessageBox::Cancel);
    session.setNow(100000);
    // A record window is registered by now, so this batch has somewhere to go from the start and
    // the notice stays empty.
    roaster->startBatch();
    QCOMPARE(notice->text(), QString());
    session.feedAndTick(0, 0, 130000, 390.0);
    roaster->endBatch();
    QCOMPARE(notice->text(), QString());
    NewBatchWindow *next = openBatchRecord(&window);
    next->findChild<QPushButton *>(QStringLiteral("noProfile"))->click();
    // The columns are cleared without a question, since the first record window still holds the
    // batch.
    QCOMPARE(session.liveValueColumn(0)->samples().size(), 0);
    QTemporaryDir recordFolder;
    answerNextFileDialog(recordFolder.filePath(QStringLiteral("recorded.xml")));
    record->saveFile();
    record->close();
    next->close();
    runDeferredDeletes();

    session.setNow(200000);
    // The earlier record windows are closed, so nothing receives this batch. Saving it from the
    // roasting window is what makes it count as kept.
    roaster->startBatch();
    session.feedAndTick(0, 0, 230000, 390.0);
    roaster->endBatch();
    QTemporaryDir folder;
    answerNextFileDialog(folder.filePath(QStringLiteral("kept.xml")));
    window.saveFile();
    QCOMPARE(notice->text(), QString());
    NewBatchWindow *afterSave = openBatchRecord(&window);
    afterSave->findChild<QPushButton *>(QStringLiteral("noProfile"))->click();
    QCOMPARE(session.liveValueColumn(0)->samples().size(), 0);
    afterSave->close();
    // Covers the stretch since this answer was set up. A single question in between would have
    // been recorded here.
    QCOMPARE(unexpected.questions(), QStringList());
}

void RoastingWindowTest::aBatchLostWithItsRecordWindowIsUnkeptAgain_data()
{
    QTest::addColumn<bool>("savedFromRecord");
    QTest::addColumn<bool>("savedFromRoasting");
    QTest::newRow("closed unsaved") << false << false;
    QTest::newRow("record saved to a file") << true << false;
    QTest::newRow("roasting window saved to a file") << false << true;
}

// A record window holds its own copy of the batch it was handed; closed
// without storing it, the batch is again only in the roasting window.
void RoastingWindowTest::aBatchLostWithItsRecordWindowIsUnkeptAgain()
{
    // The three rows differ in whether the batch was written to a file before the record window
    // closed, and from which window. Handing a batch over is not enough by itself: the record
    // window has to store it, or its copy goes when it closes.
    QFETCH(bool, savedFromRecord);
    QFETCH(bool, savedFromRoasting);
    TestMachine machine = twoChannelMachine();
    TestSession session(machine.key());
    Roaster *roaster = session.roaster();
    RoastingWindow window(session.shared());
    auto *notice = window.findChild<QLabel *>(QStringLiteral("recordStatus"));
    NewBatchWindow *record = openBatchRecord(&window);
    record->findChild<QPushButton *>(QStringLiteral("noProfile"))->click();
    roaster->startBatch();
    session.feedAndTick(0, 0, 60000, 380.0);
    roaster->endBatch();
    // While the record window is open and holds the batch, there is nothing to tell.
    QCOMPARE(notice->text(), QString());
    QTemporaryDir folder;
    if (savedFromRecord) {
        answerNextFileDialog(folder.filePath(QStringLiteral("record.xml")));
        record->saveFile();
    }
    if (savedFromRoasting) {
        answerNextFileDialog(folder.filePath(QStringLiteral("roasting.xml")));
        window.saveFile();
    }
    record->close();
    runDeferredDeletes();
    const bool kept = savedFromRecord || savedFromRoasting;
    // The reminder is there exactly when neither window saved a file.
    QVERIFY2(notice->text().contains(QStringLiteral("File > Save")) != kept, qPrintable(notice->text()));
    const QByteArray ended = session.liveBatch()->toXml();

    NewBatchWindow *next = openBatchRecord(&window);
    {
        MessageBoxAnswer cancel(QMessageBox::Cancel);
        next->findChild<QPushButton *>(QStringLiteral("noProfile"))->click();
        // A kept batch gives way without a question. An unkept one brings one question, and Cancel
        // answers it.
        QCOMPARE(cancel.questions().size(), kept ? 0 : 1);
    }
    // Unchanged means the Cancel was respected; changed means the kept batch was cleared for the
    // new window.
    QCOMPARE(session.liveBatch()->toXml() == ended, !kept);
    next->close();
    runDeferredDeletes();
}

// The batch is running before a record window registers. The start time has to be handed over at
// registration, because the moment of starting has passed.
void RoastingWindowTest::lateRegistrationGetsTheStartTime()
{
    TestMachine machine = twoChannelMachine();
    TestSession session(machine.key());
    RoastingWindow window(session.shared());
    session.roaster()->startBatch();
    NewBatchWindow *record = openBatchRecord(&window);
    QCOMPARE(record->timestamp(), QString());
    record->findChild<QPushButton *>(QStringLiteral("noProfile"))->click();
    QVERIFY(!record->timestamp().isEmpty());
}

// Covers text, a number with more digits than are shown, the coloured newest row, a coloured cell
// without a value, and text that has to be shortened.
void RoastingWindowTest::tableCellsPaintAsTheStyleDoes_data()
{
    QTest::addColumn<QVariant>("display");
    QTest::addColumn<QVariant>("background");
    QTest::newRow("time") << QVariant(QStringLiteral("01:30")) << QVariant();
    QTest::newRow("reading") << QVariant(213.456789) << QVariant();
    QTest::newRow("newest row") << QVariant(401.5) << QVariant(QBrush(Qt::yellow));
    QTest::newRow("no value") << QVariant() << QVariant(QBrush(Qt::yellow));
    QTest::newRow("note too long for the cell") << QVariant(QStringLiteral("First crack, rolling and loud"))
                                                << QVariant();
}

namespace {
// A cell of the given width as a delegate paints it in a table view's font
// and palette.
QImage paintedCell(QAbstractItemDelegate &delegate, const QModelIndex &index, int width = 80)
{
    // Never shown; it lends the option the font, palette and locale a real table would use.
    QTableView view;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, 30);
    option.font = view.font();
    option.fontMetrics = QFontMetrics(view.font());
    option.palette = view.palette();
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    option.widget = &view;
    option.locale = view.locale();
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
    // A fixed background makes two images comparable, since a delegate need not paint all pixels
    // of a cell that has no background of its own.
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate.paint(&painter, option, index);
    return image;
}
} // namespace

void RoastingWindowTest::tableCellsPaintAsTheStyleDoes()
{
    QFETCH(QVariant, display);
    QFETCH(QVariant, background);
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), display, Qt::DisplayRole);
    model.setData(model.index(0, 0), background, Qt::BackgroundRole);
    // The expected picture is painted by Qt's own delegate in the same run, so the comparison
    // holds whatever fonts and style the machine has.
    QStyledItemDelegate standard;
    BatchTableDelegate cached;
    const QImage expected = paintedCell(standard, model.index(0, 0));
    QCOMPARE(paintedCell(cached, model.index(0, 0)), expected);
    QCOMPARE(paintedCell(cached, model.index(0, 0)), expected); // and again, from the kept layout
}

// A rate shows with two decimals in its narrow column, 0 within rounding as
// 0.00; readings keep the standard form.
void RoastingWindowTest::rateCellsShowFixedDecimals_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("shown");
    // Rounding to two decimals could leave a tiny negative rate as "-0.00". These two rows ask for
    // "0.00" from either side of zero.
    QTest::newRow("zero within rounding") << 6.59697e-12 << QStringLiteral("0.00");
    QTest::newRow("below zero within rounding") << -5.41081e-12 << QStringLiteral("0.00");
    QTest::newRow("below zero") << -5.41081 << QStringLiteral("-5.41");
    QTest::newRow("rounded") << 12.3456 << QStringLiteral("12.35");
}

void RoastingWindowTest::rateCellsShowFixedDecimals()
{
    QFETCH(double, rate);
    QFETCH(QString, shown);
    // The columns are declared before the batch and the batch before the table, as addresses are
    // passed along. They are destroyed in the reverse order, so none is left pointing at an object
    // already gone.
    ValueColumn bean(QStringLiteral("Bean"));
    ValueColumn rates(QStringLiteral("Rate"));
    // The type marks this column as a rate, which tells it apart from the Bean column whose
    // readings keep the standard form.
    rates.setType(SeriesType::RelativeTemperature);
    Batch batch;
    batch.addColumn(&bean);
    batch.addColumn(&rates);
    MultiBatchModel table;
    table.addBatch(&batch);
    for (const qint64 t : {0, 30000}) {
        bean.input(Measurement(t, 350.123456));
        rates.input(Measurement(t, rate));
    }
    QCoreApplication::processEvents();
    // The model still gives the full number. The two decimals come in when the cell is painted.
    QCOMPARE(table.index(0, 2).data().toDouble(), rate);

    QStandardItemModel expected(1, 2);
    // The reading is expected as a plain number painted by the standard delegate, the rate as
    // finished text. The pictures then match if the cell shows that text in the same place.
    expected.setData(expected.index(0, 0), 350.123456, Qt::DisplayRole);
    expected.setData(expected.index(0, 1), shown, Qt::DisplayRole);
    QStyledItemDelegate standard;
    BatchTableDelegate delegate;
    // The same delegate paints both widths, so a layout kept from the first width must not be
    // reused wrongly for the second.
    for (const int width : {60, 80}) {
        QCOMPARE(paintedCell(delegate, table.index(0, 1), width), paintedCell(standard, expected.index(0, 0), width));
        QCOMPARE(paintedCell(delegate, table.index(0, 2), width), paintedCell(standard, expected.index(0, 1), width));
    }
}

void RoastingWindowTest::clearAsksBeforeLosingABatch_data()
{
    QTest::addColumn<BatchState>("state");
    QTest::addColumn<QString>("asked"); // empty: nothing is asked
    QTest::newRow("being roasted") << BatchState::BeingRoasted << "is being roasted";
    QTest::newRow("ended, kept nowhere") << BatchState::Ended << "ended has not been recorded";
    QTest::newRow("handed to a record window") << BatchState::Recorded << QString();
    QTest::newRow("saved to a file") << BatchState::SavedToFile << QString();
    QTest::newRow("no batch") << BatchState::None << QString();
}

// Batch > Clear (Ctrl+L) empties the live batch, also while it is roasted.
void RoastingWindowTest::clearAsksBeforeLosingABatch()
{
    // Brings the session into the row's state step by step, then tries Clear with Cancel where a
    // question is expected and with Discard in all cases.
    QFETCH(BatchState, state);
    QFETCH(QString, asked);
    TestMachine machine = twoChannelMachine();
    TestSession session(machine.key());
    Roaster *roaster = session.roaster();
    RoastingWindow window(session.shared());
    // The record window has to register before the batch starts, as registering clears the live
    // batch.
    if (state == BatchState::Recorded)
        openBatchRecord(&window)->findChild<QPushButton *>(QStringLiteral("noProfile"))->click();
    if (state != BatchState::None) {
        roaster->startBatch();
        session.feedAndTick(0, 0, 60000, 380.0);
    }
    if (state != BatchState::None && state != BatchState::BeingRoasted)
        roaster->endBatch();
    QTemporaryDir folder;
    if (state == BatchState::SavedToFile) {
        answerNextFileDialog(folder.filePath(QStringLiteral("kept.xml")));
        window.saveFile();
    }
    QAction *clear = entry(menuNamed(&window, "&Batch"), "Clear");
    QCOMPARE(clear->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
    const QByteArray batch = session.liveBatch()->toXml();

    if (!asked.isEmpty()) {
        MessageBoxAnswer cancel(QMessageBox::Cancel);
        clear->trigger();
        QCOMPARE(cancel.questions().size(), 1);
        QVERIFY2(cancel.questions().first().contains(asked), qPrintable(cancel.questions().first()));
        // Cancel leaves the batch as it was, to the byte.
        QCOMPARE(session.liveBatch()->toXml(), batch);
    }
    MessageBoxAnswer discard(QMessageBox::Discard);
    clear->trigger();
    // The question comes up a second time after the Cancel above, since nothing has changed about
    // the batch. For kept batches and for no batch the count stays at 0.
    QCOMPARE(discard.questions().size(), asked.isEmpty() ? 0 : 1);
    QCOMPARE(session.liveValueColumn(0)->samples().size(), 0);
}

// Clear while a batch is roasted drops what was logged, and the roast goes
// on: the batch timer, the columns and the range timers keep the batch's
// start.
void RoastingWindowTest::clearWhileRoastingKeepsTheBatchStart()
{
    // The clock is started away from zero at 21000, so that a time counted from the clock, from
    // the clearing or from the batch start gives three different results.
    TestMachine machine = twoChannelMachine();
    machine.addRange(QStringLiteral("Dev"));
    TestSession session(machine.key());
    Roaster *roaster = session.roaster();
    RoastingWindow window(session.shared());
    auto *batchTimer = qobject_cast<TimerIndicatorModel *>(roaster->indicators().first());
    RangeTimer *range = roaster->rangeTimers().first();
    auto *rangeLine = window.findChild<RangeTimerDisplay *>();
    // The first indicator is taken to be the batch timer. The cast gives null if the order
    // changes, and the test stops here before using it.
    QVERIFY(batchTimer && rangeLine);
    session.setNow(21000);
    roaster->startBatch();
    for (qint64 t = 22000; t <= 52000; t += 1000)
        session.feedAndTick(0, 0, t, double(t) / 100.0);
    {
        // Clear is triggered with the clock at 52000, 31 seconds into the batch. A start wrongly
        // moved to that moment would show 0:21 at the end.
        MessageBoxAnswer discard(QMessageBox::Discard);
        entry(menuNamed(&window, "&Batch"), "Clear")->trigger();
        QCOMPARE(discard.questions().size(), 1);
    }
    QVERIFY(session.liveValueColumn(0)->samples().isEmpty());

    for (qint64 t = 53000; t <= 73000; t += 1000)
        session.feedAndTick(0, 0, t, double(t) / 100.0);
    // Both displays are refreshed by hand at clock time 73000, which is 52 seconds after the start
    // at 21000.
    batchTimer->update();
    range->updateTimer();
    QCOMPARE(batchTimer->batchText(), QStringLiteral("00:52"));
    // The first reading after the clearing was fed at 53000: 53000 - 21000 = 32000, with the value
    // 53000 / 100 = 530.
    QCOMPARE(session.liveValueColumn(0)->samples().first(), Measurement(32000, 530.0));
    QVERIFY2(rangeLine->text().startsWith(QStringLiteral("Dev: 0:52/")), qPrintable(rangeLine->text()));
    roaster->endBatch();
    // The range's own text still reads 0:52 once the batch has ended, so the end works from the
    // same start.
    QVERIFY2(range->text().startsWith(QStringLiteral("Dev: 0:52/")), qPrintable(range->text()));
}

// Two presses of the button give two windows over one session. The session lives as long as a
// window holds it, and the last one to close has to ask about the batch being roasted.
void RoastingWindowTest::roastCoffeeSharesOneRoaster()
{
    TestMachine machine = twoChannelMachine();
    auto *launch = new LaunchWindow;
    launch->show();
    auto *roast = launch->findChild<QPushButton *>(QStringLiteral("roastCoffee"));
    QTest::mouseClick(roast, Qt::LeftButton);
    QTest::mouseClick(roast, Qt::LeftButton);
    const QList<RoastingWindow *> windows = roastingWindows();
    QCOMPARE(windows.size(), 2);
    QCOMPARE(windows.at(0)->roaster(), windows.at(1)->roaster());
    QCOMPARE(windows.at(0)->roaster()->key(), machine.key());
    QCOMPARE(QSettings().value(QLatin1String(M::MachineSelectionIndex)).toInt(), 0);

    // Closing the launch window leaves the session with its windows.
    QPointer<Roaster> roaster = windows.at(0)->roaster();
    launch->close();
    runDeferredDeletes();
    QVERIFY(roaster);
    roaster->startBatch();
    // Another window still shows the session, so this close goes through without a question even
    // though a batch is running.
    windows.at(0)->close();
    runDeferredDeletes();
    QVERIFY(roaster);
    // The last window ends the session with the batch being roasted.
    QPointer<RoastingWindow> last = windows.at(1);
    {
        MessageBoxAnswer cancel(QMessageBox::Cancel);
        // close() gives false when the window refuses, which is how Cancel shows here.
        QVERIFY(!last->close());
        QCOMPARE(cancel.questions().size(), 1);
        QVERIFY2(cancel.questions().first().contains(QStringLiteral("being roasted")),
                 qPrintable(cancel.questions().first()));
    }
    // Run after the refused close too, to show that no delete had been posted for the window or
    // its session.
    runDeferredDeletes();
    QVERIFY(last && last->isVisible());
    QVERIFY(roaster);
    QCOMPARE(roaster->unkeptBatch(), Roaster::UnkeptBatch::BeingRoasted);
    {
        MessageBoxAnswer discard(QMessageBox::Discard);
        QVERIFY(last->close());
        QCOMPARE(discard.questions().size(), 1);
    }
    // The delete of the last window releases the session, and the roaster goes with it.
    runDeferredDeletes();
    QVERIFY(!roaster);
}

// Choosing another machine gives the next window a session of its own. The window opened before
// keeps its session and goes on controlling it until it closes.
void RoastingWindowTest::switchingMachinesKeepsOldWindowsWorking()
{
    TestMachine first = twoChannelMachine();
    TestMachine second = twoChannelMachine(QStringLiteral("Roaster B"));
    auto *launch = new LaunchWindow;
    launch->show();
    auto *selector = launch->findChild<RoasterSelector *>();
    auto *roast = launch->findChild<QPushButton *>(QStringLiteral("roastCoffee"));
    QTest::mouseClick(roast, Qt::LeftButton);
    QPointer<Roaster> old = roastingWindows().first()->roaster();
    RoastingWindow *oldWindow = roastingWindows().first();

    // The selection alone opens nothing; the press on the button below builds the new session and
    // stores the index.
    selector->setCurrentIndex(1);
    QTest::mouseClick(roast, Qt::LeftButton);
    QCOMPARE(QSettings().value(QLatin1String(M::MachineSelectionIndex)).toInt(), 1);
    QCOMPARE(roastingWindows().size(), 2);
    QVERIFY(old);
    Roaster *current = nullptr;
    // The new window is found by leaving out the known old one, since the order of the list says
    // nothing about age.
    for (RoastingWindow *window : roastingWindows()) {
        if (window != oldWindow)
            current = window->roaster();
    }
    QVERIFY(current && current != old);
    QCOMPARE(current->key(), second.key());

    // The old window still drives its own session.
    entry(menuNamed(oldWindow, "&Batch"), "Start Batch")->trigger();
    entry(menuNamed(oldWindow, "&Batch"), "Stop Batch")->trigger();
    // Column 2 is the note column, after Bean and Air. The End note shows that both menu entries
    // reached the old session and not the new one.
    QCOMPARE(old->model()->batches().first()->column(2)->notes().last().text, QStringLiteral("End"));
    {
        // The session ends with its last window, and its batch ended unkept.
        MessageBoxAnswer discard(QMessageBox::Discard);
        oldWindow->close();
        QCOMPARE(discard.questions().size(), 1);
    }
    runDeferredDeletes();
    // The launch window holds the second machine's session by now, so nothing is left to keep the
    // first one alive.
    QVERIFY(!old);

    // Back to the first machine: a new session is built for it.
    selector->setCurrentIndex(0);
    QTest::mouseClick(roast, Qt::LeftButton);
    // The second machine's window and the one just opened; the old window is gone.
    QCOMPARE(roastingWindows().size(), 2);
    QVERIFY(first.key() != second.key());
}

// A question is due just when pressing the button would end a session with an unkept batch. With a
// record window holding the batch, or a roasting window still showing the session, nothing is lost
// and nothing is asked.
void RoastingWindowTest::roastCoffeeAsksBeforeEndingAnUnkeptSession_data()
{
    QTest::addColumn<BatchState>("state");
    QTest::addColumn<bool>("changedConfiguration"); // else another roaster is chosen
    QTest::addColumn<bool>("windowOpen");
    QTest::addColumn<QString>("asked");
    QTest::newRow("another roaster, being roasted") << BatchState::BeingRoasted << false << false
                                                    << "is being roasted";
    QTest::newRow("another roaster, ended") << BatchState::Ended << false << false << "ended has not been";
    QTest::newRow("changed configuration, ended") << BatchState::Ended << true << false << "ended has not been";
    QTest::newRow("another roaster, recorded") << BatchState::Recorded << false << false << QString();
    QTest::newRow("another roaster, its window open") << BatchState::Ended << false << true << QString();
}

// Roast Coffee replaces the session that no roasting window holds any more.
void RoastingWindowTest::roastCoffeeAsksBeforeEndingAnUnkeptSession()
{
    // Closes the roasting window in most rows, so that the launch window alone holds the session,
    // and then makes the button need a new session. Cancel must leave everything as it is; Discard
    // must bring the new window and let the old session go.
    QFETCH(BatchState, state);
    QFETCH(bool, changedConfiguration);
    QFETCH(bool, windowOpen);
    QFETCH(QString, asked);
    TestMachine first = twoChannelMachine();
    TestMachine second = twoChannelMachine(QStringLiteral("Roaster B"));
    auto *launch = new LaunchWindow;
    launch->show();
    auto *roast = launch->findChild<QPushButton *>(QStringLiteral("roastCoffee"));
    QTest::mouseClick(roast, Qt::LeftButton);
    RoastingWindow *window = roastingWindows().first();
    QPointer<Roaster> old = window->roaster();
    if (state == BatchState::Recorded)
        openBatchRecord(window)->findChild<QPushButton *>(QStringLiteral("noProfile"))->click();
    old->startBatch();
    if (state != BatchState::BeingRoasted)
        old->endBatch();
    // Taken before the window closes, to compare with the batch after the refused change.
    const QByteArray batch = old->model()->batches().first()->toXml();
    if (!windowOpen) {
        window->close(); // the launch window holds the session on
        runDeferredDeletes();
        QVERIFY(old);
    }
    // The same machine stays selected, but its configuration no longer matches what the session
    // was built with. That calls for a new session just as another choice of machine does.
    if (changedConfiguration)
        first.set(QStringLiteral("graphDuration"), 7);
    else
        launch->findChild<RoasterSelector *>()->setCurrentIndex(1);
    // 1 when the old window stays open and 0 otherwise, which serves as the base for the counts
    // below.
    const int windows = roastingWindows().size();

    if (!asked.isEmpty()) {
        MessageBoxAnswer cancel(QMessageBox::Cancel);
        QTest::mouseClick(roast, Qt::LeftButton);
        QCOMPARE(cancel.questions().size(), 1);
        QVERIFY2(cancel.questions().first().contains(asked), qPrintable(cancel.questions().first()));
        // Cancel opens no new window and leaves the old session with its batch untouched.
        QCOMPARE(roastingWindows().size(), windows);
        QVERIFY(old);
        QCOMPARE(old->model()->batches().first()->toXml(), batch);
    }
    MessageBoxAnswer discard(QMessageBox::Discard);
    QTest::mouseClick(roast, Qt::LeftButton);
    QCOMPARE(discard.questions().size(), asked.isEmpty() ? 0 : 1);
    QCOMPARE(roastingWindows().size(), windows + 1);
    runDeferredDeletes();
    // An open window keeps the old session alive. Without one, the replaced session is destroyed.
    QCOMPARE(bool(old), windowOpen);
    int overOld = 0;
    // When the old roaster is gone its pointer is null and matches no window, so the sum is 0.
    for (const RoastingWindow *open : roastingWindows())
        overOld += open->roaster() == old.data() ? 1 : 0;
    QCOMPARE(overOld, windowOpen ? 1 : 0); // the new window shows the new session
}

// A session that no roasting window shows any more goes with the launch
// window that holds it.
void RoastingWindowTest::closingTheLaunchWindowAsksForTheSessionItHolds()
{
    // The roasting window closes without a question because the launch window still holds the
    // session. The question moves on to the launch window, whose close would end it.
    TestMachine machine = twoChannelMachine();
    QPointer<LaunchWindow> launch = new LaunchWindow;
    launch->show();
    QTest::mouseClick(launch->findChild<QPushButton *>(QStringLiteral("roastCoffee")), Qt::LeftButton);
    RoastingWindow *window = roastingWindows().first();
    QPointer<Roaster> roaster = window->roaster();
    roaster->startBatch();
    roaster->endBatch();
    window->close();
    runDeferredDeletes();
    {
        MessageBoxAnswer cancel(QMessageBox::Cancel);
        QVERIFY(!launch->close());
        QCOMPARE(cancel.questions().size(), 1);
    }
    runDeferredDeletes();
    // The refused close leaves the launch window open and the session alive, even after pending
    // deletes have run.
    QVERIFY(launch && launch->isVisible());
    QVERIFY(roaster);
    {
        MessageBoxAnswer discard(QMessageBox::Discard);
        QVERIFY(launch->close());
        QCOMPARE(discard.questions().size(), 1);
    }
    runDeferredDeletes();
    QVERIFY(!launch);
    // The roaster goes together with the launch window that was its last holder.
    QVERIFY(!roaster);
}

// What an end by signal writes: one new file each time, named after the
// machine in a form that is no path, never over an earlier one.
void RoastingWindowTest::writtenRoastLogsNeverOverwriteEachOther()
{
    // Comes first, so that the rescue writes below this temporary folder and not among real data.
    // The check on folder() further down confirms it.
    TemporaryDataFolder data;
    QVERIFY(data.isValid());
    // The name would leave the folder if it were used as a path. In the file name the "ö", the
    // colon with its space, and the slash each become one underscore, which gives "_R_ster_1_2".
    TestMachine machine = twoChannelMachine(QStringLiteral("../Röster: 1/2"));
    TestSession session(machine.key());
    session.roaster()->startBatch();
    session.feedAndTick(0, 0, 30000, 380.0);
    // The batch is still being roasted and is written three times in quick succession, which would
    // give equal names if they depended on the machine and the second alone.
    QStringList written;
    for (int i = 0; i < 3; ++i)
        written += UnkeptBatchRescue::writeAll();
    QCOMPARE(written.size(), 3);
    // A set drops duplicates, so a size of 3 means three different paths.
    QCOMPARE(QSet<QString>(written.cbegin(), written.cend()).size(), 3);
    const QDir folder(UnkeptBatchRescue::folder());
    QVERIFY(folder.path().startsWith(data.path()));
    for (const QString &path : std::as_const(written)) {
        QCOMPARE(QFileInfo(path).dir(), folder);
        QVERIFY2(QFileInfo(path).fileName().contains(QStringLiteral("_R_ster_1_2")), qPrintable(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), session.liveBatch()->toXml());
    }
    // The paths not yet told to the operator come back in the order in which they were written.
    QCOMPARE(UnkeptBatchRescue::takeUntold(), written);
}

// The first window follows the batch from its start, while the second has to take recording state,
// time and translation from the session as it is built. All graphs of both have to agree.
void RoastingWindowTest::aWindowOpenedDuringABatchShowsTheSameMarker()
{
    TestMachine machine = twoChannelMachine();
    TestSession session(machine.key());
    RoastingWindow first(session.shared());
    session.roaster()->startBatch();
    // Set before the second window exists, so that window cannot have learned of it through a
    // change signal.
    session.roaster()->setLiveTranslation(41000);
    for (qint64 t = 1000; t <= 95000; t += 1000)
        session.feedAndTick(0, 0, t, 300.0);

    RoastingWindow second(session.shared());
    const auto graphsOf = [](RoastingWindow &window) {
        return window.findChildren<GraphWidget *>();
    };
    QCOMPARE(graphsOf(second).size(), graphsOf(first).size());
    for (const QList<GraphWidget *> &graphs : {graphsOf(first), graphsOf(second)}) {
        for (const GraphWidget *graph : graphs) {
            QVERIFY(graph->isRecording());
            QCOMPARE(graph->recordingTime(), qint64(95000));
            QCOMPARE(graph->liveTranslation(), qint64(41000));
        }
    }
}

// Counts as a check on cost: a reading that merely moves the newest row on must not make the table
// paint all its rows again.
void RoastingWindowTest::aReadingRepaintsOnlyTheRowsItChanged()
{
    TestMachine machine = twoChannelMachine();
    TestSession session(machine.key());
    RoastingWindow window(session.shared());
    window.resize(900, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    session.roaster()->startBatch();
    for (qint64 t = 1000; t <= 40000; t += 1000)
        session.feedAndTick(0, 0, t, 300.0);
    auto *table = window.findChild<QTableView *>();
    MultiBatchModel *model = session.roaster()->model();
    QTRY_COMPARE(model->currentRow(), model->rowCount() - 1);
    // Lets repaints left over from the first 40 readings finish, so that they are not collected as
    // part of the one under test.
    QTest::qWait(250); // past the window's repaint spacing

    // Adds up the areas of all paint events it sees. Returning false lets the events go on to the
    // table, so watching does not change the painting.
    struct PaintedRegion : QObject
    {
        QRegion region;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                region += static_cast<QPaintEvent *>(event)->region();
            return false;
        }
    } painted;
    // A table view paints its cells in the viewport, so the filter sits there and not on the view.
    // The regions it collects then share the coordinates of visualRect().
    table->viewport()->installEventFilter(&painted);
    const int rows = model->rowCount();
    // A quarter of a second after the last reading, so the newest row changes its values without a
    // further row being added. The row count below confirms that.
    session.feedAndTick(0, 0, 40250, 301.0);
    QTRY_VERIFY(!painted.region.isEmpty());
    QCOMPARE(model->rowCount(), rows); // the newest row moved on, no row came
    const QRect newest = table->visualRect(model->index(model->rowCount() - 1, 0));
    QVERIFY(painted.region.intersects(newest));
    // The rows above it are not painted again.
    const QRect first = table->visualRect(model->index(0, 0));
    QVERIFY(!painted.region.intersects(first));
    // An upper limit on the whole painted area as well, since leaving out the first row alone
    // would still allow nearly the full table to be painted.
    QVERIFY(painted.region.boundingRect().height() < table->viewport()->height() / 2);
}

// Written out because the tests need this program's own Application class. The screen and the
// environment are built before it and destroyed after it, so both are in place for its whole life.
// The moc output is included at the end because the test class is declared in a source file.
int main(int argc, char **argv)
{
    // A desktop's screen, which holds the window sizes roasteries use.
    OffscreenScreen screen(1920, 1080);
    TestEnvironment environment;
    Application app(argc, argv);
    RoastingWindowTest test;
    // The number of failed tests becomes the exit code, so 0 means that all passed.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_roastingwindow.moc"
