/*
 * Edits the measurement weight and smoothing window of one settings group. setSettingsGroup loads
 * both editors and fixes the group that a later saveSettings writes to; until then edits stay on
 * screen only.
 */
#include "SmoothingConfigPage.h"

#include "MachineSettings.h"
#include "SettingsGroupEditors.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSettings>
#include <QSpinBox>

using MS = MachineSettings;

SmoothingConfigPage::SmoothingConfigPage(QWidget *parent)
    : QWidget(parent), m_weight(new QDoubleSpinBox), m_window(new QSpinBox)
{
    m_weight->setRange(MS::MinimumEwmaAlpha, 1.0);
    // The step of 0.01 is the smallest change two decimals can show; finer digits of a loaded
    // weight are rounded off and lost on the next save.
    m_weight->setDecimals(2);
    m_weight->setSingleStep(0.01);
    m_window->setRange(0, 60);
    SettingsGroupEditors::name(m_weight, MS::EwmaAlpha);
    SettingsGroupEditors::name(m_window, MS::SmoothingWindow);
    auto *layout = new QFormLayout(this);
    layout->addRow(tr("Current Measurement Weight"), m_weight);
    layout->addRow(tr("Smoothing Window (seconds)"), m_window);
}

void SmoothingConfigPage::setSettingsGroup(const QString &group)
{
    m_group = group;
    SettingsGroupEditors settings(group);
    settings.load(m_weight, MS::EwmaAlpha);
    settings.load(m_window, MS::SmoothingWindow);
}

void SmoothingConfigPage::saveSettings()
{
    QSettings store;
    saveSettings(store);
}

void SmoothingConfigPage::saveSettings(QSettings &store)
{
    SettingsGroupEditors settings(store, m_group);
    // Without a group, neither value is written.
    if (!settings.isWritable())
        return;
    settings.save(m_weight, MS::EwmaAlpha);
    settings.save(m_window, MS::SmoothingWindow);
}
