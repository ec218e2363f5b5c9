#pragma once

#include "MachineSettings.h"

#include <QSettings>
#include <QString>
#include <QWidget>

#include <optional>

class ColorButton;
class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

// Loads editors from one settings group and saves them back, one key per
// editor, each value as the type of its key. The channel pages and device
// dialogs use it for their whole group at once, through a store object of
// its own or one the caller shares among groups: every store object that
// wrote rewrites a file-backed store whole when it goes.
class SettingsGroupEditors
{
public:
    explicit SettingsGroupEditors(const QString &group);
    SettingsGroupEditors(QSettings &store, const QString &group);
    ~SettingsGroupEditors();
    SettingsGroupEditors(const SettingsGroupEditors &) = delete;
    SettingsGroupEditors &operator=(const SettingsGroupEditors &) = delete;

    // No group was ever set: saving would write at the top of the store.
    bool isWritable() const;

    void load(ColorButton *editor, const MachineSettings::ColorKey &key);
    void load(QCheckBox *editor, const MachineSettings::BoolKey &key);
    void load(QSpinBox *editor, const MachineSettings::IntKey &key);
    void load(QDoubleSpinBox *editor, const MachineSettings::DoubleKey &key);
    void load(QLineEdit *editor, const MachineSettings::TextKey &key);

    void save(const ColorButton *editor, const MachineSettings::ColorKey &key);
    void save(const QCheckBox *editor, const MachineSettings::BoolKey &key);
    void save(const QSpinBox *editor, const MachineSettings::IntKey &key);
    void save(const QDoubleSpinBox *editor, const MachineSettings::DoubleKey &key);
    void save(const QLineEdit *editor, const MachineSettings::TextKey &key);

    QSettings &settings() { return m_settings; }

    // Names an editor after its key, so it can be found by the key's name.
    template <typename K>
    static void name(QWidget *editor, const K &key)
    {
        editor->setObjectName(QLatin1String(key.name));
    }

private:
    QString m_group;
    std::optional<QSettings> m_own;
    QSettings &m_settings;
};
