#pragma once

#include "Measurement.h"
#include "Note.h"
#include "RangeSettings.h"

#include <QList>
#include <QtGlobal>

#include <optional>

class Batch;

// Measures a range in a reference batch. The copy of what the measurement
// reads is taken on the batch's thread and costs next to nothing (the
// column data are shared until the batch changes them); the measurement
// itself then runs on any thread without touching the batch.
class RangeReference
{
public:
    struct Result
    {
        qint64 duration = 0;
        bool found = false;
        qint64 length = 0; // of the reference batch
        // Empty where the reference gives no such figure: a range of no
        // length, a series without a value at an end of the range (a gap,
        // or no readings there), a reference of no length.
        std::optional<double> rate;
        std::optional<double> percent;
    };

    RangeReference() = default;
    RangeReference(const Batch &reference, const RangeSettings &range, qint64 rateScale);

    Result measure() const;

private:
    RangeSettings m_range;
    qint64 m_rateScale = 0;
    bool m_hasValueColumn = false;
    bool m_hasNoteColumn = false;
    QList<Measurement> m_values;
    QList<qsizetype> m_valuesAfterGaps;
    QList<Note> m_notes;
    qint64 m_length = 0;
};
