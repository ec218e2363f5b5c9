#pragma once

#include <QString>
#include <QWidget>

class ColorButton;
class QCheckBox;
class QLineEdit;
class QSettings;
class QSpinBox;

// The rate-of-change series of a channel: its name, time unit, recording and
// colour. Written only by saveSettings.
class RateConfigPage : public QWidget
{
    Q_OBJECT

public:
    explicit RateConfigPage(QWidget *parent = nullptr);

    void setSettingsGroup(const QString &group);
    void saveSettings();
    // The same through a store object the caller shares among groups.
    void saveSettings(QSettings &store);

private:
    QString m_group;
    QLineEdit *m_name = nullptr;
    QSpinBox *m_scale = nullptr;
    QCheckBox *m_record = nullptr;
    ColorButton *m_color = nullptr;
};
