#pragma once

#include <QtGlobal>

// How long a channel's readings may be silent before what it last gave no
// longer counts as its value: its indicator shows none, readings after the
// silence start a fresh window, and a batch started after it does not begin
// with that old value. A gap in a series is not inferred from this: a series
// holds its gaps as marks (ValueColumn::markGap()), set where its channel
// stopped giving values, so that the readings of a log sampled sparsely still
// join up.
class ReadingGap
{
public:
    static constexpr qint64 SilenceBound = 5000; // ms

    // Whether a reading taken at `reading` is still current at `now`.
    static constexpr bool isRecent(qint64 reading, qint64 now)
    {
        return now - reading <= SilenceBound;
    }
};
