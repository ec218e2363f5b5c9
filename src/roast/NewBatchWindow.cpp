/*
 * Builds the form in which an ended roast is recorded, with its coffee, green weights, roasted
 * weight and notes, and saves it to the database or its log to a file. Lists, plans and the save
 * go out through send() and are answered later in a receiving method, so flags mark what is still
 * on its way. The start time has to arrive through setTimestamp() before setBatchData(), which
 * fixes both for good. refusalReason() judges whether the record can be saved, and
 * updateSaveState() has to run after a change to anything it reads. closeEvent() tells the roaster
 * whether the batch was kept.
 */
#include "NewBatchWindow.h"

#include "Application.h"
#include "Batch.h"
#include "DeleteButtonDelegate.h"
#include "ElidingComboBox.h"
#include "GreenItemDelegate.h"
#include "GreenSelectionModel.h"
#include "NumericEdit.h"
#include "QuitMenu.h"
#include "RequestInfo.h"
#include "Roaster.h"
#include "StorageInterface.h"
#include "TextHelpers.h"
#include "UnkeptBatchQuestion.h"
#include "WholeColumnsTableView.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtDebug>

#include <cmath>
#include <utility>

namespace {
const char *const ColumnWidthsGroup = "tableColumnWidths";
// Widths are stored and restored for columns 0 to 3, with the column number as the settings key.
const int GreenColumnCount = 4;
// Until the operator sizes it, the coffee column leaves room for a coffee's
// name and id; the view's default cuts most names.
const int DefaultCoffeeColumnWidth = 260;
// The stock and bags of a coffee as the Remaining column shows them, at
// their widest in a roastery: until the operator sizes the column, it holds
// them on one line.
const char *const WidestRemaining = "00000.0 (000.00 bags)";
const qint64 MillisecondsPerHour = 3600000;

// The batch duration as PostgreSQL reads an interval for any length:
// "mm:ss.zzz" alone is refused from 60 minutes on.
QString durationText(qint64 ms)
{
    // Hours go in front and the rest below one hour is formatted as before: 3725500 ms is 1 hour
    // and 125500 ms, which gives "01:02:05.500". The hours are padded to two digits but may take
    // more.
    return QStringLiteral("%1:%2")
        .arg(ms / MillisecondsPerHour, 2, 10, QLatin1Char('0'))
        .arg(millisecondsToText(ms % MillisecondsPerHour));
}

// The total of the green weights as the uses store them, each rounded as its
// array text holds it, so that the record adds up to the stock it takes. The
// sum is rounded to 15 significant digits: what adding the doubles leaves
// beyond them is noise, which would make a stored 0.1 and 0.2 add up to
// 0.30000000000000004.
double totalOfStoredWeights(const QString &quantities)
{
    // Works on the array text and not on the weights it was made from, because the text is what
    // gets stored. An entry that is no number counts as 0.
    double total = 0.0;
    for (const QVariant &weight : sqlArrayToList(quantities))
        total += weight.toDouble();
    // The way through text does the rounding: 0.30000000000000004 becomes "0.3" and then 0.3. A
    // sum that overflowed stays infinite on this way, and refusalReason() relies on that to refuse
    // it.
    return QString::number(total, 'g', 15).toDouble();
}

// The box takes over the content through its layout. It has no parent itself until the caller puts
// it into one.
QGroupBox *groupBoxAround(const QString &title, QWidget *content)
{
    auto *box = new QGroupBox(title);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(content);
    return box;
}
} // namespace

// The widgets have to exist before the title, loss and save state are worked out, since those read
// them. The lists are asked for last, because their answer writes into the widgets as well.
NewBatchWindow::NewBatchWindow()
    : QuirelWindow(QStringLiteral("NewBatchWindow")),
      m_roastedItems(new QStandardItemModel(0, RoastedColumnCount, this)),
      m_greenSelection(new GreenSelectionModel),
      m_greenDelegate(new GreenItemDelegate(this))
{
    // The model was created without a parent, so this is what ties its lifetime to the window.
    m_greenSelection->setParent(this);
    // Row 0 is a blank coffee that stands for "nothing chosen yet". refusalReason() counts on it:
    // a current index of 0 or less is no choice, and a row count of 1 means that no coffee is
    // listed.
    m_roastedItems->appendRow(QList<QStandardItem *>{new QStandardItem, new QStandardItem,
                                                     new QStandardItem, new QStandardItem,
                                                     new QStandardItem});
    buildMenus();
    buildCentralWidget();
    setTitle();
    updateLoss();
    updateSaveState();
    requestLists();
}

