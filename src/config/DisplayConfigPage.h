#pragma once

#include <QString>
#include <QWidget>

class ColorButton;
class QCheckBox;
class QSettings;
class QSpinBox;

// How a channel shows: its series colour, its indicator, whether it is
// recorded, and the precision of its values. Written only by saveSettings.
class DisplayConfigPage : public QWidget
{
    Q_OBJECT

public:
    explicit DisplayConfigPage(QWidget *parent = nullptr);

    void setSettingsGroup(const QString &group);
    void saveSettings();
    // The same through a store object the caller shares among groups.
    void saveSettings(QSettings &store);

private:
    QString m_group;
    ColorButton *m_color = nullptr;
    QCheckBox *m_showIndicator = nullptr;
    QCheckBox *m_logChannel = nullptr;
    QCheckBox *m_limitPrecision = nullptr;
    QSpinBox *m_decimalPlaces = nullptr;
};
