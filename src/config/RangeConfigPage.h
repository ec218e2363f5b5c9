#pragma once

#include "ConfigScrollPage.h"

#include <QModelIndex>
#include <QString>

class EntryListPanel;

// The "Ranges" page: lists a machine's timed ranges and creates, edits and
// deletes them. Each range is edited in its own dialog, which writes the
// range's group only when accepted.
class RangeConfigPage : public ConfigScrollPage
{
    Q_OBJECT

public:
    RangeConfigPage();

    // Binds the page to a machine and rebuilds the list, also for the same key.
    void setKey(const QString &key);
    QString key() const { return m_key; }

public Q_SLOTS:
    void newRange();
    void editRange(const QModelIndex &index);
    void handleEditButton();
    void handleDeleteButton();
    void handleSelectionChanged();

private:
    QString m_key;
    EntryListPanel *m_panel = nullptr;
};