NewBatchWindow::~NewBatchWindow() = default;

// Save in this menu writes the roast log to an XML file through saveFile(). The button at the
// bottom of the window is the one that stores the record in the database, through saveBatch().
void NewBatchWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(tr("&File"));
    QAction *save = file->addAction(tr("&Save"), this, &NewBatchWindow::saveFile);
    save->setShortcut(QKeySequence::Save);
    file->addSeparator();
    QuitMenu::addQuitAction(file, tr("&Quit"));

    QMenu *batch = menuBar()->addMenu(tr("&Batch"));
    // The new window shares this one's roaster but none of its entries, so a further batch of the
    // same session can be recorded while this window keeps its own.
    QAction *newBatch = batch->addAction(tr("&New Batch"), this, [this] {
        auto *window = new NewBatchWindow;
        window->setRoaster(m_roaster);
        window->show();
    });
    newBatch->setShortcut(QKeySequence::New);
}

// Widgets are made without a parent and get one when their layout is installed. Signals are
// connected at the very end, so filling in the initial values runs no handler; the constructor
// makes up for that with its own update calls.
void NewBatchWindow::buildCentralWidget()
{
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);

    auto *coffeeRow = new QHBoxLayout;
    coffeeRow->addWidget(new QLabel(tr("Roasted Coffee:")));
    m_roastedCoffee = new ElidingComboBox;
    m_roastedCoffee->setObjectName(QStringLiteral("roastedCoffee"));
    m_roastedCoffee->setModel(m_roastedItems);
    coffeeRow->addWidget(m_roastedCoffee, 1);
    layout->addLayout(coffeeRow);

    m_greenTable = new WholeColumnsTableView;
    m_greenTable->setObjectName(QStringLiteral("greenTable"));
    m_greenTable->setModel(m_greenSelection);
    // A text wider than its column is elided on its line, never wrapped onto
    // a second one that the row's height cuts off.
    m_greenTable->setWordWrap(false);
    // A view does not own its delegates. Both delegates set here have the window as their parent,
    // which keeps them alive as long as the table.
    m_greenTable->setItemDelegateForColumn(GreenSelectionModel::CoffeeColumn, m_greenDelegate);
    m_greenTable->setItemDelegateForColumn(GreenSelectionModel::DeleteColumn,
                                           new DeleteButtonDelegate(this));
    // Has to come before the header is connected to storeColumnWidths(). Otherwise setting the
    // default widths would overwrite the operator's stored ones before they are read.
    restoreColumnWidths();
    layout->addWidget(m_greenTable);

    auto *profileRow = new QHBoxLayout;
    auto *loadProfile = new QPushButton(tr("Load Profile"));
    loadProfile->setObjectName(QStringLiteral("loadProfile"));
    auto *noProfile = new QPushButton(tr("No Profile"));
    noProfile->setObjectName(QStringLiteral("noProfile"));
    profileRow->addWidget(loadProfile);
    profileRow->addWidget(noProfile);
    layout->addLayout(profileRow);

    auto *weightRow = new QHBoxLayout;
    m_greenWeight = new QLabel(QString::number(0.0, 'f', 2));
    m_greenWeight->setObjectName(QStringLiteral("greenWeight"));
    m_roastedWeight = new NumericEdit;
    m_roastedWeight->setObjectName(QStringLiteral("roastedWeight"));
    m_loss = new QLabel;
    m_loss->setObjectName(QStringLiteral("loss"));
    weightRow->addWidget(groupBoxAround(tr("Green Weight"), m_greenWeight));
    weightRow->addWidget(groupBoxAround(tr("Roasted Weight"), m_roastedWeight));
    weightRow->addWidget(groupBoxAround(tr("% Loss"), m_loss));
    layout->addLayout(weightRow);

    m_approved = new QCheckBox(tr("Approved"));
    m_approved->setObjectName(QStringLiteral("approved"));
    m_approved->setChecked(true);
    layout->addWidget(m_approved);
    m_saveAsPlan = new QCheckBox(tr("Save as Plan"));
    m_saveAsPlan->setObjectName(QStringLiteral("saveAsPlan"));
    layout->addWidget(m_saveAsPlan);
    layout->addWidget(new QLabel(tr("Notes")));
    m_notes = new QTextEdit;
    m_notes->setObjectName(QStringLiteral("notes"));
    layout->addWidget(m_notes);

    // Failures are told here: the window shows no dialogs.
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::PlainText); // database errors are no markup
    layout->addWidget(m_status);

    m_saveHint = new QLabel;
    m_saveHint->setObjectName(QStringLiteral("saveHint"));
    m_saveHint->setWordWrap(true);
    m_saveHint->setTextFormat(Qt::PlainText);
    layout->addWidget(m_saveHint);
    m_saveButton = new QPushButton(QStringLiteral("Save"));
    m_saveButton->setObjectName(QStringLiteral("save"));
    layout->addWidget(m_saveButton);
    setCentralWidget(central);

    connect(m_roastedCoffee, &QComboBox::currentTextChanged, this, &NewBatchWindow::setTitle);
    // Another choice refills the green rows from that coffee's stored recipe. The save state is
    // updated here as well as on a change of the total, because the choice itself decides whether
    // saving is allowed.
    connect(m_roastedCoffee, &QComboBox::currentIndexChanged, this, [this](int row) {
        selectGreenCoffees(row);
        updateSaveState();
    });
    // The loss and the save state both depend on the green total, so they follow it along with the
    // label.
    connect(m_greenSelection, &GreenSelectionModel::totalWeightChanged, this, [this] {
        showGreenWeight();
        updateLoss();
        updateSaveState();
    });
    connect(m_roastedWeight, &QLineEdit::textChanged, this, [this] {
        updateLoss();
        updateSaveState();
    });
    // The header reports no geometry change when only a section is resized.
    QHeaderView *header = m_greenTable->horizontalHeader();
    connect(header, &QHeaderView::geometriesChanged, this, &NewBatchWindow::storeColumnWidths);
    connect(header, &QHeaderView::sectionResized, this, &NewBatchWindow::storeColumnWidths);
    connect(loadProfile, &QPushButton::clicked, this, &NewBatchWindow::loadProfile);
    connect(noProfile, &QPushButton::clicked, this, &NewBatchWindow::chooseNoProfile);
    connect(m_saveButton, &QPushButton::clicked, this, &NewBatchWindow::saveBatch);
}

