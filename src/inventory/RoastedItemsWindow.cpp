/*
 * Shows roasted items in an active and an inactive list, and lets the user create an item or move
 * one across. Both actions post a request whose handler runs on requestFinished. A move changes
 * the lists at once and is taken back by undoMove() if it is refused, while a new item is listed
 * only after its creation succeeded. The counter m_changesPosted ties changes to list reads: a
 * read remembers the count at its start, and listsArrived() drops a result that a change has
 * overtaken.
 */
#include "RoastedItemsWindow.h"

#include "ChangeItemActivationRequest.h"
#include "CreateRoastedItemRequest.h"
#include "QuitMenu.h"
#include "RequestPoster.h"
#include "RoastedItemRows.h"
#include "RoastedItemsListRequest.h"
#include "StatusLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {
// The label and the view get their parent once this column is part of the central widget's layout.
QVBoxLayout *listColumn(const QString &title, QListView *view)
{
    auto *column = new QVBoxLayout;
    column->addWidget(new QLabel(title));
    column->addWidget(view);
    return column;
}
} // namespace

RoastedItemsWindow::RoastedItemsWindow()
    : QuirelWindow(QStringLiteral("RoastedItemsWindow")),
      m_active(new QStandardItemModel(this)),
      m_inactive(new QStandardItemModel(this))
{
    setWindowTitle(tr("Roasted Coffee Items - Quirel"));
    QuitMenu::addTo(this);

    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    auto *top = new QHBoxLayout;
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("newItemName"));
    m_newItem = new QPushButton(tr("New Item"));
    m_newItem->setObjectName(QStringLiteral("newItem"));
    top->addWidget(m_name);
    top->addWidget(m_newItem);
    top->addStretch();
    layout->addLayout(top);

    auto *lists = new QHBoxLayout;
    m_activeView = new QListView;
    m_activeView->setObjectName(QStringLiteral("activeItems"));
    m_activeView->setModel(m_active);
    m_inactiveView = new QListView;
    m_inactiveView->setObjectName(QStringLiteral("inactiveItems"));
    m_inactiveView->setModel(m_inactive);
    m_move = new QPushButton;
    m_move->setObjectName(QStringLiteral("moveItem"));
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(m_move);
    middle->addStretch();
    lists->addLayout(listColumn(tr("Active Items"), m_activeView), 1);
    lists->addLayout(middle);
    lists->addLayout(listColumn(tr("Inactive Items"), m_inactiveView), 1);
    layout->addLayout(lists, 1);
    m_status = new StatusLabel;
    layout->addWidget(m_status);
    setCentralWidget(central);

    connect(m_name, &QLineEdit::textChanged, this, &RoastedItemsWindow::updateNewItemButton);
    connect(m_newItem, &QPushButton::clicked, this, &RoastedItemsWindow::createItem);
    // setModel() gives a view a new selection model, so these connections have to come after it.
    connect(m_activeView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &RoastedItemsWindow::activeSelectionChanged);
    connect(m_inactiveView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &RoastedItemsWindow::inactiveSelectionChanged);
    connect(m_move, &QPushButton::clicked, this, &RoastedItemsWindow::moveSelected);
    // No signal has set the buttons yet, so both get their first state here. The lists are
    // requested last because listsArrived() uses the widgets built above.
    updateNewItemButton();
    setMoveState(MoveState::Idle);
    requestLists();
}

void RoastedItemsWindow::requestLists()
{
    auto *request = new RoastedItemsListRequest;
    // If the count is 3 here and a move raises it to 4 before the answer comes, listsArrived()
    // compares 4 with 3 and reads again.
    const int changesBefore = m_changesPosted;
    connect(request, &RequestInfo::requestFinished, this,
            [this, request, changesBefore] { listsArrived(request, changesBefore); });
    RequestPoster::post(request);
}

