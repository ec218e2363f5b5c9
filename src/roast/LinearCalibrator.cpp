/*
 * Converts readings along the straight line through two points, each pairing a measured value with
 * a mapped one. The input slot passes the value through map, keeps the time, and both emits and
 * returns the result.
 */
#include "LinearCalibrator.h"

#include <QDebug>

LinearCalibrator::LinearCalibrator(QObject *parent) : QObject(parent) {}

void LinearCalibrator::setMeasuredLower(double lower)
{
    m_measuredLower = lower;
    measuredPointsChanged();
}

void LinearCalibrator::setMeasuredUpper(double upper)
{
    m_measuredUpper = upper;
    measuredPointsChanged();
}

void LinearCalibrator::setMappedLower(double lower)
{
    m_mappedLower = lower;
}

void LinearCalibrator::setMappedUpper(double upper)
{
    m_mappedUpper = upper;
}

void LinearCalibrator::setClosedRange(bool closed)
{
    m_closedRange = closed;
}

double LinearCalibrator::map(double value)
{
    const double measuredSpan = m_measuredUpper - m_measuredLower;
    // Two equal measured points define no mapping; dividing by their zero
    // span would turn every reading into infinity or NaN.
    if (measuredSpan == 0.0) {
        // This runs for every reading, so the flag limits the log to one warning until a measured
        // point is set again.
        if (!m_degenerateReported) {
            qWarning() << "LinearCalibrator: measured points are equal (" << m_measuredLower
                       << "); readings pass unchanged";
            m_degenerateReported = true;
        }
        return value;
    }
    // With 0 to 10 mapped onto 32 to 212, a reading of 5 gives 5 * 180 / 10 + 32 = 122. A reading
    // of 11 gives 230, which a closed range cuts to 212.
    const double r = (value - m_measuredLower) * (m_mappedUpper - m_mappedLower) / measuredSpan
                     + m_mappedLower;
    if (m_closedRange) {
        if (m_mappedLower > r)
            return m_mappedLower;
        if (r > m_mappedUpper)
            return m_mappedUpper;
    }
    return r;
}

Measurement LinearCalibrator::input(Measurement measure)
{
    const Measurement mapped(measure.time, map(measure.value));
    Q_EMIT newData(mapped);
    return mapped;
}