// Accepts null, which leaves the window without a session: profiles can then not be loaded, and
// saving needs a batch that was handed over earlier.
void NewBatchWindow::setRoaster(Roaster *roaster)
{
    // Drops every connection from the former roaster to this window, so that its end no longer
    // touches the save state here.
    if (m_roaster)
        disconnect(m_roaster, nullptr, this, nullptr);
    m_roaster = roaster;
    if (m_roaster)
        connect(m_roaster, &QObject::destroyed, this, &NewBatchWindow::updateSaveState);
    updateSaveState();
}

Roaster *NewBatchWindow::roaster() const
{
    return m_roaster;
}

// Repeating the current time does nothing and emits nothing, even when a batch is already held. A
// different time is taken until setBatchData() has run, and is refused with a message from then
// on.
void NewBatchWindow::setTimestamp(const QString &t)
{
    if (t == m_timestamp)
        return;
    if (m_hasBatchData) {
        // The time saved must stay that of the batch held.
        qDebug() << "Batch record window: keeps its ended batch; start" << t << "not taken";
        showStatus(tr("A new batch has started. This window keeps the batch it holds; "
                      "record the new one in a New Batch window."));
        return;
    }
    // Stored before the signal goes out, so that a slot asking this window for the time gets the
    // new one.
    m_timestamp = t;
    Q_EMIT timestampChanged(t);
    updateSaveState();
}

