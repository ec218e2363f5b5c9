/*
 * Edits the device group of one temperature channel across five tabs. setSettingsGroup fills the
 * fields and the four channel pages from the group, and accepting the dialog runs saveSettings,
 * which writes them back through one shared store. Picking a detected channel overwrites the
 * address fields and m_subclass, which has no field of its own and decides which sensor page is
 * visible.
 */
#include "Phidget22TemperatureDialog.h"

#include "CalibrationConfigPage.h"
#include "ConfigDialogFrame.h"
#include "DisplayConfigPage.h"
#include "MachineSettings.h"
#include "Phidget22ChannelSelector.h"
#include "RateConfigPage.h"
#include "SettingsGroupEditors.h"
#include "SmoothingConfigPage.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSettings>
#include <QStackedLayout>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>

using MS = MachineSettings;

namespace {
// These values are positions in m_sensorPages, so they must match the order in which the
// constructor adds the three pages.
enum SensorPage { BlankPage = 0, ThermocouplePage = 1, RtdPage = 2 };

// The items carry the library's own enumeration values; no item is current
// until one is loaded or chosen.
QComboBox *sensorCombo(const MS::IntKey &key, const QList<std::pair<QString, int>> &items)
{
    // Created without a parent; the form layout of its page takes it over in formPage.
    auto *combo = new QComboBox;
    SettingsGroupEditors::name(combo, key);
    for (const auto &[text, value] : items)
        combo->addItem(text, value);
    // Adding the first item made it current. Without this reset an untouched combo would be saved
    // as its first type, value 1, instead of as no choice.
    combo->setCurrentIndex(-1);
    return combo;
}

// Maps a stored library value back to a row: 3 under RtdType selects row 2, "PT100 3920". An empty
// optional, or a value that no item carries, leaves the combo without a current item.
void loadSensorCombo(QComboBox *combo, const QSettings &settings, const MS::IntKey &key)
{
    const std::optional<int> stored = MS::optionalInt(settings, key);
    combo->setCurrentIndex(stored ? combo->findData(*stored) : -1);
}

// Passes on the item's data, not its row: "K-Type" is row 1 but is saved as 2. With no current
// item the key gets an empty optional, which loadSensorCombo reads as no choice.
void saveSensorCombo(const QComboBox *combo, QSettings &settings, const MS::IntKey &key)
{
    MS::setOptionalValue(settings, key,
                         combo->currentIndex() < 0 ? std::nullopt : std::optional<int>(combo->currentData().toInt()));
}

QWidget *formPage(const QList<std::pair<QString, QWidget *>> &rows)
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    for (const auto &[label, field] : rows)
        form->addRow(label, field);
    return page;
}
} // namespace

