/*
 * Keeps the columns of a roast log and shows their values, notes and longest time on a clock
 * shifted by m_translationOffset. The columns keep unshifted times; the offset is added on the way
 * out and subtracted on lookup. Column signals maintain a cached largest time, and m_maxTimeStale
 * marks when it must be worked out again from all columns. loadBatch() replaces the columns
 * through the reader and puts off note refreshes until the reading ends.
 */
#include "Batch.h"

#include "RoastLogReader.h"
#include "RoastLogWriter.h"

#include <algorithm>

Batch::Batch() = default;

void Batch::addColumn(BatchColumn *column)
{
    if (!column) {
        qWarning("Batch: a missing column was not added.");
        return;
    }
    connect(column, &BatchColumn::maxTimeChanged, this, &Batch::handleColumnMaxTime);
    connect(column, &BatchColumn::notesChanged, this, &Batch::refreshNotes);
    connect(column, &BatchColumn::newTimeWithIndex, this, &Batch::receiveNewTimeWithIndex);
    connect(column, &BatchColumn::colorChanged, this,
            [this, column] { Q_EMIT columnColorChanged(column->columnIndex()); });
    m_columnList.append(column);
    // The index is the position in the list, so the third column gets 2.
    column->setColumnIndex(int(m_columnList.size()) - 1);
    // If the cache was stale, untranslatedMaxTime() scans all the columns here, which is why the
    // flag can be dropped afterwards.
    m_untranslatedMaxTime = std::max(untranslatedMaxTime(), column->maxTime());
    m_maxTimeStale = false;
    refreshNotes();
    Q_EMIT columnsChanged(columns());
    updateMaxTime();
}

QVariant Batch::valueAt(qint64 time, int column) const
{
    if (column < 0 || column >= columns())
        return {};
    // With an offset of 5000, time 7000 reads the column at 2000; a time before 5000 or past
    // maxTime() gives an invalid QVariant.
    if (time < m_translationOffset || time > maxTime())
        return {};
    return m_columnList.at(column)->valueAt(time - m_translationOffset);
}

qint64 Batch::maxTime() const
{
    return untranslatedMaxTime() + m_translationOffset;
}

qint64 Batch::untranslatedMaxTime() const
{
    // A const read cannot store the scan's result; updateMaxTime() does that.
    return m_maxTimeStale ? largestColumnTime() : m_untranslatedMaxTime;
}

QVariant Batch::untranslatedValueAt(qint64 time, int column) const
{
    if (column < 0 || column >= columns())
        return {};
    if (time < 0 || time > untranslatedMaxTime())
        return {};
    return m_columnList.at(column)->valueAt(time);
}

BatchColumn *Batch::column(int position) const
{
    return position >= 0 && position < columns() ? m_columnList.at(position) : nullptr;
}

BatchColumn *Batch::columnByName(const QString &name) const
{
    // Where two columns share a name, the first one added is found.
    for (BatchColumn *c : m_columnList) {
        if (c->name() == name)
            return c;
    }
    return nullptr;
}

QString Batch::columnName(int position) const
{
    const BatchColumn *c = column(position);
    return c ? c->name() : QString();
}

SeriesType Batch::columnType(int position) const
{
    const BatchColumn *c = column(position);
    return c ? c->type() : SeriesType::Untyped;
}

QColor Batch::columnColor(int position) const
{
    const BatchColumn *c = column(position);
    return c ? c->color() : QColor("black");
}

void Batch::setColumnColor(const QColor &color, int position)
{
    if (BatchColumn *c = column(position))
        c->setColor(color);
}

QByteArray Batch::toXml(QString *problem) const
{
    return RoastLogWriter::write(*this, problem);
}

void Batch::clear()
{
    m_loadProblem.clear();
    m_loadRefusal.clear();
    // The flag keeps the columns' reports from announcing times of a half-cleared batch. The
    // columns themselves stay in the list, emptied.
    m_clearing = true;
    for (BatchColumn *c : std::as_const(m_columnList))
        c->clear();
    m_clearing = false;
    m_maxTimeStale = true;
    updateMaxTime();
    Q_EMIT batchLoaded();
    Q_EMIT cleared();
}

