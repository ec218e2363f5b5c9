#pragma once

#include "ConfigScrollPage.h"

#include <QModelIndex>
#include <QString>

class EntryListPanel;

// The "Controls" page: lists a machine's operator controls and creates,
// edits and deletes them. Each control is edited in its own dialog, which
// writes the control's group only when accepted.
class ControlConfigPage : public ConfigScrollPage
{
    Q_OBJECT

public:
    ControlConfigPage();

    // Binds the page to a machine and rebuilds the list, also for the same key.
    void setKey(const QString &key);
    QString key() const { return m_key; }

public Q_SLOTS:
    void newButton();
    void editControl(const QModelIndex &index);
    void handleEditButton();
    void handleDeleteButton();
    void handleSelectionChange();

private:
    QString m_key;
    EntryListPanel *m_panel = nullptr;
};