Phidget22TemperatureDialog::Phidget22TemperatureDialog(QWidget *parent)
    : QDialog(parent),
      m_selector(new Phidget22ChannelSelector(TemperatureSensorClass)),
      m_name(new QLineEdit),
      m_serialNumber(new QLineEdit),
      m_hubPort(new QLineEdit),
      m_channelIndex(new QLineEdit),
      m_sensorPages(new QStackedLayout),
      m_thermocoupleType(sensorCombo(MS::ThermocoupleType, {{tr("J-Type"), 1}, {tr("K-Type"), 2},
                                                           {tr("E-Type"), 3}, {tr("T-Type"), 4}})),
      m_rtdType(sensorCombo(MS::RtdType, {{tr("PT100 3850"), 1}, {tr("PT1000 3850"), 2},
                                          {tr("PT100 3920"), 3}, {tr("PT1000 3920"), 4}})),
      m_rtdWiring(sensorCombo(MS::RtdWiring, {{tr("2 Wire"), 1}, {tr("3 Wire"), 2}, {tr("4 Wire"), 3}})),
      m_rate(new RateConfigPage),
      m_smoothing(new SmoothingConfigPage),
      m_calibration(new CalibrationConfigPage),
      m_display(new DisplayConfigPage)
{
    // Saving comes first, before any handler a caller connects.
    connect(this, &QDialog::accepted, this, &Phidget22TemperatureDialog::saveSettings);
    // The selector filled itself in its own constructor, before this connection, so the initial
    // blank row does not reach selectFromList.
    connect(m_selector, &QComboBox::currentIndexChanged, this, &Phidget22TemperatureDialog::selectFromList);

    m_selector->setObjectName(QStringLiteral("detectedChannels"));
    SettingsGroupEditors::name(m_name, MS::Phidget22DeviceName);
    SettingsGroupEditors::name(m_serialNumber, MS::SerialNumber);
    SettingsGroupEditors::name(m_hubPort, MS::HubPort);
    SettingsGroupEditors::name(m_channelIndex, MS::ChannelIndex);
    m_name->setPlaceholderText(tr("Series label"));

    auto *hardware = new QWidget;
    auto *form = new QFormLayout;
    form->addRow(tr("Detected Channels: "), m_selector);
    form->addRow(tr("Channel Name: "), m_name);
    form->addRow(tr("Serial Number: "), m_serialNumber);
    form->addRow(tr("Hub Port: "), m_hubPort);
    form->addRow(tr("Channel Index: "), m_channelIndex);
    // Page 0 stays empty for any subclass that is neither thermocouple nor RTD.
    m_sensorPages->addWidget(new QWidget);
    m_sensorPages->addWidget(formPage({{tr("Thermocouple Type: "), m_thermocoupleType}}));
    m_sensorPages->addWidget(formPage({{tr("RTD Type: "), m_rtdType}, {tr("RTD Wiring: "), m_rtdWiring}}));
    auto *hardwareLayout = new QVBoxLayout(hardware);
    hardwareLayout->addLayout(form);
    hardwareLayout->addLayout(m_sensorPages);

    auto *tabs = new QTabWidget;
    tabs->setUsesScrollButtons(false); // the dialog widens to show every tab
    tabs->addTab(hardware, tr("Hardware"));
    tabs->addTab(m_display, tr("Display"));
    tabs->addTab(m_rate, tr("Rate"));
    tabs->addTab(m_smoothing, tr("Smoothing"));
    tabs->addTab(m_calibration, tr("Calibration"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    ConfigDialogFrame::finish(this, layout, tr("Phidget22 Temperature Channel Configuration"));
}

// Leaves the selector alone, so a stored address is shown even when its channel is not detected.
// m_group is kept for saveSettings.
void Phidget22TemperatureDialog::setSettingsGroup(const QString &group)
{
    m_group = group;
    {
        SettingsGroupEditors settings(group);
        settings.load(m_name, MS::Phidget22DeviceName);
        settings.load(m_serialNumber, MS::SerialNumber);
        settings.load(m_hubPort, MS::HubPort);
        settings.load(m_channelIndex, MS::ChannelIndex);
        m_subclass = MS::value(settings.settings(), MS::Subclass, MS::Default::Shown);
        loadSensorCombo(m_thermocoupleType, settings.settings(), MS::ThermocoupleType);
        loadSensorCombo(m_rtdType, settings.settings(), MS::RtdType);
        loadSensorCombo(m_rtdWiring, settings.settings(), MS::RtdWiring);
        // The page depends on m_subclass, so it is chosen after the subclass has been read.
        showSensorPage();
    }
    m_rate->setSettingsGroup(group);
    m_smoothing->setSettingsGroup(group);
    m_calibration->setSettingsGroup(group);
    m_display->setSettingsGroup(group);
}

void Phidget22TemperatureDialog::saveSettings()
{
    // Guards the four channel pages too: when the test fails, none of them is asked to save.
    if (!MS::belongsToListedMachine(m_group))
        return;
    // One store object for the whole group: written to a file once.
    QSettings store;
    {
        SettingsGroupEditors settings(store, m_group);
        // No field shows the driver; it is written on each save, so a newly created group gets it
        // as well.
        MS::setValue(settings.settings(), MS::Driver, QLatin1String(MS::Phidget22TemperatureDriver));
        settings.save(m_name, MS::Phidget22DeviceName);
        settings.save(m_serialNumber, MS::SerialNumber);
        settings.save(m_hubPort, MS::HubPort);
        settings.save(m_channelIndex, MS::ChannelIndex);
        MS::setValue(settings.settings(), MS::Subclass, m_subclass);
        // All three combos are saved whichever page is visible. Switching from a thermocouple to
        // an RTD channel therefore keeps the thermocouple type in the group.
        saveSensorCombo(m_thermocoupleType, settings.settings(), MS::ThermocoupleType);
        saveSensorCombo(m_rtdType, settings.settings(), MS::RtdType);
        saveSensorCombo(m_rtdWiring, settings.settings(), MS::RtdWiring);
    }
    // The group editor of the block above is gone by now; the pages get the bare store and use the
    // group they were given in setSettingsGroup.
    m_rate->saveSettings(store);
    m_smoothing->saveSettings(store);
    m_calibration->saveSettings(store);
    m_display->saveSettings(store);
}

// Copies the address of a detected channel into the editable fields, where it can still be changed
// by hand before accepting. The series label and sensor types stay as they are.
void Phidget22TemperatureDialog::selectFromList(int index)
{
    using Role = Phidget22ChannelSelector::Role;
    // Row 0 is the blank item and -1 means no current item; both clear the address and drop the
    // subclass, which normally brings up the blank page.
    if (index <= 0) {
        m_serialNumber->clear();
        m_hubPort->clear();
        m_channelIndex->clear();
        m_subclass = 0;
    } else {
        m_serialNumber->setText(m_selector->itemData(index, Role::SerialNumberRole).toString());
        m_hubPort->setText(m_selector->itemData(index, Role::HubPortRole).toString());
        m_channelIndex->setText(m_selector->itemData(index, Role::ChannelRole).toString());
        m_subclass = m_selector->itemData(index, Role::SubclassRole).toInt();
    }
    showSensorPage();
}

void Phidget22TemperatureDialog::showSensorPage()
{
    if (m_subclass == MS::RtdSubclass)
        m_sensorPages->setCurrentIndex(RtdPage);
    else if (m_subclass == MS::ThermocoupleSubclass)
        m_sensorPages->setCurrentIndex(ThermocouplePage);
    else
        m_sensorPages->setCurrentIndex(BlankPage);
}
