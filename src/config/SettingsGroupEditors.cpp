/*
 * Moves values between editor widgets and the keys of one settings group. Construction enters the
 * group and destruction leaves it, so every load and save in between uses keys relative to that
 * group. The overloads pair each editor type with a key type, which lets the compiler reject a
 * mismatch.
 */
#include "SettingsGroupEditors.h"

#include "ColorButton.h"

#include <QCheckBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

using MS = MachineSettings;
constexpr auto Shown = MS::Default::Shown;

// m_settings refers to the store held in m_own, so m_own must stay declared before it; members are
// initialised in declaration order.
SettingsGroupEditors::SettingsGroupEditors(const QString &group)
    : m_group(group), m_own(std::in_place), m_settings(*m_own)
{
    m_settings.beginGroup(group);
}

// The store is only referenced and has to outlive this object. Its group is entered relative to
// any group already open on it.
SettingsGroupEditors::SettingsGroupEditors(QSettings &store, const QString &group)
    : m_group(group), m_settings(store)
{
    m_settings.beginGroup(group);
}

SettingsGroupEditors::~SettingsGroupEditors()
{
    // Puts a shared store back at its former level, so that the caller's next group is not nested
    // inside this one.
    m_settings.endGroup();
}

// The save methods do not check this themselves, so callers ask once before their first save.
bool SettingsGroupEditors::isWritable() const
{
    if (m_group.isEmpty())
        qWarning() << "Configuration: no settings group was set; nothing written";
    return !m_group.isEmpty();
}

void SettingsGroupEditors::load(ColorButton *editor, const MS::ColorKey &key)
{
    editor->setColor(MS::value(m_settings, key, Shown));
}

void SettingsGroupEditors::load(QCheckBox *editor, const MS::BoolKey &key)
{
    editor->setChecked(MS::value(m_settings, key, Shown));
}

void SettingsGroupEditors::load(QSpinBox *editor, const MS::IntKey &key)
{
    // The spin box takes a value outside its range to the nearer bound.
    editor->setValue(MS::value(m_settings, key, Shown));
}

void SettingsGroupEditors::load(QDoubleSpinBox *editor, const MS::DoubleKey &key)
{
    editor->setValue(MS::value(m_settings, key, Shown)); // never "nan" or "inf"
}

void SettingsGroupEditors::load(QLineEdit *editor, const MS::TextKey &key)
{
    editor->setText(MS::value(m_settings, key, Shown));
}

void SettingsGroupEditors::save(const ColorButton *editor, const MS::ColorKey &key)
{
    MS::setValue(m_settings, key, editor->color());
}

void SettingsGroupEditors::save(const QCheckBox *editor, const MS::BoolKey &key)
{
    MS::setValue(m_settings, key, editor->isChecked());
}

void SettingsGroupEditors::save(const QSpinBox *editor, const MS::IntKey &key)
{
    MS::setValue(m_settings, key, editor->value());
}

// The editor rounds to its number of decimals: with two, a loaded 0.126 is saved as 0.13 even if
// nobody touched it.
void SettingsGroupEditors::save(const QDoubleSpinBox *editor, const MS::DoubleKey &key)
{
    MS::setValue(m_settings, key, editor->value());
}

void SettingsGroupEditors::save(const QLineEdit *editor, const MS::TextKey &key)
{
    MS::setValue(m_settings, key, editor->text());
}
