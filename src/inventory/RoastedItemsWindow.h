#pragma once

#include "QuirelWindow.h"

class ChangeItemActivationRequest;
class CreateRoastedItemRequest;
class RoastedItemsListRequest;
class QLineEdit;
class QListView;
class QPushButton;
class QStandardItemModel;
class StatusLabel;

// Creates roasted coffee items and moves them between active (in current
// use) and inactive. The lists are read when the window opens, and again
// when a move shows them stale: refused, or already made elsewhere.
class RoastedItemsWindow : public QuirelWindow
{
    Q_OBJECT

public:
    RoastedItemsWindow();

private:
    enum class MoveState { Idle, Deactivate, Activate };

    void requestLists();
    // `changesBefore`: the changes this window had sent when it asked.
    void listsArrived(RoastedItemsListRequest *request, int changesBefore);
    void createItem();
    void itemCreated(CreateRoastedItemRequest *request);
    void activeSelectionChanged();
    void inactiveSelectionChanged();
    void moveSelected();
    void activationChanged(ChangeItemActivationRequest *request);
    void undoMove(int item, bool madeActive, const QString &reason);
    void setMoveState(MoveState state);
    void updateNewItemButton();
    // Moves the row out of one list into the other, kept in name order;
    // returns the moved item's id.
    static int moveRow(QStandardItemModel *from, int row, QStandardItemModel *to);

    QStandardItemModel *m_active = nullptr;
    QStandardItemModel *m_inactive = nullptr;
    QLineEdit *m_name = nullptr;
    QPushButton *m_newItem = nullptr;
    QListView *m_activeView = nullptr;
    QListView *m_inactiveView = nullptr;
    QPushButton *m_move = nullptr;
    StatusLabel *m_status = nullptr;
    // Set while an item is being created: one press makes one item.
    bool m_creating = false;
    // Creations and moves sent so far; a read that began before the last
    // one does not show it.
    int m_changesPosted = 0;
};
