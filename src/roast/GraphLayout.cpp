/*
 * Computes where the plot area, ticks and labels of a graph go, and turns recorded values into
 * points inside that area. The constructor measures the labels first, since their sizes set the
 * margins, and then places the ticks. If the scale or size leaves nothing to draw, m_paintable is
 * not set and the series methods return no points. Those methods share sampled(), which walks
 * through time in steps of m_samplingStep. Sample times are in milliseconds, the scale's duration
 * in seconds.
 */
#include "GraphLayout.h"

#include "Batch.h"
#include "ValueColumn.h"

#include <QFontMetrics>

namespace {

constexpr int TimeLabelFlags = Qt::AlignHCenter | Qt::AlignTop;
constexpr int ValueLabelFlags = Qt::AlignRight | Qt::AlignVCenter;

QSize labelSize(const QFontMetrics &metrics, int flags, const QString &text)
{
    return metrics.boundingRect(QRect(), flags, text).size();
}

QString minutesLabel(qint64 seconds)
{
    // Integer division drops the rest: 90 seconds is labelled "1".
    return QString::number(seconds / 60);
}

QString valueLabel(qint64 value)
{
    return QString::number(value);
}

// The ticks first, first + step, ... up to last with their labels and the
// labels' sizes; placed later, once the plot area is known.
QList<GraphLayout::Tick> measuredTicks(const QFontMetrics &metrics, int flags, qint64 first,
                                       qint64 last, qint64 step,
                                       QString (*labelOf)(qint64))
{
    QList<GraphLayout::Tick> ticks;
    // A step of zero would never end this loop; the constructor rejects such intervals before
    // calling.
    for (qint64 at = first; at <= last; at += step) {
        GraphLayout::Tick tick;
        tick.label = labelOf(at);
        tick.labelRect.setSize(labelSize(metrics, flags, tick.label));
        ticks.append(tick);
    }
    return ticks;
}

} // namespace

GraphLayout::GraphLayout(const GraphScale &scale, const QFontMetrics &metrics, const QSize &size)
    : m_scale(scale)
{
    // The duration and the value span are divisors later on, so zero must not get past this point.
    if (scale.duration <= 0 || scale.durationInterval <= 0 || scale.valueInterval <= 0
        || scale.valueMax == scale.valueMin)
        return;

    QList<Tick> timeTicks = measuredTicks(metrics, TimeLabelFlags, 0, scale.duration,
                                          scale.durationInterval, minutesLabel);
    QList<Tick> valueTicks = measuredTicks(metrics, ValueLabelFlags, scale.valueMin,
                                           scale.valueMax, scale.valueInterval, valueLabel);
    for (const Tick &tick : std::as_const(timeTicks))
        m_timeLabelHeight = qMax(m_timeLabelHeight, tick.labelRect.height());
    for (const Tick &tick : std::as_const(valueTicks))
        m_valueLabelWidth = qMax(m_valueLabelWidth, tick.labelRect.width());
    // Labels are centred on their ticks, so half of a label at the top or right end reaches beyond
    // the plot. The margins below leave room for it.
    const int halfTop =
        labelSize(metrics, ValueLabelFlags, valueLabel(scale.valueMax)).height() / 2;
    const int halfRight =
        labelSize(metrics, TimeLabelFlags, minutesLabel(scale.duration)).width() / 2;

    // With value labels 30 wide, time labels 16 high, halfRight 7 and a size of 600 x 400, left is
    // 34, bottom 374 and right 557.
    m_left = m_valueLabelWidth + 4;
    m_top = halfTop + 2;
    m_bottom = size.height() - m_timeLabelHeight - 10;
    m_right = size.width() - 6 - halfRight - m_valueLabelWidth;
    if (plotWidth() <= 0)
        return;
    // Milliseconds per pixel, rounded down: 900 s over 600 pixels gives 1500. A short duration on
    // a wide plot, such as 1 s over 1200 pixels, gives 0, and a zero step would keep sampled()
    // from advancing.
    m_samplingStep = qint64(scale.duration) * 1000 / plotWidth();
    if (m_samplingStep <= 0)
        return;

    // The ticks were held in locals until here, so a layout that cannot be painted keeps none.
    // Placing them needs the margins set above.
    m_paintable = true;
    m_timeTicks = std::move(timeTicks);
    m_valueTicks = std::move(valueTicks);
    placeTimeTicks();
    placeValueTicks();
}

void GraphLayout::placeTimeTicks()
{
    qint64 u = 0;
    for (Tick &tick : m_timeTicks) {
        // Multiplying first keeps the integer precision: with left 34, width 600 and duration 900,
        // u = 300 lands at 234, while 300 / 900 alone would be 0. u has to advance just as
        // measuredTicks() did, or labels and positions part.
        tick.position = int(m_left + u * plotWidth() / m_scale.duration);
        const QSize size = tick.labelRect.size();
        tick.labelRect = QRect(tick.position - size.width() / 2, m_bottom + 5, size.width(),
                               size.height());
        u += m_scale.durationInterval;
    }
}

void GraphLayout::placeValueTicks()
{
    const qint64 span = qint64(m_scale.valueMax) - m_scale.valueMin;
    qint64 v = m_scale.valueMin;
    for (Tick &tick : m_valueTicks) {
        // Subtracted from the bottom because y grows downwards. For a range of 100 to 500 on a
        // height of 400 with bottom 374, the value 200 lies at 274.
        tick.position = int(m_bottom - (v - m_scale.valueMin) * plotHeight() / span);
        const QSize size = tick.labelRect.size();
        tick.labelRect = QRect(m_valueLabelWidth - 2 - size.width(),
                               tick.position - size.height() / 2, size.width(), size.height());
        v += m_scale.valueInterval;
    }
}

