/*
 * Shows several batches side by side as one table: a time column, then the columns of one batch
 * after another, with rows on the first batch's own time line. Signals from a batch are noted in
 * m_pending, and one queued call later works them all in. That call compares the batches with the
 * snapshots of the last rebuild; if the earlier rows still hold, it announces just the changed and
 * added ones, otherwise it resets the model. Row times and column counts are cached, so the table
 * keeps its shape between rebuilds, and each rebuild has to end with new snapshots.
 */
#include "MultiBatchModel.h"

#include "Batch.h"
#include "TextHelpers.h"

#include <QBrush>

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

// "mm:ss" for whole seconds, "mm:ss.zzz" otherwise, "-" in front when negative.
QString rowTimeText(qint64 time)
{
    const qint64 magnitude = time < 0 ? -time : time;
    QString text = millisecondsToText(magnitude);
    if (magnitude % 1000 == 0)
        text.chop(4);
    return time < 0 ? QLatin1Char('-') + text : text;
}

QVariant inDisplayUnit(const QVariant &value, SeriesType type, TemperatureUnit unit)
{
    constexpr double FiveNinths = 5.0 / 9.0;
    switch (unit) {
    case TemperatureUnit::Fahrenheit:
        return value;
    case TemperatureUnit::Celsius:
        // An empty cell has to stay empty: an invalid value converts to 0 and would read as about
        // -17.8 degrees.
        if (!value.isValid())
            return value;
        if (type == SeriesType::Temperature)
            return (value.toDouble() - 32.0) * FiveNinths;
        // A difference of temperatures has no offset: a change of 18 degrees Fahrenheit is one of
        // 10 Celsius, whereas a reading of 212 becomes 100.
        if (type == SeriesType::RelativeTemperature)
            return value.toDouble() * FiveNinths;
        return value;
    }
    return {};
}

// The time of the first note that is not the same in both lists (notes
// come in time order), or nothing when they are equal. A column's notes only
// grow at the end, where a note may also replace the last one at its time:
// the lists are compared from the last note they had in common, not note by
// note from the first on every change.
std::optional<qint64> firstDifferentNoteTime(const QList<Note> &before, const QList<Note> &now)
{
    if (before.isSharedWith(now))
        return std::nullopt;
    // With notes at 10 and 20 before and 10, 20 and 30 now, the comparison starts at index 1,
    // finds 20 equal and gives 30; had the note at 20 been replaced, it would give 20. A list that
    // became shorter is compared from the start.
    const qsizetype from = now.size() >= before.size() ? std::max<qsizetype>(0, before.size() - 1) : 0;
    const auto differ =
        std::mismatch(before.cbegin() + from, before.cend(), now.cbegin() + from, now.cend());
    if (differ.first != before.cend() && differ.second != now.cend())
        return std::min(differ.first->time, differ.second->time);
    if (differ.first != before.cend())
        return differ.first->time;
    if (differ.second != now.cend())
        return differ.second->time;
    return std::nullopt;
}

} // namespace

MultiBatchModel::MultiBatchModel(QObject *parent) : QAbstractItemModel(parent) {}

QModelIndex MultiBatchModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex MultiBatchModel::parent(const QModelIndex &) const
{
    return {};
}

int MultiBatchModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rowTimes.size());
}

int MultiBatchModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Counted from the cached m_columnCounts and not from the batches, so that a column added to a
    // batch stays unseen until a reset announces it.
    return 1 + std::accumulate(m_columnCounts.cbegin(), m_columnCounts.cend(), 0);
}

QVariant MultiBatchModel::data(const QModelIndex &index, int role) const
{
    if (!isInside(index))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0)
            return rowTimeText(timeAt(index.row()));
        return displayValue(index.row(), index.column());
    case Qt::BackgroundRole:
        // The row of the newest live time stands out across the table.
        if (!m_batchList.isEmpty()
            && timeAt(index.row()) == m_batchList.first()->untranslatedMaxTime())
            return QBrush(Qt::yellow);
        return {};
    default:
        return {};
    }
}

QVariant MultiBatchModel::displayValue(int row, int column) const
{
    int batchIndex = 0;
    int position = 0;
    if (!locate(column, &batchIndex, &position))
        return {};
    const Batch *batch = m_batchList.at(batchIndex);
    const qint64 rowTime = timeAt(row);
    // Own time plus translation is batch time, and a row shows the same batch time for every
    // batch. With translations -1000 and -3000, row time 5000 is batch time 4000 and so time 7000
    // in the second batch.
    const qint64 columnTime = batchIndex == 0
        ? rowTime
        : rowTime + m_batchList.first()->translation() - batch->translation();
    return inDisplayUnit(batch->untranslatedValueAt(columnTime, position),
                         batch->columnType(position), m_displayUnit);
}