// The first batch wins: null and later batches are ignored. What the save needs is taken out of
// the batch and the roaster right here and no pointer to the batch is kept, so the record can
// still be saved after the session has gone.
void NewBatchWindow::setBatchData(Batch *batch)
{
    if (!batch || m_hasBatchData)
        return;
    // A problem met while writing the log is kept and not reported at once. saveFile() and
    // refusalReason() both refuse to save while it is set.
    m_roastLog = batch->toXml(&m_roastLogProblem);
    if (m_roaster)
        m_machineId = m_roaster->databaseId();
    m_duration = durationText(batch->untranslatedMaxTime());
    // From here on setTimestamp() refuses another time, and refusalReason() asks for the machine
    // id copied above instead of the roaster.
    m_hasBatchData = true;
    updateSaveState();
}

// Writes at the end through a cursor of its own, so a note arriving while the operator types
// elsewhere in the text does not land in the middle of it.
void NewBatchWindow::appendNote(const QString &note)
{
    // append() would read a note that looks like markup as rich text, and
    // the notes stored are what the editor then holds as plain text.
    QTextCursor cursor(m_notes->document());
    cursor.movePosition(QTextCursor::End);
    // An empty editor already has its first paragraph. Starting another one would put a blank line
    // before the first note.
    if (!m_notes->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(note);
}

void NewBatchWindow::setTitle()
{
    const QString coffee = m_roastedCoffee->currentText();
    setWindowTitle(coffee.isEmpty() ? tr("New Batch - Quirel 2")
                                    : tr("New Batch - %1 - Quirel 2").arg(coffee));
}

void NewBatchWindow::saveFile()
{
    const QString fileName = QFileDialog::getSaveFileName(this, tr("Save Quirel XML file"));
    if (fileName.isEmpty())
        return;
    if (!m_roastLogProblem.isEmpty()) {
        showStatus(tr("The batch cannot be saved: %1").arg(m_roastLogProblem));
        return;
    }
    // Written whole or not at all: a failed write leaves no half document.
    QSaveFile file(fileName);
    // The steps run in this order and the first failure ends them. A short write counts as a
    // failure, and the target file is replaced only by commit(), so the batch counts as kept only
    // after that.
    if (file.open(QIODevice::WriteOnly) && file.write(m_roastLog) == m_roastLog.size() && file.commit()) {
        m_batchKept = true;
        return;
    }
    qWarning().noquote() << "Batch record window: saving" << fileName << "failed:" << file.errorString();
    showStatus(tr("The batch was not saved to %1: %2").arg(fileName, file.errorString()));
}

// Takes over the request: it is deleted here when there is no storage, and otherwise once its
// answer has come. The receiver is a method of this window and runs with the result.
void NewBatchWindow::send(RequestInfo *request,
                          void (NewBatchWindow::*receiver)(const RequestResult &))
{
    Application *application = Application::instance();
    if (!application || !application->storage()) {
        qWarning() << "Batch record window: no storage to send the request to";
        delete request;
        return;
    }
    // The request outlives this window while it is in flight.
    request->setOwner(this);
    // Connected before sending, so that even an immediate answer is received. With the window as
    // context the connection ends with it, and a late answer does not call into a destroyed
    // window.
    connect(request, &RequestInfo::requestFinished, this,
            [this, request, receiver](const RequestResult &result) {
                // The request is still emitting its signal at this point, so it must not be
                // deleted on the spot.
                request->deleteLater();
                (this->*receiver)(result);
            });
    application->storage()->sendRequest(request);
}

// Keeps at most one read on its way. However often it is called during that time, one further read
// follows.
void NewBatchWindow::requestLists()
{
    // A read asked for while one is on its way may see what that one
    // cannot: it follows once the answer is in.
    if (m_listsPending) {
        m_listsWantedAgain = true;
        return;
    }
    m_listsPending = true;
    send(new RequestInfo(Request_NewBatchLists), &NewBatchWindow::receiveLists);
}

void NewBatchWindow::receiveLists(const RequestResult &result)
{
    m_listsPending = false;
    // The wish is cleared before asking again, or each answer would start another read. The answer
    // at hand is still used below.
    if (std::exchange(m_listsWantedAgain, false))
        requestLists();
    // Table 0 holds the roasted coffees and table 1 the green ones, so an answer with fewer tables
    // is treated as failed. The lists shown before stay in place.
    if (result.errorType != RequestResult::NoError || result.tables.size() < 2) {
        qDebug().noquote() << QStringLiteral("Error: %1").arg(result.errorType);
        qDebug().noquote() << result.errorText;
        showStatus(tr("The coffee lists could not be loaded: %1").arg(result.errorText));
        return;
    }
    listRoastedCoffees(result.tables.at(0));
    // The green rows entered refer to these items: they are set once.
    if (!m_listed) {
        m_greenSelection->setItems(result.tables.at(1));
        m_greenDelegate->setItems(result.tables.at(1));
    }
    // Lets refusalReason() tell a list that was read and is empty from one that has not arrived
    // yet.
    m_listed = true;
    updateSaveState();
}

// Merges the answer into the model by item id. A coffee that is missing from a later answer keeps
// its row, since removing rows could shift the current choice.
void NewBatchWindow::listRoastedCoffees(const ResultTable &roasted)
{
    // Rows read again keep their place and new ones come last: the choice,
    // and the green rows it filled, stay as they are.
    for (int row = 0; row < roasted.rowCount(); ++row) {
        // The request lists item, name, plan, green ids, green quantities.
        const int sources[RoastedColumnCount] = {1, 0, 2, 3, 4};
        // The cells are put into the model's column order: result column 1, the name, comes first
        // because the combo box shows column 0, then column 0, the item id, then 2 to 4 unchanged.
        QStringList cells;
        for (int source : sources)
            cells.append(roasted.value(row, source).toString());
        // Matched by id and not by name, so a renamed coffee is updated in its row instead of
        // being listed twice.
        const QList<QStandardItem *> found =
            m_roastedItems->findItems(cells.at(ItemColumn), Qt::MatchExactly, ItemColumn);
        if (found.isEmpty()) {
            QList<QStandardItem *> items;
            for (const QString &cell : std::as_const(cells))
                items.append(new QStandardItem(cell));
            m_roastedItems->appendRow(items);
            continue;
        }
        for (int column = 0; column < RoastedColumnCount; ++column) {
            QStandardItem *item = m_roastedItems->item(found.first()->row(), column);
            // Unchanged cells are left alone, which spares the views needless change notices at
            // every return to the window.
            if (item->text() != cells.at(column))
                item->setText(cells.at(column));
        }
    }
}

// Gives an empty text when no row is current: the index is then invalid and has no data.
QString NewBatchWindow::currentRoastedCell(int column) const
{
    return m_roastedItems->index(m_roastedCoffee->currentIndex(), column).data().toString();
}

// Works on the row it is given. The blank row and a row of -1 yield empty array texts.
void NewBatchWindow::selectGreenCoffees(int row)
{
    const auto cell = [this, row](int column) {
        return m_roastedItems->index(row, column).data().toString();
    };
    m_greenSelection->setSelection(sqlArrayToList(cell(GreenIdsColumn)),
                                   sqlArrayToList(cell(GreenQuantitiesColumn)));
}

void NewBatchWindow::showGreenWeight()
{
    const double total = m_greenSelection->totalWeight();
    m_greenWeight->setText(m_greenSelection->hasFiniteTotals() ? QString::number(total, 'f', 2)
                                                               : tr("too large"));
}

// Returns nothing for text that is no number at present or is below 0. For example, an empty entry
// gives 0, "12.5" gives 12.5 and "-1" gives nothing.
std::optional<double> NewBatchWindow::roastedWeight() const
{
    // An empty entry is a batch whose roasted weight is not known: 0.
    if (m_roastedWeight->text().trimmed().isEmpty())
        return 0.0;
    bool ok = false;
    const double weight = m_roastedWeight->value(&ok);
    if (!ok || weight < 0.0)
        return std::nullopt;
    return weight;
}

// Says why roastedWeight() gives no value, or returns an empty text when there is nothing to
// correct.
QString NewBatchWindow::roastedWeightProblem() const
{
    if (roastedWeight())
        return QString();
    // An expression becomes its number once editing ends, or at the latest
    // when Save is pressed.
    if (!m_roastedWeight->isNumberOnceEvaluated())
        return tr("The roasted weight is not a number: correct it.");
    if (m_roastedWeight->isValid())
        return tr("The roasted weight is below 0: correct it.");
    // An expression that will become a number is let through, so that the save button stays
    // enabled. saveBatch() evaluates it and then asks again, which still catches a result below 0.
    return QString();
}

void NewBatchWindow::updateLoss()
{
    const double green = m_greenSelection->totalWeight();
    // No loss of a weight that is no number (yet) or below 0.
    const std::optional<double> roasted = roastedWeight();
    // The loss is the share of the green weight that is gone: 20 green and 17 roasted give 15.00%.
    // An empty roasted weight counts as 0 and so shows 100.00%.
    const double loss = green > 0.0 && roasted ? (green - *roasted) / green * 100.0 : 0.0;
    // No loss of a total that is too large to add up.
    if (green > 0.0 && roasted && std::isfinite(loss))
        m_loss->setText(QStringLiteral("%1%").arg(loss, 0, 'f', 2));
    else
        m_loss->clear();
}

// Sets the defaults first and lets stored widths replace them, so a column the operator never
// sized keeps a usable width.
void NewBatchWindow::restoreColumnWidths()
{
    QSettings settings;
    settings.beginGroup(settingsGroup());
    settings.beginGroup(ColumnWidthsGroup);
    m_greenTable->setColumnWidth(GreenSelectionModel::CoffeeColumn, DefaultCoffeeColumnWidth);
    // The text's own width and the margins an item view's cell keeps.
    const int textMargin = m_greenTable->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_greenTable) + 1;
    const int remaining = m_greenTable->fontMetrics().horizontalAdvance(QLatin1String(WidestRemaining));
    m_greenTable->setColumnWidth(GreenSelectionModel::RemainingColumn, remaining + 2 * textMargin + 1);
    for (int column = 0; column < GreenColumnCount; ++column) {
        const QString key = QString::number(column);
        // Without this check a missing key would read as 0 and collapse the column.
        if (settings.contains(key))
            m_greenTable->setColumnWidth(column, settings.value(key).toInt());
    }
}

