/*
 * Edits the settings group of one input and passes the same group on to five sub-pages shown as
 * tabs beside its own form. setSettingsGroup() comes first: it remembers the group and fills the
 * editors, and saving writes back to that group. Saving goes through one store object handed from
 * page to page. The page reports an unusable mapping through mappingProblem() and mappingChanged()
 * but does not block saving itself; that is left to its owner.
 */
#include "DI145ChannelConfigPage.h"

#include "CalibrationConfigPage.h"
#include "ChannelActionConfigPage.h"
#include "DisplayConfigPage.h"
#include "MachineSettings.h"
#include "RateConfigPage.h"
#include "SettingsGroupEditors.h"
#include "SmoothingConfigPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

using MS = MachineSettings;

namespace {
constexpr int RawLimit = 16384;

// Serves inputs and outputs alike, so all four mapping boxes take -16384 to 16384, both ends
// included. QSpinBox moves a value set outside its range to the nearer end, so 20000 would show as
// 16384.
QSpinBox *rawBox(const MS::IntKey &key)
{
    auto *box = new QSpinBox;
    box->setRange(-RawLimit, RawLimit);
    SettingsGroupEditors::name(box, key);
    return box;
}
} // namespace

// The editors are created without a parent; the form layout and the tab widget take ownership when
// they are added below.
DI145ChannelConfigPage::DI145ChannelConfigPage(QWidget *parent)
    : QWidget(parent),
      m_enabled(new QCheckBox(tr("Enable Channel"))),
      m_name(new QLineEdit),
      m_unit(new QComboBox),
      m_measuredLower(rawBox(MS::MeasuredLower)),
      m_mappedLower(rawBox(MS::MappedLower)),
      m_measuredUpper(rawBox(MS::MeasuredUpper)),
      m_mappedUpper(rawBox(MS::MappedUpper)),
      m_clamp(new QCheckBox(tr("Clamp"))),
      m_display(new DisplayConfigPage),
      m_rate(new RateConfigPage),
      m_smoothing(new SmoothingConfigPage),
      m_calibration(new CalibrationConfigPage),
      m_actions(new ChannelActionConfigPage)
{
    SettingsGroupEditors::name(m_enabled, MS::ChannelEnabled);
    SettingsGroupEditors::name(m_name, MS::ChannelName);
    SettingsGroupEditors::name(m_unit, MS::ChannelUnit);
    SettingsGroupEditors::name(m_clamp, MS::Clamp);
    // The position in this list is what gets stored: 0 for Temperature, 1 for Unitless. Reordering
    // the entries would change the meaning of settings already saved.
    m_unit->addItem(tr("Temperature"));
    m_unit->addItem(tr("Unitless"));

    // Only the two inputs are watched because mappingProblem() compares nothing else; equal
    // outputs are allowed.
    for (QSpinBox *input : {m_measuredLower, m_measuredUpper})
        connect(input, &QSpinBox::valueChanged, this, &DI145ChannelConfigPage::mappingChanged);

    auto *channel = new QWidget;
    auto *form = new QFormLayout(channel);
    form->addRow(m_enabled);
    form->addRow(tr("Channel Name"), m_name);
    form->addRow(tr("Data Type"), m_unit);
    form->addRow(tr("Low Input"), m_measuredLower);
    form->addRow(tr("Low Output"), m_mappedLower);
    form->addRow(tr("High Input"), m_measuredUpper);
    form->addRow(tr("High Output"), m_mappedUpper);
    form->addRow(m_clamp);

    auto *tabs = new QTabWidget;
    tabs->setUsesScrollButtons(false); // the dialog widens to show every tab
    tabs->addTab(channel, tr("Channel"));
    tabs->addTab(m_display, tr("Display"));
    tabs->addTab(m_rate, tr("Rate"));
    tabs->addTab(m_smoothing, tr("Smoothing"));
    tabs->addTab(m_calibration, tr("Calibration"));
    tabs->addTab(m_actions, tr("Actions"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
}

void DI145ChannelConfigPage::setSettingsGroup(const QString &group)
{
    m_group = group;
    {
        // The inner block ends the use of this settings object before the sub-pages load from the
        // same group.
        SettingsGroupEditors settings(group);
        settings.load(m_enabled, MS::ChannelEnabled);
        settings.load(m_name, MS::ChannelName);
        // A kind outside the two leaves no current item; saving then writes -1.
        m_unit->setCurrentIndex(MS::value(settings.settings(), MS::ChannelUnit, MS::Default::Shown));
        settings.load(m_measuredLower, MS::MeasuredLower);
        settings.load(m_mappedLower, MS::MappedLower);
        settings.load(m_measuredUpper, MS::MeasuredUpper);
        settings.load(m_mappedUpper, MS::MappedUpper);
        settings.load(m_clamp, MS::Clamp);
    }
    m_display->setSettingsGroup(group);
    m_rate->setSettingsGroup(group);
    m_smoothing->setSettingsGroup(group);
    m_calibration->setSettingsGroup(group);
    m_actions->setSettingsGroup(group);
}

QString DI145ChannelConfigPage::mappingProblem() const
{
    // Only equality is refused: 0 and 0 has no span, while 0 and 100 passes and so does the
    // reversed 100 and 0.
    if (m_measuredLower->value() != m_measuredUpper->value())
        return {};
    return tr("Low Input and High Input are equal: the mapping has no span.");
}

// For saving this page alone; an owner of several pages passes its own store to the other
// overload, so they share one.
void DI145ChannelConfigPage::saveSettings()
{
    QSettings store;
    saveSettings(store);
}

void DI145ChannelConfigPage::saveSettings(QSettings &store)
{
    {
        SettingsGroupEditors settings(store, m_group);
        // This leaves the whole function, not just the block, so the sub-pages write nothing
        // either when the group cannot be written.
        if (!settings.isWritable())
            return;
        settings.save(m_enabled, MS::ChannelEnabled);
        settings.save(m_name, MS::ChannelName);
        MS::setValue(settings.settings(), MS::ChannelUnit, m_unit->currentIndex());
        // This page's mapping always applies to DI-145 readings.
        MS::setValue(settings.settings(), MS::GrossCalibration, true);
        settings.save(m_measuredLower, MS::MeasuredLower);
        settings.save(m_mappedLower, MS::MappedLower);
        settings.save(m_measuredUpper, MS::MeasuredUpper);
        settings.save(m_mappedUpper, MS::MappedUpper);
        settings.save(m_clamp, MS::Clamp);
    }
    // The sub-pages get only the store here and rely on the group they were given in
    // setSettingsGroup(). The editors object above is already destroyed, so it no longer works on
    // the store they now use.
    m_display->saveSettings(store);
    m_rate->saveSettings(store);
    m_smoothing->saveSettings(store);
    m_calibration->saveSettings(store);
    m_actions->saveSettings(store);
}
