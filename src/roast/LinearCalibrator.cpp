/*
 * Turns a raw reading into a calibrated one on the line through two pairs of points and sends it
 * on as newData with its time unchanged. The bounds have to be set first: while the measured pair
 * is equal, readings come out as NaN, with one warning until a measured bound is set again.
 */
#include "LinearCalibrator.h"

#include <QDebug>

#include <limits>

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
    // A raw reading passed on would be shown as if it were calibrated.
    if (!hasSpan()) {
        if (!m_degenerateReported) {
            qWarning() << "LinearCalibrator: measured points are equal (" << m_measuredLower
                       << "); readings give no value";
            m_degenerateReported = true;
        }
        return std::numeric_limits<double>::quiet_NaN();
    }
    // With 0 to 100 measured and 32 to 212 mapped, 50 gives 50 * 180 / 100 + 32 = 122.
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