void NewBatchWindow::storeColumnWidths()
{
    QSettings settings;
    settings.beginGroup(settingsGroup());
    settings.beginGroup(ColumnWidthsGroup);
    for (int column = 0; column < GreenColumnCount; ++column) {
        const int width = m_greenTable->columnWidth(column);
        // A hidden column reports a width of 0. Skipping it keeps the last real width in the
        // settings.
        if (width != 0)
            settings.setValue(QString::number(column), width);
    }
}

// More than a query: when the session is gone it also tells the operator why, so callers simply
// return.
bool NewBatchWindow::hasSession()
{
    if (m_roaster)
        return true;
    const QString reason = tr("The roasting session of this window has ended: a profile loads only into "
                              "a running session. Open Batch > New Batch in a roasting window.");
    qDebug().noquote() << "Batch record window:" << reason;
    showStatus(reason);
    return false;
}

// Only asks for the plan; receiveProfile() loads it once the answer is in.
void NewBatchWindow::loadProfile()
{
    if (!hasSession())
        return;
    // An empty or unreadable plan cell converts to 0, so the blank row ends here as well.
    const int plan = currentRoastedCell(PlanColumn).toInt();
    if (plan == 0) {
        showStatus(tr("This roasted coffee has no stored roasting plan."));
        return;
    }
    auto *request = new RequestInfo(Request_LoadFile);
    request->setParameters({plan});
    send(request, &NewBatchWindow::receiveProfile);
}

