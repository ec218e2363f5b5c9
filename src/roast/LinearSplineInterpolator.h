#pragma once

#include "Measurement.h"

#include <QList>
#include <QMap>
#include <QObject>

class LinearCalibrator;

// Maps through control points piece by piece: one linear segment per pair
// of neighbouring points, extrapolating the end segments beyond the ends.
class LinearSplineInterpolator : public QObject
{
    Q_OBJECT

public:
    explicit LinearSplineInterpolator(QObject *parent = nullptr);

    // Inserts a point; an equal measured value gets the new mapped value.
    void addPoint(double measured, double mapped);
    // Rebuilds the segments from the points; needs at least two points.
    void makeCalibrators();

    QMap<double, double> points() const { return m_points; }
    int segmentCount() const { return int(m_segments.size()); }

Q_SIGNALS:
    void newData(Measurement measure);

public Q_SLOTS:
    Measurement input(Measurement measure);

private:
    QMap<double, double> m_points;
    QList<LinearCalibrator *> m_segments; // children of this interpolator
    QList<double> m_segmentStarts;        // measured value of each point, ascending
};
