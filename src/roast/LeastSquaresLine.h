#pragma once

#include "Measurement.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <limits>

// The least-squares line through readings (x = time in ms, y = value).
// The sums are formed on times relative to the first reading and on values
// relative to its value, so that hours of session time and large readings
// lose no precision in n*Sxy - Sx*Sy and n*Sxx - Sx*Sx; the line itself is
// the same as the one fitted on absolute times and values. A slope that
// changes the line over the readings by less than the rounding of their
// values is no slope: readings that stand still give a rate of 0.
struct LeastSquaresLine
{
    // How many roundings of the largest value a change must exceed.
    static constexpr double RoundingSteps = 64.0;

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
        const double base = first->value;
        double n = 0.0, sx = 0.0, sy = 0.0, sxy = 0.0, sxx = 0.0;
        double span = 0.0, magnitude = 0.0;
        for (Iterator it = first; it != last; ++it) {
            const double x = double(it->time - line.origin);
            const double y = it->value - base;
            n += 1.0;
            sx += x;
            sy += y;
            sxy += x * y;
            sxx += x * x;
            span = std::max(span, std::abs(x));
            magnitude = std::max(magnitude, std::abs(it->value));
        }
        const double denominator = n * sxx - sx * sx;
        line.slope = (n * sxy - sx * sy) / denominator;
        line.intercept = (sxx * sy - sx * sxy) / denominator + base;
        if (std::isfinite(magnitude)
            && std::abs(line.slope) * span <= RoundingSteps * std::numeric_limits<double>::epsilon() * magnitude) {
            // Level within rounding: the mean is the line.
            line.slope = 0.0;
            line.intercept = sy / n + base;
        }
        return line;
    }
};