QPointF GraphLayout::pointAt(qint64 time, double value) const
{
    // Stays in floating point, so curve points can fall between pixels, unlike the ticks.
    const double span = double(m_scale.valueMax) - m_scale.valueMin;
    return {m_left + (time / 1000.0) * plotWidth() / m_scale.duration,
            m_bottom - (value - m_scale.valueMin) * plotHeight() / span};
}

int GraphLayout::markerX(qint64 time) const
{
    // The same horizontal formula as pointAt(), cut to a whole pixel; the two must change together
    // or markers drift off the curve.
    return int(m_left + (time / 1000.0) * plotWidth() / m_scale.duration);
}

// Asks valueAt for each step in ascending time and makes a point of every value found; a time
// without a value adds none. If breaks is given, its before list receives the index of each point
// that follows a gap, counted within the returned polygon. Its lastPointTime carries over to the
// next call, so a series drawn in pieces still notices a gap at the seam.
template <typename Source, typename GapTest>
QPolygonF GraphLayout::sampled(Source &&valueAt, qint64 from, qint64 until, GapTest &&gapBetween,
                               Breaks *breaks) const
{
    QPolygonF points;
    if (!m_paintable || until < from)
        return points;
    // Bounds the memory reserved when until lies far beyond the graph; the loop has its own stop.
    // With a duration of 900, times up to 900999 are still sampled and 901000 ends the walk.
    const qint64 last = qMin(until, (qint64(m_scale.duration) + 1) * 1000);
    points.reserve(qMax<qint64>(0, (last - from) / m_samplingStep + 1));
    std::optional<qint64> previous = breaks ? breaks->lastPointTime : std::nullopt;
    for (qint64 t = from; t <= until; t += m_samplingStep) {
        if (t / 1000 > m_scale.duration)
            break;
        if (const std::optional<double> value = valueAt(t)) {
            // Taken before the append, the size is the index of the point about to be added.
            if (breaks && previous && gapBetween(*previous, t))
                breaks->before.append(points.size());
            points.append(pointAt(t, *value));
            previous = t;
        }
    }
    if (breaks)
        breaks->lastPointTime = previous;
    return points;
}

QPolygonF GraphLayout::sampleSeries(const ValueSource &valueAt, qint64 from, qint64 until) const
{
    const auto asDouble = [&](qint64 t) -> std::optional<double> {
        const QVariant value = valueAt(t);
        if (!value.isValid())
            return std::nullopt;
        return value.toDouble();
    };
    return sampled(asDouble, from, until, [](qint64, qint64) { return false; }, nullptr);
}

namespace {

qint64 firstSampleOf(const Batch &batch)
{
    // Batch time 0 appears at graph time translation. A translation of 5000 starts the sampling at
    // 5000, a negative one at 0, where the graph begins.
    const qint64 translation = batch.translation();
    return translation < 1 ? 0 : translation;
}

} // namespace

QPolygonF GraphLayout::batchSeries(const Batch &batch, int column, Breaks *breaks) const
{
    return batchSeries(batch, column, firstSampleOf(batch), breaks);
}

QPolygonF GraphLayout::batchSeries(const Batch &batch, int column, qint64 start,
                                   Breaks *breaks) const
{
    const qint64 translation = batch.translation();
    const qint64 from = qMax(start, firstSampleOf(batch));
    const qint64 until = batch.maxTime();
    // Sampling stays within the batch's span, so a reading column gives
    // exactly what the batch would, read in one walk.
    if (const auto *readings = qobject_cast<const ValueColumn *>(batch.column(column))) {
        ValueColumn::ForwardReader reader(*readings);
        // The reader works in batch time, so graph time is shifted back: with a translation of
        // 5000, t = 7000 reads 2000. The gap test needs the same shift.
        return sampled([&](qint64 t) { return reader.valueAt(t - translation); }, from, until,
                       [&](qint64 a, qint64 b) {
                           return readings->hasGapBetween(a - translation, b - translation);
                       },
                       breaks);
    }
    // Here the batch gets the graph time unshifted, and breaks is left untouched.
    return sampleSeries([&](qint64 t) { return batch.valueAt(t, column); }, from, until);
}

// Gives the next time strictly after the given one on the grid a full walk would use, so points
// added later fall where a complete redraw puts them. From 0 with a step of 1500, 4000 gives 4500
// and 4500 gives 6000.
qint64 GraphLayout::firstSampleAfter(const Batch &batch, qint64 time) const
{
    const qint64 first = firstSampleOf(batch);
    if (time < first || m_samplingStep <= 0)
        return first;
    return first + ((time - first) / m_samplingStep + 1) * m_samplingStep;
}

QRect GraphLayout::noteBox(double dotX, const QSize &textSize) const
{
    const int width = textSize.width() + 10;
    const int height = textSize.height() + 10;
    // Centred on the dot but held at the plot's left edge: text 40 x 12 makes a box 50 x 22, and a
    // dot at 40 with left 34 moves it from 15 to 34. The top is chosen so that the box rests on
    // the bottom line.
    const int boxLeft = qMax(int(dotX - width / 2), m_left);
    return {boxLeft, m_bottom - 10 - textSize.height(), width, height};
}
