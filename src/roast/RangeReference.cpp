#include "RangeReference.h"

#include "Batch.h"
#include "NoteColumn.h"
#include "ValueColumn.h"

#include <memory>

namespace {

// Columns rebuilt from the copied data, so the searches are the columns' own.
std::unique_ptr<ValueColumn> valueColumnOf(const QList<Measurement> &values,
                                           const QList<qsizetype> &afterGaps)
{
    auto column = std::make_unique<ValueColumn>(QString());
    auto nextGap = afterGaps.cbegin();
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (nextGap != afterGaps.cend() && *nextGap == i) {
            column->markGap();
            ++nextGap;
        }
        column->input(values.at(i));
    }
    return column;
}

std::unique_ptr<NoteColumn> noteColumnOf(const QList<Note> &notes)
{
    auto column = std::make_unique<NoteColumn>(QString());
    for (const Note &n : notes)
        column->input(n);
    return column;
}

} // namespace

RangeReference::RangeReference(const Batch &reference, const RangeSettings &range,
                               qint64 rateScale)
    : m_range(range), m_rateScale(rateScale), m_length(reference.untranslatedMaxTime())
{
    if (reference.columns() > 0) {
        if (auto *notes = qobject_cast<NoteColumn *>(reference.column(reference.columns() - 1))) {
            m_hasNoteColumn = true;
            m_notes = notes->notes();
        }
    }
    if (!range.channel.isEmpty()) {
        if (auto *values = qobject_cast<ValueColumn *>(reference.columnByName(range.channel))) {
            m_hasValueColumn = true;
            m_values = values->samples();
            m_valuesAfterGaps = values->readingsAfterGaps();
        }
    }
}

RangeReference::Result RangeReference::measure() const
{
    const std::unique_ptr<ValueColumn> values =
        m_hasValueColumn ? valueColumnOf(m_values, m_valuesAfterGaps) : nullptr;
    const std::unique_ptr<NoteColumn> notes = m_hasNoteColumn ? noteColumnOf(m_notes) : nullptr;

    qint64 start = 0;
    bool found = false;
    if (m_range.startOnThreshold) {
        if (values) {
            start = values->findRisingCrossing(m_range.startValue, m_range.skip);
            found = start != values->maxTime();
        }
    } else if (m_range.startOnNote) {
        const qint64 noteTime = notes ? notes->findNoteTime(0, m_range.startNote) : -1;
        if (noteTime >= 0) {
            start = noteTime;
            found = true;
        }
    } else {
        found = true;
    }

    Result result;
    result.length = m_length;
    qint64 end = m_length;
    if (m_range.endOnThreshold) {
        if (values) {
            end = values->findRisingCrossing(m_range.endValue, start + m_range.minDuration);
            result.found = found;
        } else {
            result.found = false;
        }
    } else if (m_range.endOnNote) {
        if (notes) {
            const qint64 noteTime = notes->findNoteTime(start, m_range.endNote);
            if (noteTime >= 0)
                end = noteTime;
            result.found = found;
        } else {
            result.found = false;
        }
    } else {
        result.found = found;
    }
    result.duration = end - start;

    // Without a series to measure the rate is 0; a series without a value at
    // an end of the range has no rate.
    const QVariant startValue = values ? values->valueAt(start) : QVariant(0.0);
    const QVariant endValue = values ? values->valueAt(end) : QVariant(0.0);
    if (result.duration > 0 && startValue.isValid() && endValue.isValid())
        result.rate = double(m_rateScale) * (endValue.toDouble() - startValue.toDouble())
            / double(result.duration);
    if (m_length > 0)
        result.percent = double(result.duration) / double(m_length) * 100.0;
    return result;
}
