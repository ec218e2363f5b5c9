/*
 * Shifts one of two batches in time so that their curves meet at the same value. setBatches()
 * connects the live column's readings and the reference's loaded signal; loading finds when the
 * reference crosses the threshold, and a live reading rising through that threshold then sets the
 * translation. The column name has to be set before setBatches(), which looks up the live column
 * by it.
 */
#include "BatchTranslator.h"

#include "Batch.h"
#include "ValueColumn.h"

#include <algorithm>

namespace {

// A difference beyond the range of int is held at the nearest limit instead of wrapping.
int toTranslation(qint64 ms)
{
    return int(std::clamp<qint64>(ms, std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

ValueColumn *valueColumn(const Batch *batch, const QString &name)
{
    return batch ? qobject_cast<ValueColumn *>(batch->columnByName(name)) : nullptr;
}

} // namespace

BatchTranslator::BatchTranslator() = default;

void BatchTranslator::setBatches(Batch *live, Batch *reference)
{
    if (m_liveBatch && live != m_liveBatch && m_liveColumn) {
        // Otherwise readings of the old column would still reach the threshold test.
        disconnect(m_liveColumn, nullptr, this, nullptr);
        m_liveColumn = nullptr;
    }
    if (m_referenceBatch && reference != m_referenceBatch)
        disconnect(m_referenceBatch, nullptr, this, nullptr);
    // Without a column name the live batch is not stored, so a later call with the same batch
    // still takes it.
    if (live != m_liveBatch && !m_columnName.isEmpty()) {
        m_liveBatch = live;
        m_liveColumn = valueColumn(live, m_columnName);
        if (m_liveColumn) {
            connect(m_liveColumn, &ValueColumn::measurementReceived, this,
                    &BatchTranslator::liveMeasurementReceived);
        }
    }
    if (reference != m_referenceBatch) {
        m_referenceBatch = reference;
        if (reference)
            connect(reference, &Batch::batchLoaded, this, &BatchTranslator::referenceBatchLoaded);
    }
}

void BatchTranslator::setColumn(const QString &column)
{
    m_columnName = column;
}

void BatchTranslator::setSkip(int s)
{
    if (s == m_skip)
        return;
    m_skip = s;
    Q_EMIT skipChanged(s);
}

void BatchTranslator::setThreshold(double t)
{
    if (t == m_threshold) // a NaN never equals, so it always counts as a change
        return;
    m_threshold = t;
    Q_EMIT thresholdChanged(t);
}

void BatchTranslator::setAutoTranslation(bool autoEnabled)
{
    m_autoTranslation = autoEnabled;
}

void BatchTranslator::setTranslation(int t)
{
    if (t == m_translation || !m_liveBatch || !m_referenceBatch)
        return;
    applyTranslation(t);
}

// Sets both batches each time, so that a change of sign leaves no old shift behind: -3000 shifts
// the live batch by 3000 and the reference by 0, 2000 the live batch by 0 and the reference by
// 2000.
void BatchTranslator::applyTranslation(int t)
{
    if (t <= 0) {
        // Widened before the negation, because the smallest int has no positive counterpart.
        m_liveBatch->translate(-qlonglong(t));
        m_referenceBatch->translate(0);
    } else {
        m_liveBatch->translate(0);
        m_referenceBatch->translate(t);
    }
    m_translation = t;
    Q_EMIT translationChanged(t);
}

void BatchTranslator::restart()
{
    // No value is greater than this one, so the next reading cannot count as a rise.
    m_lastLiveValue = std::numeric_limits<double>::max();
    setTranslation(0);
}

ValueColumn *BatchTranslator::referenceColumn() const
{
    return valueColumn(m_referenceBatch, m_columnName);
}

void BatchTranslator::liveMeasurementReceived(const Measurement &m)
{
    // With a threshold of 100, going from 98 to 101 counts, while 101 to 103 or 101 to 98 does
    // not.
    const bool risesThroughThreshold = m_threshold > m_lastLiveValue && m.value > m_lastLiveValue
        && m.value > m_threshold;
    if (m.time >= m_skip && m_referenceBatch && m_autoTranslation && risesThroughThreshold) {
        // A reference that never crosses has its crossing at its column's
        // end, on the column's own time line; there is nothing to align to.
        const ValueColumn *reference = referenceColumn();
        if (reference && m_referenceCrossing != 0 && m_referenceCrossing != reference->maxTime())
            setTranslation(toTranslation(m.time - m_referenceCrossing));
    }
    // Also kept for readings within the skipped stretch, so a rise is judged against the reading
    // just before.
    m_lastLiveValue = m.value;
}

void BatchTranslator::referenceBatchLoaded()
{
    if (const ValueColumn *reference = referenceColumn())
        m_referenceCrossing = reference->findRisingCrossing(m_threshold, m_skip);
    // A crossing of 0 gives nothing to align to, so a translation left from before is taken back.
    if (m_referenceCrossing == 0 && m_translation != 0 && m_liveBatch && m_referenceBatch)
        applyTranslation(0);
}

void BatchTranslator::translateImmediately()
{
    const ValueColumn *reference = referenceColumn();
    const BatchColumn *live = m_liveBatch ? m_liveBatch->columnByName(m_columnName) : nullptr;
    if (!reference || !live)
        return;
    const qint64 newest = live->maxTime();
    const double value = live->valueAt(newest).toDouble();
    const qint64 crossing = reference->findRisingCrossing(value, m_skip);
    // Live time 90000 against a crossing at 120000 gives -30000, which shifts the live batch by
    // 30000.
    setTranslation(toTranslation(newest - crossing));
}
