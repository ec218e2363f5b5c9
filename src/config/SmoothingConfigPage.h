#pragma once

#include <QString>
#include <QWidget>

class QDoubleSpinBox;
class QSettings;
class QSpinBox;

// The smoothing of a channel: the weight of the newest reading in the moving
// average and the window the value and its rate are fitted over.
class SmoothingConfigPage : public QWidget
{
    Q_OBJECT

public:
    explicit SmoothingConfigPage(QWidget *parent = nullptr);

    void setSettingsGroup(const QString &group);
    void saveSettings();
    // The same through a store object the caller shares among groups.
    void saveSettings(QSettings &store);

private:
    QString m_group;
    QDoubleSpinBox *m_weight = nullptr;
    QSpinBox *m_window = nullptr;
};