QVariant MultiBatchModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= columnCount())
        return {};
    if (section == 0)
        return tr("Time");
    int batchIndex = 0;
    int position = 0;
    if (!locate(section, &batchIndex, &position))
        return {};
    return m_batchList.at(batchIndex)->columnName(position);
}

Qt::ItemFlags MultiBatchModel::flags(const QModelIndex &index) const
{
    if (!isInside(index))
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

bool MultiBatchModel::isInside(const QModelIndex &index) const
{
    return index.isValid() && index.model() == this && index.row() < rowCount()
        && index.column() < columnCount();
}

bool MultiBatchModel::locate(int column, int *batch, int *position) const
{
    if (column < 1)
        return false;
    // With 3 and 2 columns, table column 5 leaves 4 after the time column, then 1 after the first
    // batch: batch 1, position 1. Column 0 is the time and belongs to no batch.
    int remaining = column - 1;
    for (int i = 0; i < m_columnCounts.size(); ++i) {
        if (remaining < m_columnCounts.at(i)) {
            *batch = i;
            *position = remaining;
            return true;
        }
        remaining -= m_columnCounts.at(i);
    }
    return false;
}

SeriesType MultiBatchModel::columnType(int column) const
{
    int batchIndex = 0;
    int position = 0;
    if (!locate(column, &batchIndex, &position))
        return SeriesType::Untyped;
    return m_batchList.at(batchIndex)->columnType(position);
}

void MultiBatchModel::addBatch(Batch *batch)
{
    connect(batch, &Batch::maxTimeChanged, this, &MultiBatchModel::handleMaxTimeChange);
    connect(batch, &Batch::noteTimesChanged, this, &MultiBatchModel::handleNoteTimesChange);
    connect(batch, &Batch::columnsChanged, this, &MultiBatchModel::handleColumnsChange);
    connect(batch, &Batch::newTimeWithIndex, this, &MultiBatchModel::handleNewTimeWithIndex);
    // A cleared or loaded batch is another batch, whatever it grows to
    // before the rebuild: none of its rows can be kept.
    const auto restart = [this] {
        m_pending.restarted = true;
        scheduleRebuild();
    };
    connect(batch, &Batch::cleared, this, restart);
    connect(batch, &Batch::batchLoaded, this, restart);
    // The new batch is worked in at once, not queued, so the table has its columns when this
    // returns. The snapshots belong to the same reset: without them the next comparison would find
    // the counts unequal and reset again.
    beginResetModel();
    m_batchList.append(batch);
    m_columnCounts.append(batch->columns());
    updateTimes();
    takeSnapshots();
    endResetModel();
    Q_EMIT dataUpdate();
    Q_EMIT columnsChanged();
}

void MultiBatchModel::setTableResolution(qint64 ms)
{
    // The spacing is a divisor and the step of the loop in updateTimes(): 0 would divide by zero,
    // and a negative one would step away from the end.
    if (ms <= 0) {
        qWarning("Table resolution %lld ms ignored: the spacing must be positive.", ms);
        return;
    }
    if (ms == m_tableResolution)
        return;
    m_tableResolution = ms;
    resetWithRebuild();
}

void MultiBatchModel::setDisplayUnit(TemperatureUnit unit)
{
    if (unit == m_displayUnit)
        return;
    beginResetModel();
    m_displayUnit = unit;
    endResetModel();
}

qint64 MultiBatchModel::timeAt(int row) const
{
    if (m_rowTimes.isEmpty())
        return 0;
    return m_rowTimes.at(std::clamp(row, 0, int(m_rowTimes.size()) - 1));
}

int MultiBatchModel::rowForTime(qint64 time) const
{
    if (m_rowTimes.isEmpty())
        return 0;
    // Gives the first row at or after the time, or the last row when the time lies beyond: with
    // rows at 0, 1000 and 2000, both 1500 and 9000 give row 2. The search relies on ascending row
    // times.
    const auto found = std::lower_bound(m_rowTimes.cbegin(), m_rowTimes.cend(), time);
    return int(std::min<qsizetype>(found - m_rowTimes.cbegin(), m_rowTimes.size() - 1));
}

void MultiBatchModel::handleMaxTimeChange(qlonglong)
{
    m_pending.dataUpdate = true;
    scheduleRebuild();
}

void MultiBatchModel::handleNoteTimesChange(const QList<qint64> &)
{
    scheduleRebuild();
}

void MultiBatchModel::handleColumnsChange(int)
{
    m_pending.dataUpdate = true;
    m_pending.columnsChanged = true;
    scheduleRebuild();
}

void MultiBatchModel::handleNewTimeWithIndex(qlonglong time, int)
{
    m_pending.newestTime = time;
    m_pending.dataUpdate = true;
    scheduleRebuild();
}

void MultiBatchModel::scheduleRebuild()
{
    // One queued call serves all changes that come before it runs, so a burst of signals costs a
    // single rebuild.
    if (m_pending.rebuild)
        return;
    m_pending.rebuild = true;
    QMetaObject::invokeMethod(this, [this] { applyPendingChanges(); }, Qt::QueuedConnection);
}

void MultiBatchModel::applyPendingChanges()
{
    // Emptied before any work, so that a change arriving during the signals below schedules a call
    // of its own instead of being lost.
    const Pending pending = std::exchange(m_pending, Pending());
    if (pending.columnsChanged || pending.restarted || !rebuildInPlace())
        resetWithRebuild();
    if (pending.newestTime && !m_batchList.isEmpty()) {
        // The time is a batch time; rows lie on the first batch's own time line.
        const int row = rowForTime(*pending.newestTime - m_batchList.first()->translation());
        if (row != m_currentRowIndex) {
            m_currentRowIndex = row;
            Q_EMIT rowUpdate(row);
        }
    }
    if (pending.dataUpdate)
        Q_EMIT dataUpdate();
    if (pending.columnsChanged)
        Q_EMIT columnsChanged();
}

void MultiBatchModel::resetWithRebuild()
{
    beginResetModel();
    m_columnCounts.clear();
    for (const Batch *batch : std::as_const(m_batchList))
        m_columnCounts.append(batch->columns());
    updateTimes();
    takeSnapshots();
    endResetModel();
}

void MultiBatchModel::takeSnapshots()
{
    m_snapshots.clear();
    for (const Batch *batch : std::as_const(m_batchList)) {
        BatchSnapshot snapshot;
        snapshot.batch = batch;
        snapshot.translation = batch->translation();
        snapshot.untranslatedMaxTime = batch->untranslatedMaxTime();
        for (int c = 0; c < batch->columns(); ++c) {
            const BatchColumn *column = batch->column(c);
            snapshot.columnMaxTimes.append(column->maxTime());
            snapshot.columnNotes.append(column->notes());
        }
        snapshot.noteTimes = batch->noteTimes();
        m_snapshots.append(std::move(snapshot));
    }
}

// Gives the row time from which the table may differ from the snapshots. No value means that the
// difference can't be expressed that way and a reset is due; the largest qint64 means that nothing
// changed.
std::optional<qint64> MultiBatchModel::firstChangedRowTime() const
{
    if (m_snapshots.size() != m_batchList.size() || m_batchList.isEmpty())
        return std::nullopt;
    const qint64 firstTranslation = m_batchList.first()->translation();
    qint64 first = std::numeric_limits<qint64>::max();
    for (qsizetype i = 0; i < m_batchList.size(); ++i) {
        const Batch *batch = m_batchList.at(i);
        const BatchSnapshot &snapshot = m_snapshots.at(i);
        // A new translation shifts every time of the batch against the others, and a different
        // column count would pair the wrong columns below.
        if (snapshot.batch != batch || snapshot.translation != batch->translation()
            || snapshot.columnMaxTimes.size() != batch->columns()
            || m_columnCounts.at(i) != batch->columns())
            return std::nullopt;
        // Row time r shows column time r + T0 - Ti of batch i.
        const qint64 toRowTime = batch->translation() - firstTranslation;
        for (int c = 0; c < batch->columns(); ++c) {
            const BatchColumn *column = batch->column(c);
            const qint64 before = snapshot.columnMaxTimes.at(c);
            const qint64 now = column->maxTime();
            if (now < before)
                return std::nullopt;
            if (const std::optional<qint64> changed =
                    firstDifferentNoteTime(snapshot.columnNotes.at(c), column->notes())) {
                // A new note, or one that replaced the last at its time.
                first = std::min(first, *changed + toRowTime);
            } else if (now != before) {
                // Readings come in time order: what a column shows up to its
                // last time stays; the row at that time may change (the
                // newest row's colour, another reading at that time).
                first = std::min(first, before + toRowTime);
            }
        }
        // The newest live row loses its colour to the next.
        if (i == 0) {
            if (batch->untranslatedMaxTime() != snapshot.untranslatedMaxTime)
                first = std::min(first, snapshot.untranslatedMaxTime);
        }
        // Notes only come; each new one may add a row.
        const QList<qint64> noteTimes = batch->noteTimes();
        // Both lists must be ascending for std::includes. A note time that vanished may take a row
        // with it anywhere in the table, so that ends in a reset.
        if (!std::includes(noteTimes.cbegin(), noteTimes.cend(), snapshot.noteTimes.cbegin(),
                           snapshot.noteTimes.cend()))
            return std::nullopt;
        if (noteTimes.size() != snapshot.noteTimes.size()) {
            // Finds the first time that is new: with 1000 and 3000 known and 1000, 2000 and 3000
            // now, the walk stops at 2000. These are batch times, unlike the note times of a
            // single column, hence only the first translation is subtracted.
            qsizetype known = 0;
            for (const qint64 t : noteTimes) {
                if (known < snapshot.noteTimes.size() && snapshot.noteTimes.at(known) == t) {
                    ++known;
                    continue;
                }
                first = std::min(first, t - firstTranslation);
                break;
            }
        }
    }
    return first;
}

bool MultiBatchModel::rebuildInPlace()
{
    const std::optional<qint64> changedFrom = firstChangedRowTime();
    if (!changedFrom)
        return false;
    const QList<qint64> before = m_rowTimes;
    updateTimes();
    // updateTimes() writes m_rowTimes directly, but the views must see the old rows until a change
    // is announced, so the old list goes back in for now.
    QList<qint64> after = std::exchange(m_rowTimes, before);
    // Rows before the first changed time stay as they are.
    const qsizetype kept =
        std::lower_bound(before.cbegin(), before.cend(), *changedFrom) - before.cbegin();
    if (after.size() < kept || !std::equal(before.cbegin(), before.cbegin() + kept, after.cbegin()))
        return false;

    // Rows change first and then come or go at the end, so that every row a
    // notice leaves alone keeps its contents through it.
    const int oldCount = int(before.size());
    // Say rows 0, 1000, 2000 and 2500 become 0, 1000, 2000, 3000 and 3400, with 2500 as the first
    // changed time: 3 rows are kept, row 3 is reported as changed and row 4 as inserted.
    const int newCount = int(after.size());
    const int common = std::min(oldCount, newCount);
    if (newCount < oldCount) {
        beginRemoveRows(QModelIndex(), newCount, oldCount - 1);
        m_rowTimes.resize(newCount);
        endRemoveRows();
    }
    m_rowTimes = after.mid(0, common);
    if (common > kept && columnCount() > 0)
        Q_EMIT dataChanged(index(int(kept), 0), index(common - 1, columnCount() - 1));
    if (newCount > oldCount) {
        beginInsertRows(QModelIndex(), oldCount, newCount - 1);
        m_rowTimes = std::move(after);
        endInsertRows();
    }
    takeSnapshots();
    return true;
}

// Merges a grid of multiples of the resolution with the times of notes and newest readings. With a
// resolution of 1000, a first translation of 500, a note at batch time 1700 and a newest own time
// of 2300, the rows are -500, 0, 1000, 1200, 2000 and 2300.
void MultiBatchModel::updateTimes()
{
    m_rowTimes.clear();
    if (m_batchList.isEmpty())
        return;
    const qint64 resolution = m_tableResolution;
    const qint64 firstTranslation = m_batchList.first()->translation();
    const qint64 anchor = -firstTranslation; // row time of batch time 0
    const qint64 offGrid = anchor % resolution;

    QList<qint64> candidates;
    qsizetype noteCount = 0;
    for (const Batch *batch : std::as_const(m_batchList))
        noteCount += batch->noteTimes().size();
    candidates.reserve(noteCount + m_batchList.size());
    for (const Batch *batch : std::as_const(m_batchList)) {
        const QList<qint64> noteTimes = batch->noteTimes();
        for (qint64 t : noteTimes)
            candidates.append(t - firstTranslation);
    }
    candidates.append(m_batchList.first()->untranslatedMaxTime());
    for (qsizetype i = 1; i < m_batchList.size(); ++i)
        candidates.append(m_batchList.at(i)->maxTime() - firstTranslation);
    // Mostly in order already: each batch's notes are.
    if (!std::is_sorted(candidates.cbegin(), candidates.cend()))
        std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    const qint64 last = candidates.last();
    m_rowTimes.reserve(candidates.size() + qMax<qint64>(0, (last - anchor) / resolution) + 2);

    if (anchor == last) {
        m_rowTimes.append(anchor);
        return;
    }
    // The remainder takes the sign of anchor: for -500 it is -500, the grid starts at 0 and the
    // anchor needs a row of its own ahead of it.
    if (offGrid < 0)
        m_rowTimes.append(anchor);
    auto next = candidates.cbegin();
    if (*next == anchor)
        ++next;
    std::optional<qint64> lastGridRow;
    for (qint64 grid = anchor - offGrid; grid <= last; grid += resolution) {
        // Both sequences ascend, so one pass merges them; appending a time that is itself a
        // multiple of the resolution would double a grid row.
        for (; next != candidates.cend() && *next < grid; ++next) {
            if (*next % resolution != 0)
                m_rowTimes.append(*next);
        }
        m_rowTimes.append(grid);
        lastGridRow = grid;
    }
    // What is left lies at or after the last grid row. A time equal to that row is skipped; with
    // no grid row made, the empty optional differs from every time.
    for (; next != candidates.cend(); ++next) {
        if (*next != lastGridRow)
            m_rowTimes.append(*next);
    }
}
