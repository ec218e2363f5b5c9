#pragma once

#include "ConfigScrollPage.h"

#include <QString>

class QLineEdit;
class QSpinBox;
class WeightEdit;

// The "Roaster" page of the machine editor: the machine's own values, each
// stored the moment it is edited (the file follows once the edits pause).
class RoasterConfigPage : public ConfigScrollPage
{
    Q_OBJECT

public:
    RoasterConfigPage();

    // Binds the page to a machine. Loading goes through the wired editors, so
    // a loaded value that differs from what an editor showed is written back
    // (fitted to the editor's range); the same key again keeps the screen.
    void setKey(const QString &key);

Q_SIGNALS:
    void nameChanged(const QString &name);

public Q_SLOTS:
    void updateName(const QString &name);
    void updateDatabaseId(int id);
    void updateMinimumBatchValue(double v);
    void updateMinimumBatchUnit(const QString &unit);
    void updateMaximumBatchValue(double v);
    void updateMaximumBatchUnit(const QString &unit);
    void updateInterval(int ms);

private:
    template <typename K, typename V>
    void write(const K &key, const V &value) const;

    QString m_key;
    QLineEdit *m_name = nullptr;
    QSpinBox *m_databaseId = nullptr;
    WeightEdit *m_minimumWeight = nullptr;
    WeightEdit *m_maximumWeight = nullptr;
    QSpinBox *m_interval = nullptr;
};
