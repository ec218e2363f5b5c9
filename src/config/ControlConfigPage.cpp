/*
 * Shows the controls of one machine in a list panel and opens a ButtonDialog to create or edit
 * one. setKey() picks the machine; while the key is empty, creating and editing do nothing. The
 * panel is connected to the slots here, which supply m_key where a machine is needed and hand list
 * work back to the panel.
 */
#include "ControlConfigPage.h"

#include "ButtonDialog.h"
#include "EntryListPanel.h"
#include "MachineSettings.h"

#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using MS = MachineSettings;

ControlConfigPage::ControlConfigPage()
    : ConfigScrollPage(),
      m_panel(new EntryListPanel(MS::Entry::Control, QStringLiteral("Control"), tr("Edit Control"),
                                 tr("Delete Control"), QAbstractItemView::ExtendedSelection))
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *add = new QPushButton(tr("Add Control"));
    add->setObjectName(QStringLiteral("addControl"));
    auto *kinds = new QMenu(add);
    QAction *button = kinds->addAction(tr("Button"));
    button->setObjectName(QStringLiteral("newButton"));
    add->setMenu(kinds);
    layout->addWidget(add);
    layout->addWidget(m_panel);
    // Set only after the layout is in place, as QScrollArea requires; being resizable lets the
    // page fill the area.
    setWidget(page);
    setWidgetResizable(true);

    connect(button, &QAction::triggered, this, &ControlConfigPage::newButton);
    m_panel->connectTo(this, &ControlConfigPage::editControl, &ControlConfigPage::handleEditButton,
                       &ControlConfigPage::handleDeleteButton, &ControlConfigPage::handleSelectionChange);
}

void ControlConfigPage::setKey(const QString &key)
{
    m_key = key;
    m_panel->load(m_key);
}

void ControlConfigPage::newButton()
{
    if (m_key.isEmpty())
        return;
    // Made per click, before the dialog opens, so the dialog has a group to write when accepted.
    const QString controlKey = MS::newKey();
    EntryListPanel::openDialog<ButtonDialog>(this, MS::Entry::Control, m_key, controlKey,
                                             EntryListPanel::Opening::New);
}

void ControlConfigPage::editControl(const QModelIndex &index)
{
    const QString controlKey = index.data(EntryListPanel::KeyRole).toString();
    if (m_key.isEmpty() || controlKey.isEmpty())
        return;
    const QString group = MS::controlGroup(m_key, controlKey);
    if (MS::read(group, MS::ControlType, MS::Default::Shown) != QLatin1String(MS::ButtonControlType))
        return; // no editor for any other kind
    EntryListPanel::openDialog<ButtonDialog>(this, MS::Entry::Control, m_key, controlKey,
                                             EntryListPanel::Opening::Existing);
}

void ControlConfigPage::handleEditButton()
{
    // editControl() decides for each row alone, so controls of another kind in a mixed selection
    // are passed over.
    for (const QModelIndex &index : m_panel->selectedIndexes())
        editControl(index);
}

void ControlConfigPage::handleDeleteButton()
{
    m_panel->removeSelected(m_key);
    // The same key on purpose: this reloads the list after the removal.
    setKey(m_key);
}

void ControlConfigPage::handleSelectionChange()
{
    m_panel->updateButtons();
}