void Batch::translate(qlonglong offset)
{
    if (offset == m_translationOffset)
        return;
    // The columns are not touched, but m_noteTimes holds shifted times and so has to be gathered
    // again.
    m_translationOffset = offset;
    Q_EMIT maxTimeChanged(maxTime());
    Q_EMIT untranslatedMaxTimeChanged(untranslatedMaxTime());
    refreshNotes();
}

void Batch::refreshNotes()
{
    // Gathering and sorting after each note read would be repeated work; loadBatch() does it once
    // at the end.
    if (m_loading) {
        m_notesStale = true;
        return;
    }
    m_notesStale = false;
    m_noteTimes = gatherNoteTimes(m_translationOffset);
    Q_EMIT noteTimesChanged(m_noteTimes);
    updateMaxTime();
}

void Batch::updateMaxTime()
{
    if (m_maxTimeStale) {
        m_untranslatedMaxTime = largestColumnTime();
        m_maxTimeStale = false;
    }
    Q_EMIT maxTimeChanged(maxTime());
    Q_EMIT untranslatedMaxTimeChanged(m_untranslatedMaxTime);
}

void Batch::receiveNewTimeWithIndex(qlonglong time, int index)
{
    Q_EMIT newTimeWithIndex(time + m_translationOffset, index);
}

void Batch::loadBatch(QIODevice *d)
{
    if (!d) {
        clear();
        dropColumns();
        return;
    }
    RoastLogReader reader(d);
    // What the batch shows stays until a document is taken: one refused
    // outright loses nothing.
    if (!reader.readPrologue()) {
        m_loadRefusal = reader.stopReason();
        return;
    }
    // The order matters: clear() walks the list that dropColumns() empties, and it also wipes
    // m_loadProblem, which is therefore set only after the reading.
    clear();
    dropColumns();
    m_loading = true;
    const bool complete = reader.readInto(*this);
    m_loading = false;
    m_loadProblem = reader.stopReason();
    if (m_notesStale)
        refreshNotes();
    if (complete)
        Q_EMIT batchLoaded();
}

void Batch::handleColumnMaxTime(qlonglong time)
{
    if (m_clearing) {
        // Every column is about to report 0; clear() announces the result once.
        m_maxTimeStale = true;
        return;
    }
    // With a largest time of 9000, a report of 12000 simply replaces it. A report of 4000 may come
    // from the very column that held 9000, so only a scan of all columns can tell the new largest.
    if (time >= untranslatedMaxTime())
        m_untranslatedMaxTime = time;
    else
        m_maxTimeStale = true;
    updateMaxTime();
}

QList<qint64> Batch::gatherNoteTimes(qint64 offset) const
{
    QList<qint64> times;
    for (const BatchColumn *c : m_columnList) {
        const QList<Note> notes = c->notes();
        for (const Note &n : notes)
            times.append(n.time + offset);
    }
    // std::unique removes only neighbouring duplicates, so the sort must come first: 3000, 1000,
    // 3000 becomes 1000, 3000.
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

qint64 Batch::largestColumnTime() const
{
    // Starting from 0 makes a batch without columns report 0.
    qint64 largest = 0;
    for (const BatchColumn *c : m_columnList)
        largest = std::max(largest, c->maxTime());
    return largest;
}

// The columns leave the list but not existence: the columns a document
// created stay children of the batch, because a range timer may still be
// reading them in the background.
void Batch::dropColumns()
{
    if (m_columnList.isEmpty())
        return;
    // The dropped columns live on and could still emit; left connected, they would keep changing
    // this batch's times and notes.
    for (BatchColumn *c : std::as_const(m_columnList))
        disconnect(c, nullptr, this, nullptr);
    m_columnList.clear();
    m_untranslatedMaxTime = 0;
    m_maxTimeStale = false;
    Q_EMIT columnsChanged(0); // the table must hear that the columns went
}
