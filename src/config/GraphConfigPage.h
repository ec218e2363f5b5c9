#pragma once

#include "ConfigScrollPage.h"
#include "MachineSettings.h"

#include <QList>
#include <QString>

class QDoubleSpinBox;
class QListView;
class QSpinBox;
class QStandardItemModel;

// The "Graphs" page: the nineteen graph values of a machine, each written the
// moment it is edited, and the machine's reference-batch series colours.
class GraphConfigPage : public ConfigScrollPage
{
    Q_OBJECT

public:
    GraphConfigPage();

    // Binds the page to a machine and writes all nineteen graph values as the
    // editors show them (stored values fitted to their ranges, defaults for
    // absent ones), also when the key is unchanged: the roasting session reads
    // the axis values without defaults.
    void setKey(const QString &key);

public Q_SLOTS:
    void updateDuration(int value);
    void updateDurationTickInterval(int value);
    void updateMinTempC(int value);
    void updateMaxTempC(int value);
    void updateTempCTickInterval(int value);
    void updateMinTempF(int value);
    void updateMaxTempF(int value);
    void updateTempFTickInterval(int value);
    void updateMinRateC(int value);
    void updateMinRateF(int value);
    void updateMaxRateC(int value);
    void updateMaxRateF(int value);
    void updateRateTickC(int value);
    void updateRateTickF(int value);
    void updateUnitlessMin(int value);
    void updateUnitlessMax(int value);
    void updateUnitlessTick(int value);
    void updatePenWidth(double value);
    void updateDotRadius(int r);
    void readColorList();

private:
    struct AxisEditor
    {
        MachineSettings::IntKey key;
        QSpinBox *box;
    };

    template <typename K, typename V>
    void write(const K &key, const V &value) const;
    QSpinBox *axisBox(const MachineSettings::IntKey &key) const;
    void newSeries();
    void editSeries();
    void deleteSeries();
    void openSeriesDialog(int index);

    QString m_key;
    QList<AxisEditor> m_axes; // in the order of MachineSettings::graphAxisKeys()
    QDoubleSpinBox *m_penWidth = nullptr;
    QSpinBox *m_noteRadius = nullptr;
    QListView *m_seriesList = nullptr;
    QStandardItemModel *m_seriesModel = nullptr;
};
