/*
 * Maps a reading by choosing the segment between two neighbouring control points and leaving the
 * arithmetic to that segment's LinearCalibrator. Points may be added in any order but affect
 * readings only after makeCalibrators has run.
 */
#include "LinearSplineInterpolator.h"

#include "LinearCalibrator.h"

#include <QDebug>
#include <algorithm>

LinearSplineInterpolator::LinearSplineInterpolator(QObject *parent) : QObject(parent) {}

void LinearSplineInterpolator::addPoint(double measured, double mapped)
{
    m_points.insert(measured, mapped);
}

void LinearSplineInterpolator::makeCalibrators()
{
    if (m_points.size() < 2) {
        qWarning() << "LinearSplineInterpolator: fewer than two distinct points; readings pass"
                      " unchanged";
        return;
    }
    // Deferred deletion lets a segment that is still emitting newData finish, should a receiver
    // trigger the rebuild.
    for (LinearCalibrator *segment : std::as_const(m_segments))
        segment->deleteLater();
    m_segments.clear();
    m_segmentStarts = m_points.keys();

    // The map keeps its keys sorted and distinct, so n points give n - 1 segments.
    for (auto q = std::next(m_points.cbegin()); q != m_points.cend(); ++q) {
        const auto p = std::prev(q);
        auto *segment = new LinearCalibrator(this);
        segment->setMeasuredLower(p.key());
        segment->setMappedLower(p.value());
        segment->setMeasuredUpper(q.key());
        segment->setMappedUpper(q.value());
        segment->setClosedRange(false);
        // Forwarding the segment's signal means input does not have to emit newData itself.
        connect(segment, &LinearCalibrator::newData, this, &LinearSplineInterpolator::newData);
        m_segments.append(segment);
    }
}

Measurement LinearSplineInterpolator::input(Measurement measure)
{
    if (m_segments.isEmpty())
        return measure;
    const auto below = std::lower_bound(m_segmentStarts.cbegin(), m_segmentStarts.cend(),
                                        measure.value);
    // With points at 0, 10 and 20, a value of 15 finds position 2 and uses segment 1. A value of
    // -5 gives -1 and 25 gives 2, which are clamped to the end segments 0 and 1.
    const qsizetype k = std::clamp<qsizetype>(below - m_segmentStarts.cbegin() - 1, 0,
                                              m_segments.size() - 1);
    return m_segments.at(k)->input(measure);
}
