/*
 * Shows the devices stored for one machine as a list and opens a non-blocking dialog to add or
 * edit one. setKey binds the page to a machine and rebuilds the rows from the store; the slots
 * then act on m_key and on the device key held in a row's DeviceKeyRole. An accepted dialog leads
 * back to setKey through EntryListPanel::openDialog, as a deletion does directly, so the rows
 * follow the store rather than being patched in place.
 */
#include "DeviceConfigPage.h"

#include "DI145ConfigDialog.h"
#include "EntryListPanel.h"
#include "MachineSettings.h"
#include "Phidget22TemperatureDialog.h"
#include "TextHelpers.h"

#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

using MS = MachineSettings;

DeviceConfigPage::DeviceConfigPage()
    : ConfigScrollPage(),
      m_model(new QStandardItemModel(this)),
      m_list(new QListView),
      m_edit(new QPushButton(tr("Edit Device Configuration"))),
      m_delete(new QPushButton(tr("Delete Device Configuration")))
{
    m_list->setObjectName(QStringLiteral("deviceList"));
    m_edit->setObjectName(QStringLiteral("editDevice"));
    m_delete->setObjectName(QStringLiteral("deleteDevice"));
    m_list->setModel(m_model);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *add = new QPushButton(tr("Add Device"));
    add->setObjectName(QStringLiteral("addDevice"));
    auto *menu = new QMenu(add);
    QAction *phidget = menu->addAction(tr("Phidget 22 Temperature Channel"));
    QAction *di145 = menu->addAction(tr("DATAQ DI-145"));
    add->setMenu(menu);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_edit);
    buttons->addStretch();
    buttons->addWidget(m_delete);
    auto *row = new QHBoxLayout;
    row->addWidget(m_list);
    row->addLayout(buttons);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->addWidget(add);
    layout->addLayout(row);
    setWidget(content);
    setWidgetResizable(true);

    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
    connect(phidget, &QAction::triggered, this, &DeviceConfigPage::newPhidget22Temperature);
    connect(di145, &QAction::triggered, this, &DeviceConfigPage::newDI145);
    connect(m_list, &QAbstractItemView::activated, this, &DeviceConfigPage::editDevice);
    connect(m_edit, &QPushButton::clicked, this, &DeviceConfigPage::handleEditButton);
    connect(m_delete, &QPushButton::clicked, this, &DeviceConfigPage::handleDeleteButton);
    // setModel creates the selection model for m_model, so this connection has to come after it.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DeviceConfigPage::handleSelectionChange);
}

void DeviceConfigPage::setKey(const QString &key)
{
    m_key = key;
    m_model->clear();
    for (const MS::DeviceEntry &device : MS::devices(key)) {
        auto *item = new QStandardItem(device.name);
        // Both texts go into one arg call, which fills the places in a single pass: a driver text
        // containing %2 stays as it is.
        item->setToolTip(plainToolTip(QStringLiteral("%1: %2").arg(device.driver, device.identifier)));
        item->setData(device.key, DeviceKeyRole);
        m_model->appendRow(item);
    }
    // Clearing the model drops the selection without selectionChanged, so the buttons would stay
    // enabled from the rows shown before.
    handleSelectionChange();
}

void DeviceConfigPage::newPhidget22Temperature()
{
    newDevice<Phidget22TemperatureDialog>();
}

void DeviceConfigPage::newDI145()
{
    newDevice<DI145ConfigDialog>();
}

// The fresh key enters the machine's list on acceptance, so a cancelled dialog adds no row. With
// no machine bound there is no group to write to, and nothing opens.
template <typename Dialog>
void DeviceConfigPage::newDevice()
{
    if (!m_key.isEmpty())
        openDialog<Dialog>(MS::newKey(), EntryListPanel::Opening::New);
}

template <typename Dialog>
void DeviceConfigPage::openDialog(const QString &deviceKey, EntryListPanel::Opening opening)
{
    EntryListPanel::openDialog<Dialog>(this, MS::Entry::Device, m_key, deviceKey, opening);
}

// The driver is read from the store at this moment and picks the dialog. A row without a key,
// which a gap in the stored list produces, and a driver matching neither name open nothing.
void DeviceConfigPage::editDevice(const QModelIndex &index)
{
    const QString deviceKey = index.data(DeviceKeyRole).toString();
    if (m_key.isEmpty() || deviceKey.isEmpty())
        return;
    const QString driver = MS::read(MS::deviceGroup(m_key, deviceKey), MS::Driver, MS::Default::Shown);
    if (driver == QLatin1String(MS::Phidget22TemperatureDriver))
        openDialog<Phidget22TemperatureDialog>(deviceKey, EntryListPanel::Opening::Existing);
    else if (driver == QLatin1String(MS::DI145Driver))
        openDialog<DI145ConfigDialog>(deviceKey, EntryListPanel::Opening::Existing);
}

void DeviceConfigPage::handleEditButton()
{
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : selected)
        editDevice(index);
}

void DeviceConfigPage::handleDeleteButton()
{
    // The keys are copied out of the rows first, since setKey below clears the model and with it
    // the indexes.
    QStringList keys;
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : selected)
        keys.append(index.data(DeviceKeyRole).toString());
    if (keys.isEmpty())
        return;
    MS::removeEntries(m_key, MS::Entry::Device, keys);
    setKey(m_key);
}

void DeviceConfigPage::handleSelectionChange()
{
    const bool selected = m_list->selectionModel()->hasSelection();
    m_edit->setEnabled(selected);
    m_delete->setEnabled(selected);
}
