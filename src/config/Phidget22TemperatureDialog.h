#pragma once

#include "Phidget22Wrapper.h"

#include <QDialog>
#include <QSettings>
#include <QSettings>
#include <QString>

class CalibrationConfigPage;
class DisplayConfigPage;
class Phidget22ChannelSelector;
class QComboBox;
class QLineEdit;
class QStackedLayout;
class RateConfigPage;
class SmoothingConfigPage;

// One Phidget22 temperature channel of a machine: its address, series name,
// sensor type and channel pages, all kept in the device group. Accepting
// writes the group; cancelling writes nothing.
class Phidget22TemperatureDialog : public QDialog
{
    Q_OBJECT

public:
    // The library's value for the temperature-sensor channel class.
    static constexpr int TemperatureSensorClass = Phidget22Wrapper::TemperatureSensorClass;

    explicit Phidget22TemperatureDialog(QWidget *parent = nullptr);

    void setSettingsGroup(const QString &group);

public Q_SLOTS:
    void saveSettings();
    void selectFromList(int index);

private:
    void showSensorPage();

    // Never written through: while the dialog is open the store stays parsed
    // in memory, so loading and saving through store objects of their own
    // does not parse a large file again each time; the dialog may outlive
    // the window that opened it.
    QSettings m_storeInUse;
    QString m_group;
    int m_subclass = 0;
    Phidget22ChannelSelector *m_selector = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_serialNumber = nullptr;
    QLineEdit *m_hubPort = nullptr;
    QLineEdit *m_channelIndex = nullptr;
    QStackedLayout *m_sensorPages = nullptr;
    QComboBox *m_thermocoupleType = nullptr;
    QComboBox *m_rtdType = nullptr;
    QComboBox *m_rtdWiring = nullptr;
    RateConfigPage *m_rate = nullptr;
    SmoothingConfigPage *m_smoothing = nullptr;
    CalibrationConfigPage *m_calibration = nullptr;
    DisplayConfigPage *m_display = nullptr;
};