// Checks the session again, since it may have ended while the request was on its way. The question
// about an unkept batch comes after the checks on the answer, so nobody is asked to discard a
// batch for a plan that cannot be had.
void NewBatchWindow::receiveProfile(const RequestResult &result)
{
    if (!hasSession())
        return;
    if (result.errorType != RequestResult::NoError) {
        showStatus(tr("The roasting plan could not be loaded: %1").arg(result.errorText));
        return;
    }
    if (result.tables.isEmpty() || result.tables.at(0).rowCount() == 0) {
        showStatus(tr("The roasting plan was not found."));
        return;
    }
    if (!mayClearLiveBatch())
        return;
    const QByteArray document = result.value(0, 0, 0).toByteArray();
    QBuffer buffer;
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly);
    m_roaster->loadBatch(&buffer, result.value(0, 0, 1).toString());
    // A plan refused outright loads nothing, as a plan not found does.
    if (const QString refusal = m_roaster->referenceBatch()->loadRefusal(); !refusal.isEmpty()) {
        showStatus(tr("The roasting plan was not loaded: %1").arg(refusal));
        return;
    }
    // Reached only after the plan was accepted, so a refused plan does not make this the roaster's
    // record window. closeEvent() undoes the link.
    m_roaster->setNewBatchWindow(this);
    showStatus(QString());
}

