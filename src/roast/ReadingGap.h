#pragma once

#include <QtGlobal>

// When the readings of a series have a gap. A channel whose device falls
// silent emits nothing once the silence has lasted this long, so two
// readings of a series further apart than that have a gap between them:
// there was no reading there, and nothing may stand in for one, neither an
// interpolated value in the table or a saved roast log nor a line across it
// in a graph. Readings written to a roast log once a second keep such a gap
// when they are read back: its seconds are written without a value.
class ReadingGap
{
public:
    static constexpr qint64 SilenceBound = 5000; // ms

    // Whether readings at these times, the earlier first, have a gap between them.
    static constexpr bool liesBetween(qint64 earlier, qint64 later)
    {
        return later - earlier > SilenceBound;
    }
};
