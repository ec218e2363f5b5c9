/*
 * Keeps a channel's calibration points in a map from input to output and shows them in a list. The
 * map is the one source: loading, adding and removing change m_points first and then have
 * refreshList() rebuild the model from it. Edits stay in the page until saveSettings() writes the
 * weight and the points to the group last given to setSettingsGroup().
 */
#include "CalibrationConfigPage.h"

#include "MachineSettings.h"
#include "SettingsGroupEditors.h"

#include <QDebug>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <cmath>

using MS = MachineSettings;

namespace {
// The range bounds what can be entered, not what is loaded: stored points go straight to the map.
QDoubleSpinBox *pointBox()
{
    auto *box = new QDoubleSpinBox;
    box->setRange(0.0, 1000.0);
    box->setDecimals(2);
    return box;
}
} // namespace

CalibrationConfigPage::CalibrationConfigPage(QWidget *parent)
    : QWidget(parent),
      m_input(pointBox()),
      m_output(pointBox()),
      m_list(new QListView),
      m_model(new QStandardItemModel(this)),
      m_weight(new QDoubleSpinBox)
{
    m_input->setObjectName(QStringLiteral("pointInput"));
    m_output->setObjectName(QStringLiteral("pointOutput"));
    m_list->setObjectName(QStringLiteral("pointList"));
    m_weight->setRange(0.0, 1.0);
    m_weight->setDecimals(2);
    SettingsGroupEditors::name(m_weight, MS::LinearWeight);
    m_list->setModel(m_model);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *add = new QPushButton(tr("Add Point"));
    auto *remove = new QPushButton(tr("Remove Point"));
    auto *entry = new QHBoxLayout;
    entry->addWidget(new QLabel(tr("Input:")));
    entry->addWidget(m_input);
    entry->addWidget(new QLabel(tr("Output:")));
    entry->addWidget(m_output);
    entry->addWidget(add);
    auto *listRow = new QHBoxLayout;
    listRow->addWidget(m_list);
    listRow->addWidget(remove);
    auto *weightRow = new QHBoxLayout;
    weightRow->addWidget(new QLabel(tr("Linear Weight:")));
    weightRow->addWidget(m_weight);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(entry);
    layout->addLayout(listRow);
    layout->addLayout(weightRow);

    connect(add, &QPushButton::clicked, this, &CalibrationConfigPage::addPoint);
    connect(remove, &QPushButton::clicked, this, &CalibrationConfigPage::deletePoint);
}

void CalibrationConfigPage::setSettingsGroup(const QString &group)
{
    m_group = group;
    {
        SettingsGroupEditors settings(group);
        settings.load(m_weight, MS::LinearWeight);
    }
    // A second load must not keep the points of the group loaded before.
    m_points.clear();
    for (const MS::ControlPoint &point : MS::controlPoints(group)) {
        // A NaN compares false with everything, which breaks the ordering QMap needs for its keys,
        // so such a point must not reach the map.
        if (!std::isfinite(point.input) || !std::isfinite(point.output)) {
            qWarning() << "Calibration: a point that is no finite number was left out in" << group;
            continue;
        }
        m_points.insert(point.input, point.output);
    }
    refreshList();
}

void CalibrationConfigPage::saveSettings()
{
    QSettings store;
    saveSettings(store);
}

void CalibrationConfigPage::saveSettings(QSettings &store)
{
    {
        SettingsGroupEditors settings(store, m_group);
        // A group that may not be written gets neither the weight nor the points.
        if (!settings.isWritable())
            return;
        settings.save(m_weight, MS::LinearWeight);
        MS::writeControlPoints(settings.settings(), m_points);
    }
}

void CalibrationConfigPage::addPoint()
{
    // An input occurs once: adding 10 to 12 and later 10 to 15 leaves only 10 to 15.
    m_points.insert(m_input->value(), m_output->value());
    refreshList();
}

void CalibrationConfigPage::deletePoint()
{
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    // The keys are copied out while the indexes are valid; refreshList() clears the model they
    // point into.
    QList<double> inputs;
    for (const QModelIndex &index : selected)
        inputs.append(m_model->item(index.row(), 0)->data(Qt::UserRole).toDouble());
    for (double input : std::as_const(inputs))
        m_points.remove(input);
    refreshList();
}

void CalibrationConfigPage::refreshList()
{
    m_model->clear();
    for (auto it = m_points.cbegin(); it != m_points.cend(); ++it) {
        // The default number format keeps six significant digits, so 12.3456789 shows as 12.3457.
        // The exact key goes into UserRole because deletePoint() removes by exact value.
        auto *item = new QStandardItem(QStringLiteral("%1 \u21A6 %2").arg(it.key()).arg(it.value()));
        item->setData(it.key(), Qt::UserRole);
        m_model->appendRow(item);
    }
}