void RoastedItemsWindow::listsArrived(RoastedItemsListRequest *request, int changesBefore)
{
    if (!request->succeeded()) {
        // The lists shown stay: an unreadable database empties nothing.
        // Said after what is already told, such as a refused move.
        const QString told = m_status->text();
        const QString unread =
            tr("The roasted coffee items could not be read: %1").arg(request->errorMessage());
        m_status->setStatus(told.isEmpty() ? unread : told + QLatin1Char(' ') + unread);
        return;
    }
    // A change sent after this read is not in it: read again.
    if (m_changesPosted != changesBefore) {
        // The repeated read takes the current count, so the repetition ends with the first read
        // during which no change was posted.
        requestLists();
        return;
    }
    m_activeView->clearSelection();
    m_inactiveView->clearSelection();
    m_active->clear();
    m_inactive->clear();
    // The query returns the rows ordered by name, so they are appended without the sort that a
    // single added item needs.
    for (const RoastedItemsListRequest::Row &row : request->rows())
        (row.active ? m_active : m_inactive)->appendRow(RoastedItemRows::item(row.name, row.id));
    setMoveState(MoveState::Idle);
}

// Depends on the text and on m_creating. The text reports its own changes by signal, but code that
// changes m_creating must call this itself.
void RoastedItemsWindow::updateNewItemButton()
{
    m_newItem->setEnabled(!m_name->text().isEmpty() && !m_creating);
}

void RoastedItemsWindow::createItem()
{
    if (m_creating || m_name->text().isEmpty())
        return;
    auto *request = new CreateRoastedItemRequest;
    request->setName(m_name->text()); // as typed: spaces are a name too
    connect(request, &RequestInfo::requestFinished, this, [this, request] { itemCreated(request); });
    m_creating = true;
    // Makes a list read already under way repeat itself, as its older result could lack the new
    // item and would replace the lists.
    ++m_changesPosted;
    updateNewItemButton();
    m_status->clearStatus();
    // On false itemCreated() will never run, so the state it would reset is reset here.
    if (!RequestPoster::post(request)) {
        m_creating = false;
        updateNewItemButton();
        m_status->setStatus(tr("The item was not created: there is no database connection."));
    }
}

void RoastedItemsWindow::itemCreated(CreateRoastedItemRequest *request)
{
    m_creating = false;
    if (request->succeeded()) {
        // Takes the name from the request, since the line edit stays editable while the request
        // runs.
        m_active->appendRow(RoastedItemRows::item(request->name(), request->itemId()));
        m_active->sort(0, Qt::AscendingOrder);
        m_name->clear();
    } else if (request->outcomeUnknown()) {
        m_status->setStatus(tr("It is not known whether the item %1 was created: the database's "
                               "answer was lost (%2). Open this window again to see what is stored.")
                                .arg(request->name(), request->errorMessage()));
    } else {
        m_status->setStatus(tr("The item %1 was not created: %2")
                                .arg(request->name(), request->errorMessage()));
    }
    // Needed after a failure: the name is left in place, so no textChanged comes to enable the
    // button for another try.
    updateNewItemButton();
}

// Keeps at most one of the two lists selected. If an inactive row is selected and the user picks
// an active one, clearSelection() makes inactiveSelectionChanged() run in between; it finds its
// own list empty of selection and this one selected, so it changes nothing, and Deactivate is set
// afterwards.
void RoastedItemsWindow::activeSelectionChanged()
{
    if (m_activeView->selectionModel()->hasSelection()) {
        m_inactiveView->clearSelection();
        setMoveState(MoveState::Deactivate);
    } else if (!m_inactiveView->selectionModel()->hasSelection()) {
        setMoveState(MoveState::Idle);
    }
}

// The mirror of activeSelectionChanged(). The check of the other list before going idle keeps a
// clear made by that handler from disabling the button.
void RoastedItemsWindow::inactiveSelectionChanged()
{
    if (m_inactiveView->selectionModel()->hasSelection()) {
        m_activeView->clearSelection();
        setMoveState(MoveState::Activate);
    } else if (!m_activeView->selectionModel()->hasSelection()) {
        setMoveState(MoveState::Idle);
    }
}

// Changes only the look of the button, whose arrow points to the list the item would go to.
// moveSelected() decides by the selections, so the state must be kept in step with them.
void RoastedItemsWindow::setMoveState(MoveState state)
{
    switch (state) {
    case MoveState::Idle:
        m_move->setText(QStringLiteral(" "));
        m_move->setEnabled(false);
        m_move->setToolTip(tr("Deactivate a selected active item or activate a selected inactive item"));
        break;
    case MoveState::Deactivate:
        m_move->setText(QStringLiteral(">"));
        m_move->setEnabled(true);
        m_move->setToolTip(tr("Deactivate the selected active item"));
        break;
    case MoveState::Activate:
        m_move->setText(QStringLiteral("<"));
        m_move->setEnabled(true);
        m_move->setToolTip(tr("Activate the selected inactive item"));
        break;
    }
}

