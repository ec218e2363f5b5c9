#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class QDoubleSpinBox;
class QListView;
class QSettings;
class QStandardItemModel;

// The calibration points of a channel (measured input to true output) and the
// weight of their piecewise-linear mapping against the spline through them.
class CalibrationConfigPage : public QWidget
{
    Q_OBJECT

public:
    explicit CalibrationConfigPage(QWidget *parent = nullptr);

    void setSettingsGroup(const QString &group);
    void saveSettings();
    // The same through a store object the caller shares among groups.
    void saveSettings(QSettings &store);

    QMap<double, double> points() const { return m_points; }

public Q_SLOTS:
    void addPoint();
    void deletePoint();

private:
    void refreshList();

    QString m_group;
    QDoubleSpinBox *m_input = nullptr;
    QDoubleSpinBox *m_output = nullptr;
    QListView *m_list = nullptr;
    QStandardItemModel *m_model = nullptr;
    QDoubleSpinBox *m_weight = nullptr;
    QMap<double, double> m_points; // input to output, ascending input
};
