/*
 * Lists the ranges of the machine named by m_key and opens a RangeSettingsDialog for a new or
 * chosen one. The panel holds the list and its buttons and reports back through the slots
 * connected in the constructor. An empty m_key means no machine is bound, and then no dialog
 * opens.
 */
#include "RangeConfigPage.h"

#include "EntryListPanel.h"
#include "MachineSettings.h"
#include "RangeSettingsDialog.h"

#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

using MS = MachineSettings;

RangeConfigPage::RangeConfigPage()
    : ConfigScrollPage(),
      m_panel(new EntryListPanel(MS::Entry::Range, QStringLiteral("Range"), tr("Edit Range"),
                                 tr("Delete Range"), QAbstractItemView::SingleSelection))
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *add = new QPushButton(tr("New Range"));
    add->setObjectName(QStringLiteral("newRange"));
    layout->addWidget(add);
    layout->addWidget(m_panel);
    setWidget(page);
    setWidgetResizable(true);

    connect(add, &QPushButton::clicked, this, &RangeConfigPage::newRange);
    m_panel->connectTo(this, &RangeConfigPage::editRange, &RangeConfigPage::handleEditButton,
                       &RangeConfigPage::handleDeleteButton, &RangeConfigPage::handleSelectionChanged);
}

void RangeConfigPage::setKey(const QString &key)
{
    m_key = key;
    m_panel->load(m_key);
}

void RangeConfigPage::newRange()
{
    if (m_key.isEmpty())
        return;
    // The key exists before the dialog opens, so the dialog has a group to write to when it is
    // accepted.
    const QString rangeKey = MS::newKey();
    EntryListPanel::openDialog<RangeSettingsDialog>(this, MS::Entry::Range, m_key, rangeKey,
                                                    EntryListPanel::Opening::New);
}

void RangeConfigPage::editRange(const QModelIndex &index)
{
    const QString rangeKey = index.data(EntryListPanel::KeyRole).toString();
    // An index without a key, such as an invalid one, names no range to open.
    if (m_key.isEmpty() || rangeKey.isEmpty())
        return;
    EntryListPanel::openDialog<RangeSettingsDialog>(this, MS::Entry::Range, m_key, rangeKey,
                                                    EntryListPanel::Opening::Existing);
}

void RangeConfigPage::handleEditButton()
{
    // The panel was built for single selection, so one dialog at most is expected; no selection
    // opens none.
    for (const QModelIndex &index : m_panel->selectedIndexes())
        editRange(index);
}

void RangeConfigPage::handleDeleteButton()
{
    m_panel->removeSelected(m_key);
    // Binding the same key again reloads the list without the removed range.
    setKey(m_key);
}

void RangeConfigPage::handleSelectionChanged()
{
    m_panel->updateButtons();
}
