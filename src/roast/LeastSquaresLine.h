#pragma once

#include "Measurement.h"

#include <QtGlobal>

// The least-squares line through readings (x = time in ms, y = value).
// The sums are formed on times taken relative to the first reading, so that
// hours of session time lose no precision in n*Sxx - Sx*Sx; the line itself
// is the same as the one fitted on absolute times.
struct LeastSquaresLine
{
    qint64 origin = 0; // time of the first reading fitted
    double slope = 0.0;
    double intercept = 0.0; // value at origin

    double at(qint64 time) const { return slope * double(time - origin) + intercept; }

    // Fits the line through [first, last); needs two readings of different times.
    template <typename Iterator>
    static LeastSquaresLine fit(Iterator first, Iterator last)
    {
        LeastSquaresLine line;
        if (first == last)
            return line;
        line.origin = first->time;
        double n = 0.0, sx = 0.0, sy = 0.0, sxy = 0.0, sxx = 0.0;
        for (Iterator it = first; it != last; ++it) {
            const double x = double(it->time - line.origin);
            const double y = it->value;
            n += 1.0;
            sx += x;
            sy += y;
            sxy += x * y;
            sxx += x * x;
        }
        const double denominator = n * sxx - sx * sx;
        line.slope = (n * sxy - sx * sy) / denominator;
        line.intercept = (sxx * sy - sx * sxy) / denominator;
        return line;
    }
};
