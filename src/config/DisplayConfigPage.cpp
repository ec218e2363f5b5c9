/*
 * Edits the display settings of one channel group. setSettingsGroup remembers the group and fills
 * the editors from it; saveSettings writes them back to that same group, so a group has to be set
 * first. Between the two, edits live in the widgets alone. An editor is tied to its settings key
 * in the constructor, the load and the save, and all three have to name the same key.
 */
#include "DisplayConfigPage.h"

#include "SettingsGroupEditors.h"
#include "ColorButton.h"
#include "MachineSettings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QSettings>
#include <QSpinBox>

using MS = MachineSettings;

namespace {
// Both kinds of channel show the same colour when none is stored.
const MS::ColorKey &colorKey()
{
    // The other channel colour key has the same name, "color", so a value saved through this one
    // is read by either.
    return MS::DI145ChannelColor;
}
} // namespace

DisplayConfigPage::DisplayConfigPage(QWidget *parent)
    : QWidget(parent),
      m_color(new ColorButton),
      m_showIndicator(new QCheckBox(tr("Show Indicator"))),
      m_logChannel(new QCheckBox(tr("Record Measurements"))),
      m_limitPrecision(new QCheckBox(tr("Limit Precision"))),
      m_decimalPlaces(new QSpinBox)
{
    SettingsGroupEditors::name(m_color, colorKey());
    SettingsGroupEditors::name(m_showIndicator, MS::ShowIndicator);
    SettingsGroupEditors::name(m_logChannel, MS::LogChannel);
    SettingsGroupEditors::name(m_limitPrecision, MS::LimitPrecision);
    SettingsGroupEditors::name(m_decimalPlaces, MS::DecimalPlaces);
    // The range is set before a load, so a stored number outside it cannot appear in the box.
    m_decimalPlaces->setRange(0, MS::MaximumDecimalPlaces);
    auto *layout = new QFormLayout(this);
    layout->addRow(tr("Color"), m_color);
    layout->addRow(m_showIndicator);
    layout->addRow(m_logChannel);
    layout->addRow(m_limitPrecision);
    layout->addRow(tr("Decimal Places"), m_decimalPlaces);
}

void DisplayConfigPage::setSettingsGroup(const QString &group)
{
    m_group = group;
    SettingsGroupEditors settings(group);
    settings.load(m_color, colorKey());
    settings.load(m_showIndicator, MS::ShowIndicator);
    settings.load(m_logChannel, MS::LogChannel);
    settings.load(m_limitPrecision, MS::LimitPrecision);
    settings.load(m_decimalPlaces, MS::DecimalPlaces);
}

void DisplayConfigPage::saveSettings()
{
    QSettings store;
    saveSettings(store);
}

void DisplayConfigPage::saveSettings(QSettings &store)
{
    SettingsGroupEditors settings(store, m_group);
    // A group that is not writable is left untouched, with none of the five values saved.
    if (!settings.isWritable())
        return;
    settings.save(m_color, colorKey());
    settings.save(m_showIndicator, MS::ShowIndicator);
    settings.save(m_logChannel, MS::LogChannel);
    settings.save(m_limitPrecision, MS::LimitPrecision);
    settings.save(m_decimalPlaces, MS::DecimalPlaces);
}
