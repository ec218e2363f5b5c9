#pragma once

#include "GraphScale.h"

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class Batch;
class QFontMetrics;

// Where everything of a graph goes for one widget size and font: the plot
// area, the axis ticks with their labels, and the mapping of (time, value) to
// pixels. The painting only draws what this computes.
class GraphLayout
{
public:
    struct Tick
    {
        int position = 0; // x of a time tick, y of a value tick
        QString label;
        QRect labelRect;
    };
    // The value of a series at a time (ms); invalid where it has none.
    using ValueSource = std::function<QVariant(qint64 time)>;
    // Where the line of a sampled series of readings breaks: before each
    // point listed a gap in the readings lies between it and the point
    // before, so no line joins them.
    struct Breaks
    {
        QList<qsizetype> before; // positions among the points, ascending
        // The time of the last point: when sampling goes on from a later
        // start, the time of the point the new ones follow.
        std::optional<qint64> lastPointTime;
    };

    GraphLayout(const GraphScale &scale, const QFontMetrics &metrics, const QSize &size);

    // Settings that would divide by zero or never end a tick loop paint
    // nothing at all.
    bool isPaintable() const { return m_paintable; }

    // Widest value label; the value ticks start just right of it.
    int valueLabelWidth() const { return m_valueLabelWidth; }
    int left() const { return m_left; }
    int top() const { return m_top; }
    int bottom() const { return m_bottom; }
    int right() const { return m_right; }
    int plotWidth() const { return m_right - m_left; }
    int plotHeight() const { return m_bottom - m_top; }
    QRect plotRect() const { return {m_left, m_top, plotWidth(), plotHeight()}; }
    // Time between two samples of a series: about one per pixel.
    qint64 samplingStep() const { return m_samplingStep; }

    const QList<Tick> &timeTicks() const { return m_timeTicks; }
    const QList<Tick> &valueTicks() const { return m_valueTicks; }

    QPointF pointAt(qint64 time, double value) const;
    // x of the recording marker at a time since the batch start.
    int markerX(qint64 time) const;

    // The polyline of a series sampled every samplingStep() from `from` while
    // the time is within `until` and the visible duration; times without a
    // value are skipped, so the line bridges them.
    QPolygonF sampleSeries(const ValueSource &valueAt, qint64 from, qint64 until) const;
    // A column of a batch, in batch time: from the batch's translation (from
    // 0 when the batch is shifted back) to its end. For a column of readings
    // `breaks`, when given, gets where its line breaks.
    QPolygonF batchSeries(const Batch &batch, int column, Breaks *breaks = nullptr) const;
    // The same from the sample at `start` on, a time on the batch's sampling
    // grid (see firstSampleAfter()), after the point `breaks` names.
    QPolygonF batchSeries(const Batch &batch, int column, qint64 start,
                          Breaks *breaks = nullptr) const;
    // The first time on the batch's sampling grid later than `time`.
    qint64 firstSampleAfter(const Batch &batch, qint64 time) const;

    // The label box of a note whose dot is at `dotX` and whose text has the
    // size `textSize`: 5 pixels of room around the text, standing on the
    // bottom of the plot, never left of it.
    QRect noteBox(double dotX, const QSize &textSize) const;

private:
    // sampleSeries() for a source of type std::optional<double>(qint64),
    // noting in `breaks` the points that `gapBetween(earlier, later)` (two
    // times) separates from the point before.
    template <typename Source, typename GapTest>
    QPolygonF sampled(Source &&valueAt, qint64 from, qint64 until, GapTest &&gapBetween,
                      Breaks *breaks) const;
    void placeTimeTicks();
    void placeValueTicks();

    GraphScale m_scale;
    bool m_paintable = false;
    int m_timeLabelHeight = 0;
    int m_valueLabelWidth = 0;
    int m_left = 0;
    int m_top = 0;
    int m_bottom = 0;
    int m_right = 0;
    qint64 m_samplingStep = 0;
    QList<Tick> m_timeTicks;
    QList<Tick> m_valueTicks;
};
