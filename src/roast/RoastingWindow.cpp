/*
 * Shows one roasting session in a main window: the session's models supply the indicators,
 * controls, batch table and graphs, and the menus drive the session. The constructor builds the
 * panes first, then gives them default sizes, then lays the machine's saved layout over those. The
 * session is held by shared pointer, so several windows can show it, and it lives at least as long
 * as each of them. Opening, clearing and closing first ask about a batch that would be lost.
 * Problems appear as lines in the status bar, fed by signals from the session and by the window
 * itself.
 */
#include "RoastingWindow.h"

#include "BatchTableDelegate.h"
#include "ComponentModel.h"
#include "DeviceStatus.h"
#include "EmptyDisplay.h"
#include "MultiBatchModel.h"
#include "NewBatchWindow.h"
#include "NoticeLabel.h"
#include "NoticeLines.h"
#include "QuitMenu.h"
#include "ReportsMenu.h"
#include "Roaster.h"
#include "SplitterState.h"
#include "TimerDisplay.h"
#include "UnkeptBatchQuestion.h"
#include "UpdateThrottle.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QSaveFile>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>
#include <QtDebug>

#include <algorithm>

namespace {

// These names are the keys of the stored layout. Renaming one makes the window miss what users
// have saved under it.
const char *const WindowGroup = "RoastingWindow";
const char *const CentralSplitKey = "centralSplit";
const char *const IndicatorsSplitKey = "indicatorsSplit";
const char *const DataViewsSplitKey = "dataViewsSplit";
const char *const GraphsSplitKey = "graphsSplit";
const char *const TimerSplitKey = "timerSplit";
const char *const ColumnWidthsGroup = "tableColumnWidths";
constexpr int DefaultColumnWidth = 80;
// The data split's opening shares: the graphs are what the operator watches,
// so the table scrolls sideways when its columns need more than its share.
constexpr int TableShare = 400;
// A splitter scales the sizes it is given to the room it has, so the two shares act as a ratio:
// 1000 pixels split into 400 and 600, 1500 into about 600 and 900.
constexpr int GraphsShare = 600;
// The shortest time between two repaints of the window, ms: at most ten
// frames a second, however fast the sample interval.
constexpr int RepaintPeriod = 100;

// The splitter has no parent yet. It is owned once it is added to another splitter or a layout, or
// made the central widget.
QSplitter *newSplitter(Qt::Orientation orientation)
{
    auto *splitter = new QSplitter(orientation);
    splitter->setHandleWidth(3);
    return splitter;
}

// The batch table asks for its share of the data split, however many
// columns it has.
class BatchTableView : public QTableView
{
public:
    QSize sizeHint() const override { return {TableShare, QTableView::sizeHint().height()}; }
};

} // namespace

