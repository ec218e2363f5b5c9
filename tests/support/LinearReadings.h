#pragma once

#include "ValueColumn.h"

// Readings along a straight line from (from, fromValue) to (to, toValue),
// one every `step` ms and one at `to`: a series without gaps, which reads
// the line's value at any time between.
inline void inputLine(ValueColumn &column, qint64 from, double fromValue, qint64 to,
                      double toValue, qint64 step = 1000)
{
    for (qint64 t = from; t < to; t += step)
        column.input(Measurement(t, fromValue + (toValue - fromValue) * double(t - from) / double(to - from)));
    column.input(Measurement(to, toValue));
}
