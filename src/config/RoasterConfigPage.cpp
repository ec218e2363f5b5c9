/*
 * Shows a machine's own values and stores each one as it changes, with no separate save step.
 * setKey binds the page and fills the editors; from then on each editor signal runs an update
 * slot, which hands its key and value to write, and write addresses the machine in m_key. Since
 * loading can fire the same signals, m_key has to name the new machine before the first editor is
 * filled.
 */
#include "RoasterConfigPage.h"

#include "MachinePageWrite.h"
#include "MachineSettings.h"
#include "WeightEdit.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>

using MS = MachineSettings;

RoasterConfigPage::RoasterConfigPage()
    : ConfigScrollPage(), m_name(new QLineEdit), m_databaseId(new QSpinBox),
      m_minimumWeight(new WeightEdit), m_maximumWeight(new WeightEdit), m_interval(new QSpinBox)
{
    m_name->setObjectName(QStringLiteral("machineName"));
    m_databaseId->setObjectName(QStringLiteral("databaseId"));
    m_minimumWeight->setObjectName(QStringLiteral("minimumBatchWeight"));
    m_maximumWeight->setObjectName(QStringLiteral("maximumBatchWeight"));
    m_interval->setObjectName(QStringLiteral("measurementInterval"));
    // Set before the signals are connected: a minimum above the box's initial 0 moves the value
    // and emits valueChanged, which must not cause a write while no machine is bound.
    m_interval->setRange(MS::MinimumMeasurementInterval, MS::MaximumMeasurementInterval);

    auto *form = new QWidget;
    auto *layout = new QFormLayout(form);
    layout->addRow(tr("Name: "), m_name);
    layout->addRow(tr("Database ID: "), m_databaseId);
    layout->addRow(tr("Minimum Batch Weight: "), m_minimumWeight);
    layout->addRow(tr("Maximum Batch Weight: "), m_maximumWeight);
    layout->addRow(tr("Measurement Interval (ms):"), m_interval);
    setWidget(form);
    setWidgetResizable(true);

    // textEdited comes from typing only, not from setText, so loading a machine's name neither
    // writes it back nor emits nameChanged.
    connect(m_name, &QLineEdit::textEdited, this, &RoasterConfigPage::updateName);
    // Unlike textEdited, valueChanged of a spin box also fires when code sets a different value,
    // so setKey can reach this slot as well.
    connect(m_databaseId, &QSpinBox::valueChanged, this, &RoasterConfigPage::updateDatabaseId);
    connect(m_minimumWeight, &WeightEdit::valueChanged, this, &RoasterConfigPage::updateMinimumBatchValue);
    connect(m_minimumWeight, &WeightEdit::unitTextChanged, this, &RoasterConfigPage::updateMinimumBatchUnit);
    connect(m_maximumWeight, &WeightEdit::valueChanged, this, &RoasterConfigPage::updateMaximumBatchValue);
    connect(m_maximumWeight, &WeightEdit::unitTextChanged, this, &RoasterConfigPage::updateMaximumBatchUnit);
    connect(m_interval, &QSpinBox::valueChanged, this, &RoasterConfigPage::updateInterval);
}

void RoasterConfigPage::setKey(const QString &key)
{
    // m_key starts empty, so an empty key on a fresh page also returns here and loads nothing.
    if (key == m_key)
        return; // keeps edits in progress
    m_key = key; // before loading: the editors write into this machine
    QSettings settings;
    settings.beginGroup(MS::machineGroup(m_key));
    constexpr MS::Default shown = MS::Default::Shown;
    m_name->setText(MS::value(settings, MS::MachineName, shown));
    m_databaseId->setValue(MS::value(settings, MS::DatabaseId, shown));
    m_minimumWeight->setValue(MS::value(settings, MS::MinimumBatchWeight, shown));
    m_minimumWeight->setUnitText(MS::value(settings, MS::MinimumBatchUnit, shown));
    m_maximumWeight->setValue(MS::value(settings, MS::MaximumBatchWeight, shown));
    m_maximumWeight->setUnitText(MS::value(settings, MS::MaximumBatchUnit, shown));
    m_interval->setValue(MS::value(settings, MS::MeasurementInterval, shown));
}

// Each slot below goes through this one call, so the machine and its group are chosen in a single
// place. The template is defined here because it is used only by the slots of this file.
template <typename K, typename V>
void RoasterConfigPage::write(const K &key, const V &value) const
{
    MachinePageWrite::write(m_key, MS::machineGroup, key, value);
}

void RoasterConfigPage::updateName(const QString &name)
{
    // Stored before the signal goes out, because the signal leads to RoasterSelector reloading its
    // items, and it reads the name from the settings. The other order would list the previous
    // name.
    write(MS::MachineName, name);
    Q_EMIT nameChanged(name);
}

void RoasterConfigPage::updateDatabaseId(int id)
{
    write(MS::DatabaseId, id);
}

// Number and unit are separate keys: a change from 5 to 6 passes on the 6 alone and does not touch
// the unit.
void RoasterConfigPage::updateMinimumBatchValue(double v)
{
    write(MS::MinimumBatchWeight, v);
}

void RoasterConfigPage::updateMinimumBatchUnit(const QString &unit)
{
    write(MS::MinimumBatchUnit, unit);
}

void RoasterConfigPage::updateMaximumBatchValue(double v)
{
    write(MS::MaximumBatchWeight, v);
}

void RoasterConfigPage::updateMaximumBatchUnit(const QString &unit)
{
    write(MS::MaximumBatchUnit, unit);
}

void RoasterConfigPage::updateInterval(int ms)
{
    // The bounds come from the spin box's range; this slot passes on whatever it is given, so
    // another caller has to keep to the range itself.
    write(MS::MeasurementInterval, ms);
}