RoastingWindow::RoastingWindow(std::shared_ptr<Roaster> roaster)
    : QuirelWindow(QLatin1String(WindowGroup)),
      m_roaster(std::move(roaster)),
      m_table(new BatchTableView),
      m_centralSplit(newSplitter(Qt::Vertical)),
      m_indicatorsSplit(newSplitter(Qt::Horizontal)),
      m_dataViewsSplit(newSplitter(Qt::Horizontal)),
      m_graphsSplit(newSplitter(Qt::Vertical))
{
    new UpdateThrottle(this, RepaintPeriod);
    // With an interval of 0 the timer fires once control is back in the event loop, after the code
    // that reported the row has finished.
    m_autoScrollTimer.setSingleShot(true);
    m_autoScrollTimer.setInterval(0);
    // Dragging a handle stops at an indicator's minimum size, so no reading can be pushed out of
    // sight.
    m_indicatorsSplit->setChildrenCollapsible(false);
    m_table->setObjectName(QStringLiteral("batchTable"));
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setItemDelegate(new BatchTableDelegate(m_table));

    buildMenus();
    buildIndicators();
    m_centralSplit->addWidget(m_indicatorsSplit);
    m_centralSplit->addWidget(buildLowerPart());
    setCentralWidget(m_centralSplit);

    // Sizes apply only to panes that are already in their splitters, so both calls must follow the
    // building above. The saved state comes second because it has to win over the defaults.
    setDefaultSizes();
    restoreSavedState();

    connect(m_roaster.get(), &Roaster::raiseRequest, this, &QWidget::raise);
    connect(m_roaster.get(), &Roaster::raiseRequest, this, &QWidget::activateWindow);
    // The signal reports only later changes, so the present title is set by hand. The notices
    // below start from their current text for the same reason.
    setTitle(m_roaster->title());
    connect(m_roaster.get(), &Roaster::windowTitleChanged, this, &RoastingWindow::setTitle);

    // The session's notices, each on a line of its own: a reference read
    // only in part, a batch nobody will record, the window's own messages
    // and lost devices. The window shows no dialogs.
    auto *notices = new NoticeLines;
    NoticeLabel *referenceStatus = notices->add(QStringLiteral("referenceStatus"), m_roaster->referenceProblem());
    connect(m_roaster.get(), &Roaster::referenceProblemChanged, referenceStatus, &NoticeLabel::setNotice);
    NoticeLabel *recordStatus = notices->add(QStringLiteral("recordStatus"), m_roaster->recordNotice());
    connect(m_roaster.get(), &Roaster::recordNoticeChanged, recordStatus, &NoticeLabel::setNotice);
    // This line belongs to the window, not to the session. showMessage() writes through the
    // pointer, so it must not be called before this point.
    m_message = notices->add(QStringLiteral("messageStatus"));
    DeviceStatus *devices = m_roaster->deviceStatus();
    NoticeLabel *deviceStatus = notices->add(QStringLiteral("deviceStatus"), devices->text());
    connect(devices, &DeviceStatus::textChanged, deviceStatus, &NoticeLabel::setNotice);
    statusBar()->addWidget(notices, 1);
}

// Members are destroyed before the base class deletes its child widgets, and m_roaster may be the
// last reference to the session. Left to the base class, the displays could outlive their models.
// takeCentralWidget() passes ownership to the caller, hence the delete.
RoastingWindow::~RoastingWindow()
{
    // The displays go while the models that feed them still exist.
    delete takeCentralWidget();
}

// Actions that need nothing from the window are connected straight to the session. Those that need
// a file dialog, a new window or a question about an unkept batch go through a method of this
// class.
void RoastingWindow::buildMenus()
{
    Roaster *roaster = m_roaster.get();

    QMenu *fileMenu = menuBar()->addMenu(tr("&File"));
    QAction *open = fileMenu->addAction(tr("&Open"), this, &RoastingWindow::openFile);
    open->setShortcut(QKeySequence::Open);
    QAction *save = fileMenu->addAction(tr("&Save"), this, &RoastingWindow::saveFile);
    save->setShortcut(QKeySequence::Save);
    fileMenu->addSeparator();
    QuitMenu::addQuitAction(fileMenu, tr("&Quit"));

    QMenu *batchMenu = menuBar()->addMenu(tr("&Batch"));
    QAction *newBatch = batchMenu->addAction(tr("&New Batch"), this, &RoastingWindow::openNewBatchWindow);
    newBatch->setShortcut(QKeySequence::New);
    batchMenu->addSeparator();
    batchMenu->addAction(tr("Start Batch"), roaster, &Roaster::startBatch);
    batchMenu->addAction(tr("Stop Batch"), roaster, &Roaster::endBatch);
    batchMenu->addSeparator();
    batchMenu->addAction(tr("Clear"), this, &RoastingWindow::clearBatches)->setShortcut(QKeySequence(tr("Ctrl+L")));

    QMenu *toolsMenu = menuBar()->addMenu(tr("&Tools"));
    toolsMenu->addAction(tr("Immediate Translation"), roaster, &Roaster::translateImmediately)
        ->setShortcut(QKeySequence(tr("Ctrl+T")));
    toolsMenu->addAction(tr("Reset Translation"), roaster, &Roaster::resetTranslation)
        ->setShortcut(QKeySequence(tr("Ctrl+R")));

    ReportsMenu::plugInto(this);

    QMenu *settingsMenu = menuBar()->addMenu(tr("&Settings"));
    QMenu *resolutionMenu = settingsMenu->addMenu(tr("Table &Resolution"));
    const QList<std::pair<QString, qint64>> resolutions{
        {tr("1 second"), 1000},    {tr("5 seconds"), 5000},   {tr("10 seconds"), 10000},
        {tr("15 seconds"), 15000}, {tr("30 seconds"), 30000}, {tr("1 minute"), 60000}};
    for (const auto &[text, milliseconds] : resolutions) {
        // A structured binding cannot be captured by a lambda in C++17, so the step gets a name of
        // its own. It is captured by value because the list is gone by the time the action is
        // triggered.
        const qint64 step = milliseconds;
        resolutionMenu->addAction(text, roaster, [roaster, step] { roaster->setTableResolution(step); });
    }
    QMenu *unitsMenu = settingsMenu->addMenu(tr("Temperature Units"));
    // The unit is set on the session's model, which other windows of the same session show too, so
    // the choice is not private to this window.
    MultiBatchModel *model = roaster->model();
    unitsMenu->addAction(tr("C"), model, [model] { model->setDisplayUnit(TemperatureUnit::Celsius); });
    unitsMenu->addAction(tr("F"), model, [model] { model->setDisplayUnit(TemperatureUnit::Fahrenheit); });
}