// takeRow() hands the items over to the caller and appendRow() gives them to the other model, so
// the id travels with the item. The row must exist, because first() needs a non-empty list.
int RoastedItemsWindow::moveRow(QStandardItemModel *from, int row, QStandardItemModel *to)
{
    const QList<QStandardItem *> taken = from->takeRow(row);
    const int id = taken.first()->data(RoastedItemRows::IdRole).toInt();
    to->appendRow(taken);
    to->sort(0, Qt::AscendingOrder);
    return id;
}

void RoastedItemsWindow::moveSelected()
{
    const QModelIndexList active = m_activeView->selectionModel()->selectedRows();
    const QModelIndexList inactive = m_inactiveView->selectionModel()->selectedRows();
    auto *request = new ChangeItemActivationRequest;
    if (!active.isEmpty()) {
        // The item changes lists before the database has answered; activationChanged() deals with
        // an answer that does not match.
        request->setItem(moveRow(m_active, active.first().row(), m_inactive));
        request->setActive(false);
    } else if (!inactive.isEmpty()) {
        request->setItem(moveRow(m_inactive, inactive.first().row(), m_active));
        request->setActive(true);
    } else {
        // Never posted, so nothing else would delete it.
        delete request;
        return;
    }
    connect(request, &RequestInfo::requestFinished, this,
            [this, request] { activationChanged(request); });
    m_status->clearStatus();
    ++m_changesPosted;
    // Copied before posting, because post() deletes the request when it returns false and
    // undoMove() still needs both values.
    const int item = request->item();
    const bool madeActive = request->active();
    if (!RequestPoster::post(request))
        undoMove(item, madeActive, tr("there is no database connection"));
    // The view selects the row that took the moved one's place; cleared so
    // that nothing looks selected while the button is idle.
    m_activeView->clearSelection();
    m_inactiveView->clearSelection();
    setMoveState(MoveState::Idle);
}

void RoastedItemsWindow::activationChanged(ChangeItemActivationRequest *request)
{
    if (request->outcomeUnknown()) {
        m_status->setStatus(tr("It is not known whether the change was stored: the database's "
                               "answer was lost (%1). The lists are read again to show what is stored.")
                                .arg(request->errorMessage()));
        // The move is not undone here: with the answer lost, either list could be the right one,
        // and only a new read can tell.
        requestLists();
        return;
    }
    if (!request->succeeded()) {
        // undoMove() writes its message before the read starts, so that listsArrived() can add a
        // read error to it rather than replace it.
        undoMove(request->item(), request->active(), request->errorMessage());
        requestLists();
        return;
    }
    // The change was stored as shown, so the lists need no update.
    if (request->changed())
        return;
    // Another window made the same change first, so these lists were stale.
    const QStandardItemModel *movedTo = request->active() ? m_active : m_inactive;
    // The item can have left this list while the request ran; the row is then -1 and the message
    // goes without a name.
    const int row = RoastedItemRows::findRow(movedTo, request->item());
    const QString name = row >= 0 ? movedTo->item(row)->text() : QString();
    m_status->setStatus(request->active()
                            ? tr("%1 was active already; the lists have been read again.").arg(name)
                            : tr("%1 was inactive already; the lists have been read again.").arg(name));
    requestLists();
}

// Reverses moveRow() for a change that was not stored. If item 7 was to become active, it is
// looked up in m_active and put back into m_inactive. If it is no longer there, no row moves and
// the message carries an empty name.
void RoastedItemsWindow::undoMove(int item, bool madeActive, const QString &reason)
{
    // Back to the list it came from, so the window shows what is stored;
    // unless it has been moved on since.
    QStandardItemModel *movedTo = madeActive ? m_active : m_inactive;
    QStandardItemModel *cameFrom = madeActive ? m_inactive : m_active;
    const int row = RoastedItemRows::findRow(movedTo, item);
    QString name;
    if (row >= 0) {
        // Read before the move, after which this row number no longer refers to the item.
        name = movedTo->item(row)->text();
        moveRow(movedTo, row, cameFrom);
    }
    m_status->setStatus(madeActive ? tr("%1 could not be made active: %2").arg(name, reason)
                                   : tr("%1 could not be made inactive: %2").arg(name, reason));
}
