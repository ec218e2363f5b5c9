/*
 * Edits the graph values of one machine and its list of reference series colours. The constructor
 * builds a spin box per row of AxisRanges into m_axes and connects it to the slot at the same
 * position in axisSlots. setKey binds a machine: it loads the boxes with signals blocked, writes
 * the fitted values back and fills the colour list. From then on a changed box goes through its
 * slot and write to the settings, while the colours are read, changed and rewritten as a whole
 * list.
 */
#include "GraphConfigPage.h"

#include "MachinePageWrite.h"
#include "SeriesColorDialog.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <cstring>

using MS = MachineSettings;

namespace {
// One spin box to be made: the key it edits and its limits. The key is a reference to a
// MachineSettings constant, while m_axes keeps a copy.
struct AxisRange
{
    const MS::IntKey &key;
    int minimum;
    int maximum;
};

// The editors' ranges: a stored value outside one is fitted to it on binding.
const AxisRange AxisRanges[] = {
    {MS::GraphDuration, 1, 60},         {MS::GraphDurationTickInterval, 1, 60},
    {MS::GraphMinTempC, 0, 1000},       {MS::GraphMaxTempC, 0, 1000},
    {MS::GraphTempCTickInterval, 0, 1000}, {MS::GraphMinTempF, 0, 1000},
    {MS::GraphMaxTempF, 0, 1000},       {MS::GraphTempFTickInterval, 0, 1000},
    {MS::GraphMinRateC, -200, 100},     {MS::GraphMinRateF, -200, 100},
    {MS::GraphMaxRateC, 0, 100},        {MS::GraphMaxRateF, 0, 100},
    {MS::GraphRateTickC, 1, 100},       {MS::GraphRateTickF, 1, 100},
    {MS::GraphUnitlessMin, -1000, 1000}, {MS::GraphUnitlessMax, -1000, 1000},
    {MS::GraphUnitlessTick, 1, 1000},
};
constexpr double MaximumPenWidth = 10.0;
constexpr int MaximumNoteRadius = 10;

// The form layout is installed on the group, so the boxes added here become its children and are
// destroyed with it.
QGroupBox *axisGroup(const QString &title, std::initializer_list<QPair<QString, QSpinBox *>> rows)
{
    auto *group = new QGroupBox(title);
    auto *form = new QFormLayout(group);
    for (const auto &[label, box] : rows)
        form->addRow(label, box);
    return group;
}
} // namespace