void NewBatchWindow::chooseNoProfile()
{
    // The session has to be checked first, because the second check and the load work on the
    // roaster.
    if (!hasSession() || !mayClearLiveBatch())
        return;
    m_roaster->loadBatch();
    m_roaster->setNewBatchWindow(this);
    showStatus(QString());
}

bool NewBatchWindow::mayClearLiveBatch()
{
    if (UnkeptBatchQuestion::allowsLoad(m_roaster, this))
        return true;
    showStatus(tr("Nothing was loaded: the roasting window keeps the batch that ended. Save it there "
                  "with File > Save, or choose the profile again to discard it."));
    return false;
}

// Returns the first obstacle in the order in which the operator would clear them, or an empty text
// when the batch can be saved. saveBatch() reads the machine id without a further check on the
// strength of this.
QString NewBatchWindow::refusalReason() const
{
    // A batch handed over carries what its save needs from its session;
    // until then the session must be there to hand one over.
    if (m_hasBatchData ? !m_machineId : !m_roaster)
        return tr("The roaster of this batch is gone.");
    if (m_roastedCoffee->currentIndex() <= 0 || currentRoastedCell(ItemColumn).isEmpty()) {
        if (m_listed && m_roastedItems->rowCount() <= 1)
            return tr("Choose the roasted coffee. None is listed yet: create it with \"Roasted Coffee "
                      "Items\" in the launch window; this list is read again when this window comes "
                      "back to the front.");
        return tr("Choose the roasted coffee.");
    }
    if (!m_hasBatchData || m_timestamp.isEmpty())
        return tr("No batch has been handed over yet: choose Load Profile or No Profile, "
                  "then start and end the batch.");
    const int negative = m_greenSelection->firstNegativeRow();
    if (negative >= 0) {
        QString coffee =
            m_greenSelection->index(negative, GreenSelectionModel::CoffeeColumn).data().toString();
        // A row without a coffee name is given by its number, counted from 1: row index 2 reads as
        // row 3.
        if (coffee.isEmpty())
            coffee = tr("the coffee in row %1").arg(negative + 1);
        return tr("The weight of %1 is below 0: a batch takes no coffee back into stock. Correct it.")
            .arg(coffee);
    }
    // Both sums are checked, as the stored one is added up separately from the rounded array text.
    if (!m_greenSelection->hasFiniteTotals() || !std::isfinite(storedGreenTotal()))
        return tr("The green weights add up to more than can be stored: correct them.");
    if (const QString problem = roastedWeightProblem(); !problem.isEmpty())
        return problem;
    // Blocks a second save while the first is unanswered, which could store the batch twice.
    if (m_savePending)
        return tr("The batch is being saved.");
    if (!m_roastLogProblem.isEmpty())
        return tr("The batch cannot be saved: %1").arg(m_roastLogProblem);
    return QString();
}