// Puts an empty pane at each end, so the splitter holds two panes more than there are indicators.
// setDefaultSizes() and the stored splitter state both depend on that count and order.
void RoastingWindow::buildIndicators()
{
    m_indicatorsSplit->addWidget(new EmptyDisplay);
    for (ComponentModel *indicator : m_roaster->indicators()) {
        QWidget *display = indicator->createDisplay();
        // The timer display has an inner layout that is saved separately, so it is remembered
        // here. Should several indicators create one, the last is kept.
        if (auto *timer = qobject_cast<TimerDisplay *>(display))
            m_timerDisplay = timer;
        m_indicatorsSplit->addWidget(display);
    }
    m_indicatorsSplit->addWidget(new EmptyDisplay);
}

// Stacks the row of controls above the split of table and graphs, which takes all the spare
// height. The returned widget has no parent; the caller hands it to the central splitter.
QWidget *RoastingWindow::buildLowerPart()
{
    auto *container = new QWidget;
    container->setContentsMargins(0, 0, 0, 0);
    auto *column = new QVBoxLayout(container);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *controlRow = new QWidget;
    auto *controls = new QHBoxLayout(controlRow);
    for (ComponentModel *control : m_roaster->controls())
        controls->addWidget(control->createDisplay());
    controls->addStretch();
    column->addWidget(controlRow);
    column->addWidget(m_dataViewsSplit, 1);

    MultiBatchModel *model = m_roaster->model();
    // The model must be set before the column widths are restored, since that method asks the
    // table's model for its column count.
    m_table->setModel(model);
    connect(&m_autoScrollTimer, &QTimer::timeout, this, &RoastingWindow::autoScrollTable);
    // Starting a running timer restarts it, so a burst of row updates ends in one scroll.
    // qOverload picks the start() without an interval, which keeps the 0 set in the constructor.
    connect(model, &MultiBatchModel::rowUpdate, &m_autoScrollTimer, qOverload<>(&QTimer::start));
    connect(model, &MultiBatchModel::columnsChanged, this, &RoastingWindow::restoreTableColumnWidths);
    restoreTableColumnWidths();

    m_dataViewsSplit->addWidget(m_table);
    m_dataViewsSplit->addWidget(m_graphsSplit);
    for (ComponentModel *graph : m_roaster->graphs())
        m_graphsSplit->addWidget(graph->createDisplay());
    return container;
}

