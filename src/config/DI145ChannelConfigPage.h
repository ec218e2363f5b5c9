#pragma once

#include <QString>
#include <QWidget>

class CalibrationConfigPage;
class ChannelActionConfigPage;
class DisplayConfigPage;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSettings;
class QSpinBox;
class RateConfigPage;
class SmoothingConfigPage;

// One input of a DI-145 unit: whether it is acquired, its name and kind of
// value, the linear mapping of its raw readings, and the channel pages.
class DI145ChannelConfigPage : public QWidget
{
    Q_OBJECT

public:
    explicit DI145ChannelConfigPage(QWidget *parent = nullptr);

    void setSettingsGroup(const QString &group);

    // Why the mapping cannot be stored (Low Input equal to High Input, so
    // it has no span), or empty when it can.
    QString mappingProblem() const;

    // Writes the channel group and the pages' keys through the caller's store.
    void saveSettings(QSettings &store);

public Q_SLOTS:
    void saveSettings();

Q_SIGNALS:
    // Low Input or High Input changed: mappingProblem() may have too.
    void mappingChanged();

private:
    QString m_group;
    QCheckBox *m_enabled = nullptr;
    QLineEdit *m_name = nullptr;
    QComboBox *m_unit = nullptr;
    QSpinBox *m_measuredLower = nullptr;
    QSpinBox *m_mappedLower = nullptr;
    QSpinBox *m_measuredUpper = nullptr;
    QSpinBox *m_mappedUpper = nullptr;
    QCheckBox *m_clamp = nullptr;
    DisplayConfigPage *m_display = nullptr;
    RateConfigPage *m_rate = nullptr;
    SmoothingConfigPage *m_smoothing = nullptr;
    CalibrationConfigPage *m_calibration = nullptr;
    ChannelActionConfigPage *m_actions = nullptr;
};