// Shows the refusal in three places: the disabled button, its tooltip and the hint above it. The
// hint is hidden when there is nothing to say.
void NewBatchWindow::updateSaveState()
{
    if (!m_saveButton)
        return;
    const QString reason = refusalReason();
    m_saveButton->setEnabled(reason.isEmpty());
    m_saveButton->setToolTip(reason);
    m_saveHint->setText(reason);
    m_saveHint->setVisible(!reason.isEmpty());
}

double NewBatchWindow::storedGreenTotal() const
{
    return totalOfStoredWeights(quantityMapToSqlArrays(m_greenSelection->selectedWeights()).at(1));
}

// Asks for the refusal again although the button was enabled, because evaluating the roasted
// weight may just have turned it into a value that cannot be saved.
void NewBatchWindow::saveBatch()
{
    // A roasted weight still typed as an expression is taken as its result.
    m_roastedWeight->evaluateText();
    const QString reason = refusalReason();
    if (!reason.isEmpty()) {
        qDebug() << "Batch not saved:" << reason;
        showStatus(reason);
        return;
    }
    // The arrays are made once and serve for both the stored uses and the total, so the two cannot
    // differ.
    const QStringList greenArrays = quantityMapToSqlArrays(m_greenSelection->selectedWeights());
    const QString coffee = m_roastedCoffee->currentText();
    auto *request = new RequestInfo(Request_SaveBatch);
    // The values go by position, so their order has to match what the request expects.
    request->setParameters({
        QStringLiteral("%1 %2").arg(m_timestamp, coffee),
        m_roastLog,
        m_timestamp,
        greenArrays.at(0),
        greenArrays.at(1),
        totalOfStoredWeights(greenArrays.at(1)),
        currentRoastedCell(ItemColumn),
        *roastedWeight(),
        m_notes->toPlainText(),
        *m_machineId,
        m_duration,
        m_approved->isChecked(),
        Application::instance()->userName(),
        m_saveAsPlan->isChecked(),
    });
    // Set before sending: an answer that came during send() would otherwise be cleared first and
    // marked as pending afterwards, leaving the save blocked.
    m_savePending = true;
    updateSaveState();
    showStatus(QString());
    send(request, &NewBatchWindow::receiveSaveResult);
}

void NewBatchWindow::receiveSaveResult(const RequestResult &result)
{
    m_savePending = false;
    if (result.errorType == RequestResult::NoError) {
        // Has to be set before close(), because closeEvent() passes it on to the roaster.
        m_batchKept = true;
        close();
        return;
    }
    // A lost answer is told apart from a failure, since the batch may be stored already and saving
    // it again would record it twice.
    if (result.outcomeUnknown())
        showStatus(tr("It is not known whether the batch was saved: the database's answer was lost "
                      "(%1). Look for the batch in the batch log before saving it again.")
                       .arg(result.errorText));
    else
        showStatus(tr("The batch could not be saved: %1").arg(result.errorText));
    // With the pending mark gone, this enables the button again so that the operator can retry.
    updateSaveState();
}

void NewBatchWindow::showStatus(const QString &text)
{
    m_status->setText(text);
}

// The event comes both when the window gains and when it loses activation; the lists are read
// again on gaining it. The base class gets the event in either case.
void NewBatchWindow::changeEvent(QEvent *event)
{
    // An item made in Roasted Coffee Items meanwhile is offered once the
    // operator is back here.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        requestLists();
    QuirelWindow::changeEvent(event);
}

void NewBatchWindow::closeEvent(QCloseEvent *event)
{
    // Asked before anything is undone, so that a refused close leaves the window and its link to
    // the roaster as they were.
    if (!UnkeptBatchQuestion::allowsClosingRecord(this, this)) {
        event->ignore();
        return;
    }
    // Another record window may have taken this one's place at the roaster meanwhile, and its link
    // must stay.
    if (m_roaster && m_roaster->newBatchWindow() == this)
        m_roaster->setNewBatchWindow(nullptr);
    if (m_roaster)
        m_roaster->recordWindowClosed(this, m_batchKept);
    QuirelWindow::closeEvent(event);
}