void RoastingWindow::setDefaultSizes()
{
    // The indicators are read from across the roaster: the row opens with
    // two lines of the default font to spare for the values to grow into,
    // and keeps its height while the window's height changes.
    const int readableRow = m_indicatorsSplit->minimumSizeHint().height() + 2 * fontMetrics().height();
    // With a minimum height of 60 and a font height of 16 the row asks for 60 + 2 * 16 = 92; 50 is
    // the floor for a row with almost no content.
    m_centralSplit->setSizes({std::max(50, readableRow), 950});
    m_centralSplit->setStretchFactor(1, 1);
    // One size per pane, the empty ends included: three indicators give 5, 600, 200, 200, 5. The
    // first indicator opens widest.
    QList<int> indicatorSizes{5, 600};
    for (int i = 1; i < m_roaster->indicators().size(); ++i)
        indicatorSizes.append(200);
    indicatorSizes.append(5);
    m_indicatorsSplit->setSizes(indicatorSizes);
    m_dataViewsSplit->setSizes({TableShare, GraphsShare});
    // The first graph dominates: three graphs give 800, 100, 100, so it opens with about four
    // fifths of the height.
    QList<int> graphSizes{800};
    for (int i = 1; i < m_roaster->graphs().size(); ++i)
        graphSizes.append(100);
    m_graphsSplit->setSizes(graphSizes);
}

// The slash nests settings groups, so a machine with the key "A" keeps its layout under
// RoastingWindow/A, apart from that of other machines.
QString RoastingWindow::machineStateGroup() const
{
    return QLatin1String(WindowGroup) + QLatin1Char('/') + m_roaster->key();
}

void RoastingWindow::restoreSavedState()
{
    QSettings settings;
    settings.beginGroup(machineStateGroup());
    // saveState() writes this key on each call, so its absence means that no layout was saved for
    // this machine and the defaults stand.
    if (!settings.contains(QLatin1String(CentralSplitKey)))
        return;
    // Each splitter keeps its default sizes when its stored state is for
    // another number of panes.
    SplitterState::restore(m_centralSplit, settings.value(QLatin1String(CentralSplitKey)).toByteArray());
    SplitterState::restore(m_indicatorsSplit, settings.value(QLatin1String(IndicatorsSplitKey)).toByteArray());
    SplitterState::restore(m_dataViewsSplit, settings.value(QLatin1String(DataViewsSplitKey)).toByteArray());
    SplitterState::restore(m_graphsSplit, settings.value(QLatin1String(GraphsSplitKey)).toByteArray());
    // Checked by itself, because a layout saved while the machine had no timer display lacks this
    // key.
    if (m_timerDisplay && settings.contains(QLatin1String(TimerSplitKey)))
        m_timerDisplay->restoreState(settings.value(QLatin1String(TimerSplitKey)).toByteArray());
}

void RoastingWindow::saveState()
{
    QSettings settings;
    settings.beginGroup(machineStateGroup());
    settings.setValue(QLatin1String(CentralSplitKey), m_centralSplit->saveState());
    settings.setValue(QLatin1String(IndicatorsSplitKey), m_indicatorsSplit->saveState());
    settings.setValue(QLatin1String(DataViewsSplitKey), m_dataViewsSplit->saveState());
    settings.setValue(QLatin1String(GraphsSplitKey), m_graphsSplit->saveState());
    if (m_timerDisplay)
        settings.setValue(QLatin1String(TimerSplitKey), m_timerDisplay->saveState());
    // From here on keys land in the nested group, so the splitter states have to be written before
    // this line.
    settings.beginGroup(QLatin1String(ColumnWidthsGroup));
    const int columns = m_table->model()->columnCount();
    for (int i = 0; i < columns; ++i) {
        // A hidden column reports a width of 0. Skipping it leaves the width stored earlier in
        // place for when the column shows again.
        const int width = m_table->columnWidth(i);
        if (width != 0)
            settings.setValue(QString::number(i), width);
    }
}

// Nothing is saved until the question is settled; an ignored event leaves the window open and its
// stored layout untouched.
void RoastingWindow::closeEvent(QCloseEvent *event)
{
    // The last window over a session that the launch window let go of ends it.
    if (!UnkeptBatchQuestion::allowsDropping(m_roaster, false, this)) {
        event->ignore();
        return;
    }
    saveState();
    QuirelWindow::closeEvent(event);
}

