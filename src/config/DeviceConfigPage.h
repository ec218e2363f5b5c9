#pragma once

#include "ConfigScrollPage.h"
#include "EntryListPanel.h"

#include <QModelIndex>
#include <QString>

class QListView;
class QPushButton;
class QStandardItemModel;

// The "Devices" page of the machine editor: lists the machine's acquisition
// devices, adds them through their dialogs, opens a device's dialog and
// deletes devices. The dialogs write the device groups; the page writes only
// the device list and removes whole device groups.
class DeviceConfigPage : public ConfigScrollPage
{
    Q_OBJECT

public:
    // The device key of a row.
    static constexpr int DeviceKeyRole = Qt::UserRole + 1;

    DeviceConfigPage();

    QString key() const { return m_key; }
    void setKey(const QString &key);

public Q_SLOTS:
    void newPhidget22Temperature();
    void newDI145();
    void editDevice(const QModelIndex &index);
    void handleEditButton();
    void handleDeleteButton();
    void handleSelectionChange();

private:
    template <typename Dialog>
    void newDevice();
    template <typename Dialog>
    void openDialog(const QString &deviceKey, EntryListPanel::Opening opening);

    QString m_key;
    QStandardItemModel *m_model = nullptr;
    QListView *m_list = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_delete = nullptr;
};