GraphConfigPage::GraphConfigPage()
    : ConfigScrollPage(), m_penWidth(new QDoubleSpinBox), m_noteRadius(new QSpinBox),
      m_seriesList(new QListView), m_seriesModel(new QStandardItemModel(this))
{
    // An axis value needs a row in AxisRanges, a slot at the same position and a place in the
    // layout below. The box is created without a parent and gets one when the layout takes it in.
    for (const AxisRange &range : AxisRanges) {
        auto *box = new QSpinBox;
        box->setObjectName(QLatin1String(range.key.name));
        box->setRange(range.minimum, range.maximum);
        m_axes.append({range.key, box});
    }
    m_penWidth->setObjectName(QLatin1String(MS::GraphPenWidth.name));
    m_penWidth->setRange(0.0, MaximumPenWidth);
    // The decimals are part of the fitting: with one decimal a stored 2.34 becomes 2.3 in the box,
    // and setKey writes that back.
    m_penWidth->setDecimals(1);
    m_noteRadius->setObjectName(QLatin1String(MS::GraphNoteRadius.name));
    m_noteRadius->setRange(0, MaximumNoteRadius);
    m_seriesList->setObjectName(QStringLiteral("seriesList"));
    m_seriesList->setModel(m_seriesModel);
    m_seriesList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_seriesList->setSelectionMode(QAbstractItemView::ExtendedSelection);

    auto *form = new QWidget;
    auto *layout = new QFormLayout(form);
    layout->addRow(tr("Duration (min)"), axisBox(MS::GraphDuration));
    layout->addRow(tr("Duration Tick Interval"), axisBox(MS::GraphDurationTickInterval));
    auto *axes = new QHBoxLayout;
    axes->addWidget(axisGroup(tr("Celsius Temperature Settings"),
                              {{tr("Minimum"), axisBox(MS::GraphMinTempC)},
                               {tr("Maximum"), axisBox(MS::GraphMaxTempC)},
                               {tr("Tick Interval"), axisBox(MS::GraphTempCTickInterval)},
                               {tr("Rate Minimum"), axisBox(MS::GraphMinRateC)},
                               {tr("Rate Maximum"), axisBox(MS::GraphMaxRateC)},
                               {tr("Rate Tick Interval"), axisBox(MS::GraphRateTickC)}}));
    axes->addWidget(axisGroup(tr("Fahrenheit Temperature Settings"),
                              {{tr("Minimum"), axisBox(MS::GraphMinTempF)},
                               {tr("Maximum"), axisBox(MS::GraphMaxTempF)},
                               {tr("Tick Interval"), axisBox(MS::GraphTempFTickInterval)},
                               {tr("Rate Minimum"), axisBox(MS::GraphMinRateF)},
                               {tr("Rate Maximum"), axisBox(MS::GraphMaxRateF)},
                               {tr("Rate Tick Interval"), axisBox(MS::GraphRateTickF)}}));
    axes->addWidget(axisGroup(tr("Unitless Axis Settings"),
                              {{tr("Minimum"), axisBox(MS::GraphUnitlessMin)},
                               {tr("Maximum"), axisBox(MS::GraphUnitlessMax)},
                               {tr("Tick Interval"), axisBox(MS::GraphUnitlessTick)}}));
    layout->addRow(axes);
    layout->addRow(tr("Pen Width"), m_penWidth);
    layout->addRow(tr("Note Dot Radius"), m_noteRadius);

    auto *colors = new QGroupBox(tr("Reference Batch Series Colors"));
    auto *colorRow = new QHBoxLayout(colors);
    colorRow->addWidget(m_seriesList);
    auto *buttons = new QVBoxLayout;
    auto *newButton = new QPushButton(tr("New Series"));
    auto *editButton = new QPushButton(tr("Edit Series"));
    auto *deleteButton = new QPushButton(tr("Delete Series"));
    newButton->setObjectName(QStringLiteral("newSeries"));
    editButton->setObjectName(QStringLiteral("editSeries"));
    deleteButton->setObjectName(QStringLiteral("deleteSeries"));
    buttons->addWidget(newButton);
    buttons->addWidget(editButton);
    buttons->addStretch();
    buttons->addWidget(deleteButton);
    colorRow->addLayout(buttons);
    layout->addRow(colors);
    setWidget(form);
    setWidgetResizable(true);

    using Slot = void (GraphConfigPage::*)(int);
    // Position ties a slot to its box: entry i here serves AxisRanges[i], so 0 is the duration and
    // 16 the unitless tick. The static_assert compares the lengths and cannot see two swapped
    // entries, which would write a value under another's key. The connections come after the
    // ranges are set, so a box moved from 0 to its minimum of 1 while being built calls no slot.
    const Slot axisSlots[] = {
        &GraphConfigPage::updateDuration,    &GraphConfigPage::updateDurationTickInterval,
        &GraphConfigPage::updateMinTempC,    &GraphConfigPage::updateMaxTempC,
        &GraphConfigPage::updateTempCTickInterval, &GraphConfigPage::updateMinTempF,
        &GraphConfigPage::updateMaxTempF,    &GraphConfigPage::updateTempFTickInterval,
        &GraphConfigPage::updateMinRateC,    &GraphConfigPage::updateMinRateF,
        &GraphConfigPage::updateMaxRateC,    &GraphConfigPage::updateMaxRateF,
        &GraphConfigPage::updateRateTickC,   &GraphConfigPage::updateRateTickF,
        &GraphConfigPage::updateUnitlessMin, &GraphConfigPage::updateUnitlessMax,
        &GraphConfigPage::updateUnitlessTick,
    };
    static_assert(std::size(axisSlots) == std::size(AxisRanges));
    for (int i = 0; i < m_axes.size(); ++i)
        connect(m_axes.at(i).box, &QSpinBox::valueChanged, this, axisSlots[i]);
    connect(m_penWidth, &QDoubleSpinBox::valueChanged, this, &GraphConfigPage::updatePenWidth);
    connect(m_noteRadius, &QSpinBox::valueChanged, this, &GraphConfigPage::updateDotRadius);
    connect(newButton, &QPushButton::clicked, this, &GraphConfigPage::newSeries);
    connect(editButton, &QPushButton::clicked, this, &GraphConfigPage::editSeries);
    connect(deleteButton, &QPushButton::clicked, this, &GraphConfigPage::deleteSeries);
}

// Names are compared as text because m_axes holds copies of the keys. The key has to be one from
// AxisRanges: for another the search runs out into Q_UNREACHABLE, which is undefined behaviour,
// not a null result.
QSpinBox *GraphConfigPage::axisBox(const MS::IntKey &key) const
{
    for (const AxisEditor &axis : m_axes)
        if (std::strcmp(axis.key.name, key.name) == 0)
            return axis.box;
    Q_UNREACHABLE();
    return nullptr;
}

// m_key changes first, as readColorList works on it. An empty key still reloads the boxes and
// clears the colour list, but writes nothing.
void GraphConfigPage::setKey(const QString &key)
{
    m_key = key;
    // Loaded with the editors' signals held back and written in one go: the
    // store ends up exactly as if each editor had written its own value.
    QSettings settings;
    settings.beginGroup(MS::machineGroup(m_key));
    constexpr MS::Default shown = MS::Default::Shown;
    QList<QPair<MS::IntKey, int>> axisValues;
    for (const AxisEditor &axis : std::as_const(m_axes)) {
        const QSignalBlocker hold(axis.box);
        axis.box->setValue(MS::value(settings, axis.key, shown));
        // The value is taken from the box, not from the store, so it is already fitted: a stored
        // duration of 90 shows as 60, and 60 is written.
        axisValues.append({axis.key, axis.box->value()});
    }
    {
        // These two have no row in AxisRanges and are blocked separately; the block ends with the
        // scope, so later edits reach their slots again.
        const QSignalBlocker holdPen(m_penWidth);
        const QSignalBlocker holdRadius(m_noteRadius);
        m_penWidth->setValue(MS::value(settings, MS::GraphPenWidth, shown));
        m_noteRadius->setValue(MS::value(settings, MS::GraphNoteRadius, shown));
    }
    settings.endGroup();
    if (!m_key.isEmpty())
        MS::writeGraphValues(m_key, axisValues, m_penWidth->value(), m_noteRadius->value());
    readColorList();
}

