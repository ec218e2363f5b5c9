/*
 * Edits the name, time scale, record flag and colour of a rate series together. setSettingsGroup
 * remembers a group and fills the editors from it; later edits stay in the editors until a
 * saveSettings call stores all four values in the group last set.
 */
#include "RateConfigPage.h"

#include "ColorButton.h"
#include "MachineSettings.h"
#include "SettingsGroupEditors.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>

using MS = MachineSettings;

RateConfigPage::RateConfigPage(QWidget *parent)
    : QWidget(parent),
      m_name(new QLineEdit),
      m_scale(new QSpinBox),
      m_record(new QCheckBox(tr("Record"))),
      m_color(new ColorButton)
{
    // A value of 90 handed to this box becomes 60, and the next save then writes 60.
    m_scale->setRange(1, 60);
    SettingsGroupEditors::name(m_name, MS::RateName);
    SettingsGroupEditors::name(m_scale, MS::RateScale);
    SettingsGroupEditors::name(m_record, MS::LogRate);
    SettingsGroupEditors::name(m_color, MS::RateColor);
    auto *layout = new QFormLayout(this);
    layout->addRow(tr("Rate Name"), m_name);
    layout->addRow(tr("Scaling (seconds)"), m_scale);
    layout->addRow(QString(), m_record);
    layout->addRow(tr("Color"), m_color);
}

void RateConfigPage::setSettingsGroup(const QString &group)
{
    m_group = group;
    SettingsGroupEditors settings(group);
    settings.load(m_name, MS::RateName);
    settings.load(m_scale, MS::RateScale);
    settings.load(m_record, MS::LogRate);
    settings.load(m_color, MS::RateColor);
}

void RateConfigPage::saveSettings()
{
    QSettings store;
    saveSettings(store);
}

void RateConfigPage::saveSettings(QSettings &store)
{
    SettingsGroupEditors settings(store, m_group);
    // The guard comes before the first save, so a call made before setSettingsGroup has named a
    // group writes nothing at all.
    if (!settings.isWritable())
        return;
    settings.save(m_name, MS::RateName);
    settings.save(m_scale, MS::RateScale);
    settings.save(m_record, MS::LogRate);
    settings.save(m_color, MS::RateColor);
}
