/*
 * Lists the entries of one kind that a machine holds, with buttons that act on the selection. The
 * page using the panel passes the machine key to load and removeSelected, as the panel stores
 * none. updateButtons is not connected to the selection here, so the page's selection slot has to
 * call it; likewise the page has to reload after removeSelected. The static functions attach
 * handlers to an entry's dialog and use no panel.
 */
#include "EntryListPanel.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

using MS = MachineSettings;

EntryListPanel::EntryListPanel(MS::Entry entry, const QString &kind, const QString &editText,
                               const QString &deleteText, QAbstractItemView::SelectionMode selection)
    : QWidget(nullptr), m_entry(entry), m_model(new QStandardItemModel(this)), m_list(new QListView),
      m_edit(new QPushButton(editText)), m_delete(new QPushButton(deleteText))
{
    // kind must not be empty, since its first character is read and lowered.
    QString lowerKind = kind;
    lowerKind[0] = lowerKind.at(0).toLower();
    m_list->setObjectName(lowerKind + QLatin1String("List"));
    m_edit->setObjectName(QLatin1String("edit") + kind);
    m_delete->setObjectName(QLatin1String("delete") + kind);
    m_list->setModel(m_model);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(selection);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_list);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_edit);
    buttons->addStretch();
    buttons->addWidget(m_delete);
    row->addLayout(buttons);
    updateButtons();
}

void EntryListPanel::load(const QString &machineKey)
{
    m_model->clear();
    if (!machineKey.isEmpty()) {
        for (const MS::NamedEntry &named : MS::namedEntries(machineKey, m_entry)) {
            auto *item = new QStandardItem(named.name);
            item->setData(named.key, KeyRole);
            m_model->appendRow(item);
        }
    }
    updateButtons(); // clearing the model drops the selection without a signal
}

QModelIndexList EntryListPanel::selectedIndexes() const
{
    return m_list->selectionModel()->selectedIndexes();
}

// The selected keys are collected before the store changes; the rows stay as they are until the
// next load. An empty machine key or selection changes nothing.
void EntryListPanel::removeSelected(const QString &machineKey)
{
    QStringList keys;
    for (const QModelIndex &index : selectedIndexes())
        keys.append(index.data(KeyRole).toString());
    if (machineKey.isEmpty() || keys.isEmpty())
        return;
    MS::removeEntries(machineKey, m_entry, keys);
}

void EntryListPanel::updateButtons()
{
    const bool selected = m_list->selectionModel() && m_list->selectionModel()->hasSelection();
    m_edit->setEnabled(selected);
    m_delete->setEnabled(selected);
}

void EntryListPanel::appendWhenAccepted(QDialog *dialog, MS::Entry entry, const QString &machineKey,
                                        const QString &entryKey)
{
    // The dialog as context: the handler needs nothing of the page.
    QObject::connect(dialog, &QDialog::accepted, dialog, [machineKey, entry, entryKey] {
        // The machine may have been deleted while the dialog was open; appending then would bring
        // back a list under its group. openDialog connects this before the page's reload, and Qt
        // runs slots in connection order, so the new key is listed when the rows are rebuilt.
        if (MS::machineExists(machineKey))
            MS::appendEntry(machineKey, entry, entryKey);
    });
}

void EntryListPanel::dropWhenAcceptedUnlisted(QDialog *dialog, MS::Entry entry, const QString &machineKey,
                                              const QString &entryKey)
{
    QObject::connect(dialog, &QDialog::accepted, dialog, [machineKey, entry, entryKey] {
        MS::removeGroupUnlessListed(machineKey, entry, entryKey);
    });
}
