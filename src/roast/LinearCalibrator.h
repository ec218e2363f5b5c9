#pragma once

#include "Measurement.h"

#include <QObject>

// Maps a measured range linearly onto a mapped range, optionally clamped to
// the mapped range. Keeps the reading's time.
class LinearCalibrator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double measuredLower READ measuredLower WRITE setMeasuredLower)
    Q_PROPERTY(double measuredUpper READ measuredUpper WRITE setMeasuredUpper)
    Q_PROPERTY(double mappedLower READ mappedLower WRITE setMappedLower)
    Q_PROPERTY(double mappedUpper READ mappedUpper WRITE setMappedUpper)
    Q_PROPERTY(bool closedRange READ isClosedRange WRITE setClosedRange)

public:
    explicit LinearCalibrator(QObject *parent = nullptr);

    double measuredLower() const { return m_measuredLower; }
    double measuredUpper() const { return m_measuredUpper; }
    double mappedLower() const { return m_mappedLower; }
    double mappedUpper() const { return m_mappedUpper; }
    bool isClosedRange() const { return m_closedRange; }
    // Two equal measured points define no mapping: every reading then maps
    // to no number (NaN), never to itself.
    bool hasSpan() const { return m_measuredUpper != m_measuredLower; }

    // The mapped value alone, for callers that need no signal.
    double map(double value);

Q_SIGNALS:
    void newData(Measurement measure);

public Q_SLOTS:
    void setMeasuredLower(double lower);
    void setMeasuredUpper(double upper);
    void setMappedLower(double lower);
    void setMappedUpper(double upper);
    void setClosedRange(bool closed);
    Measurement input(Measurement measure);

private:
    // Both measured setters call this, so a new pair of equal points is reported again. The mapped
    // setters need not, because they cannot make the measured span zero.
    void measuredPointsChanged() { m_degenerateReported = false; }

    double m_measuredLower = 0.0;
    double m_measuredUpper = 0.0;
    double m_mappedLower = 0.0;
    double m_mappedUpper = 0.0;
    // While this is off, values beyond the measured points are extrapolated along the same line.
    bool m_closedRange = false;
    // Set by map once it has warned about the current measured points, which is why map is not
    // const.
    bool m_degenerateReported = false;
};