// K and V are deduced from the slot's call, so one template serves the int values and the double
// pen width. MachinePageWrite drops the write while m_key is empty.
template <typename K, typename V>
void GraphConfigPage::write(const K &key, const V &value) const
{
    MachinePageWrite::write(m_key, MS::machineGroup, key, value);
}

// valueChanged hands over just the new number, so the slot has to name the key. The order of these
// definitions is free, unlike that of axisSlots.
void GraphConfigPage::updateDuration(int value) { write(MS::GraphDuration, value); }
void GraphConfigPage::updateDurationTickInterval(int value) { write(MS::GraphDurationTickInterval, value); }
void GraphConfigPage::updateMinTempC(int value) { write(MS::GraphMinTempC, value); }
void GraphConfigPage::updateMaxTempC(int value) { write(MS::GraphMaxTempC, value); }
void GraphConfigPage::updateTempCTickInterval(int value) { write(MS::GraphTempCTickInterval, value); }
void GraphConfigPage::updateMinTempF(int value) { write(MS::GraphMinTempF, value); }
void GraphConfigPage::updateMaxTempF(int value) { write(MS::GraphMaxTempF, value); }
void GraphConfigPage::updateTempFTickInterval(int value) { write(MS::GraphTempFTickInterval, value); }
void GraphConfigPage::updateMinRateC(int value) { write(MS::GraphMinRateC, value); }
void GraphConfigPage::updateMinRateF(int value) { write(MS::GraphMinRateF, value); }
void GraphConfigPage::updateMaxRateC(int value) { write(MS::GraphMaxRateC, value); }
void GraphConfigPage::updateMaxRateF(int value) { write(MS::GraphMaxRateF, value); }
void GraphConfigPage::updateRateTickC(int value) { write(MS::GraphRateTickC, value); }
void GraphConfigPage::updateRateTickF(int value) { write(MS::GraphRateTickF, value); }
void GraphConfigPage::updateUnitlessMin(int value) { write(MS::GraphUnitlessMin, value); }
void GraphConfigPage::updateUnitlessMax(int value) { write(MS::GraphUnitlessMax, value); }
void GraphConfigPage::updateUnitlessTick(int value) { write(MS::GraphUnitlessTick, value); }
void GraphConfigPage::updatePenWidth(double value) { write(MS::GraphPenWidth, value); }
void GraphConfigPage::updateDotRadius(int r) { write(MS::GraphNoteRadius, r); }

// Rebuilds the rows from the store after setKey, a deletion or an accepted series dialog. A row's
// text is the series name, which deleteSeries reads back to find the colour to remove.
void GraphConfigPage::readColorList()
{
    m_seriesModel->clear();
    if (m_key.isEmpty())
        return;
    for (const MS::SeriesColor &entry : MS::seriesColors(MS::referenceColorsPath(m_key))) {
        auto *item = new QStandardItem(entry.series);
        item->setData(entry.color, Qt::DecorationRole);
        m_seriesModel->appendRow(item);
    }
}

// index is a row of the list as last read, or -1 when newSeries has no existing one to name. The
// path is made from m_key now, so binding the page to another machine later does not change it.
void GraphConfigPage::openSeriesDialog(int index)
{
    auto *dialog = new SeriesColorDialog;
    dialog->setSeries(MS::referenceColorsPath(m_key), index);
    // The page as context: a page gone by then reloads nothing.
    connect(dialog, &QDialog::accepted, this, &GraphConfigPage::readColorList);
    dialog->open();
}

void GraphConfigPage::newSeries()
{
    if (!m_key.isEmpty())
        openSeriesDialog(-1);
}

// Opens one dialog per selected row without waiting for the one before to close. An unbound page
// has no rows, so m_key needs no check here.
void GraphConfigPage::editSeries()
{
    for (const QModelIndex &index : m_seriesList->selectionModel()->selectedIndexes())
        openSeriesDialog(index.row());
}

void GraphConfigPage::deleteSeries()
{
    const QModelIndexList selected = m_seriesList->selectionModel()->selectedIndexes();
    if (m_key.isEmpty() || selected.isEmpty())
        return;
    const QString path = MS::referenceColorsPath(m_key);
    // The map is keyed by name: removing one drops every element of that name, another name stored
    // twice is kept once with its last colour, and the list is rewritten in name order.
    QMap<QString, QColor> colors = MS::seriesColorMap(path);
    for (const QModelIndex &index : selected)
        colors.remove(index.data(Qt::DisplayRole).toString());
    MS::writeSeriesColors(path, colors);
    readColorList();
}