// Runs while the window is built and again whenever the model's columns change. Widths are stored
// by column position, not by title, so a column takes the width last saved for its place.
void RoastingWindow::restoreTableColumnWidths()
{
    QSettings settings;
    settings.beginGroup(machineStateGroup());
    settings.beginGroup(QLatin1String(ColumnWidthsGroup));
    const int columns = m_table->model()->columnCount();
    for (int i = 0; i < columns; ++i) {
        // A column never stored opens wide enough for its title.
        const int opening = std::max(DefaultColumnWidth, m_table->horizontalHeader()->sectionSizeHint(i));
        // If the title needs 120 pixels, a column without an entry opens at max(80, 120) = 120,
        // while a stored 95 is used as it is. A stored 0, or text that is not a number, falls back
        // to the opening width, so no column vanishes.
        const int width = settings.value(QString::number(i), opening).toInt();
        m_table->setColumnWidth(i, width == 0 ? opening : width);
    }
}

// The current row is read when the timer fires, not when the update was signalled, so the table
// goes to the latest row even after several updates.
void RoastingWindow::autoScrollTable()
{
    MultiBatchModel *model = m_roaster->model();
    m_table->scrollTo(model->index(model->currentRow(), 0), QAbstractItemView::PositionAtCenter);
}

void RoastingWindow::setTitle(const QString &title)
{
    setWindowTitle(title.isEmpty() ? tr("Roasting Window - Quirel") : tr("%1 - Quirel").arg(title));
}

void RoastingWindow::openFile()
{
    // The file is chosen before the question about the unkept batch, so cancelling the dialog asks
    // nothing further.
    const QString fileName = QFileDialog::getOpenFileName(this, tr("Open Quirel XML file"));
    if (fileName.isEmpty() || !UnkeptBatchQuestion::allowsLoad(m_roaster.get(), this))
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Roasting window: cannot read" << fileName << file.errorString();
        return;
    }
    // The file closes when this function returns, so the session can read from it only during this
    // call. The title is the bare name, without its directory.
    m_roaster->loadBatch(&file, QFileInfo(fileName).fileName());
}

void RoastingWindow::saveFile()
{
    const QString fileName = QFileDialog::getSaveFileName(this, tr("Save Quirel XML file"));
    if (fileName.isEmpty())
        return;
    // Written aside and put in place whole, so a failed write never leaves
    // half a document under the name.
    QSaveFile file(fileName);
    // The chain stops at the first step that fails: opening, writing the document, or committing.
    // The problem text stays empty only when all three went through. After cancelWriting() a file
    // that already had this name keeps its old content.
    QString problem;
    if (!file.open(QIODevice::WriteOnly))
        problem = file.errorString();
    else if (!(problem = m_roaster->saveLiveBatch(&file)).isEmpty())
        file.cancelWriting();
    else if (!file.commit())
        problem = file.errorString();
    if (problem.isEmpty()) {
        // Marked only after the commit, because from then on the session no longer counts the
        // batch as one that would be lost.
        m_roaster->markLiveBatchKept();
        return;
    }
    qWarning().noquote() << "Roasting window: saving" << fileName << "failed:" << problem;
    // The two-argument arg() fills both places in one pass, so a file name that itself contains
    // "%2" is shown unchanged. Two chained calls would put the problem text into the name.
    showMessage(tr("The batch was not saved to %1: %2").arg(fileName, problem));
}

void RoastingWindow::clearBatches()
{
    if (UnkeptBatchQuestion::allowsClear(m_roaster.get(), this))
        m_roaster->clearAll();
}

// There is one line for the window's own messages, so a new text replaces the one before.
void RoastingWindow::showMessage(const QString &text)
{
    m_message->setNotice(text);
}

void RoastingWindow::openNewBatchWindow()
{
    // The record window has no parent, so it is a top-level window that is not destroyed along
    // with this one. It is handed a plain pointer and does not keep the session alive.
    auto *record = new NewBatchWindow;
    record->setRoaster(m_roaster.get());
    record->show();
}
