#pragma once

#include "MachineSettings.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QItemSelectionModel>
#include <QListView>
#include <QModelIndexList>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

class QStandardItemModel;

// The list of a machine's controls or ranges with its edit and delete
// buttons: one row per entry (its name shown, its key under Qt::UserRole + 1),
// the buttons enabled only while rows are selected.
class EntryListPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int KeyRole = Qt::UserRole + 1;

    // The kind ("Control", "Range") names the list and the buttons for
    // tests and tools: "controlList", "editControl", "deleteControl".
    EntryListPanel(MachineSettings::Entry entry, const QString &kind, const QString &editText,
                   const QString &deleteText, QAbstractItemView::SelectionMode selection);

    QListView *list() const { return m_list; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *deleteButton() const { return m_delete; }

    // Wires the list and the buttons to the page's slots: activating a row
    // edits it, the buttons edit or delete the selection.
    template <typename Page>
    void connectTo(Page *page, void (Page::*edit)(const QModelIndex &), void (Page::*editSelected)(),
                   void (Page::*deleteSelected)(), void (Page::*selectionChanged)())
    {
        connect(m_list, &QAbstractItemView::activated, page, edit);
        connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, page, selectionChanged);
        connect(m_edit, &QAbstractButton::clicked, page, editSelected);
        connect(m_delete, &QAbstractButton::clicked, page, deleteSelected);
    }

    // Rebuilds the rows from the machine's list.
    void load(const QString &machineKey);
    QModelIndexList selectedIndexes() const;
    // Removes the selected entries' groups and drops their keys from the list.
    void removeSelected(const QString &machineKey);
    void updateButtons();

    // Once the dialog of a new entry is accepted (after it wrote the entry's
    // group), appends the key to the list of the machine that group belongs
    // to, whichever machine the page shows by then, and only while that
    // machine exists.
    static void appendWhenAccepted(QDialog *dialog, MachineSettings::Entry entry,
                                   const QString &machineKey, const QString &entryKey);
    // Once the dialog of a listed entry is accepted (after it wrote the
    // entry's group), removes that group again if the entry was deleted
    // while the dialog was open.
    static void dropWhenAcceptedUnlisted(QDialog *dialog, MachineSettings::Entry entry,
                                         const QString &machineKey, const QString &entryKey);

    enum class Opening { Existing, New };
    // Opens a fresh dialog on an entry's group without blocking. A new entry
    // is listed once accepted, a deleted one leaves no group; either way the
    // page reloads then, unless it is gone by then.
    template <typename Dialog, typename Page>
    static void openDialog(Page *page, MachineSettings::Entry entry, const QString &machineKey,
                           const QString &entryKey, Opening opening)
    {
        auto *dialog = new Dialog;
        dialog->setSettingsGroup(MachineSettings::entryGroup(machineKey, entry, entryKey));
        if (opening == Opening::New)
            appendWhenAccepted(dialog, entry, machineKey, entryKey);
        else
            dropWhenAcceptedUnlisted(dialog, entry, machineKey, entryKey);
        QObject::connect(dialog, &QDialog::accepted, page, [page] { page->setKey(page->key()); });
        dialog->open();
    }

private:
    MachineSettings::Entry m_entry;
    QStandardItemModel *m_model = nullptr;
    QListView *m_list = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_delete = nullptr;
};
