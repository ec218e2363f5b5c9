#include "GraphLayout.h"

#include "Batch.h"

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
    return QString::number(seconds / 60);
}

} // namespace

GraphLayout::GraphLayout(const GraphScale &scale, const QFontMetrics &metrics, const QSize &size)
    : m_scale(scale)
{
    if (scale.duration <= 0 || scale.durationInterval <= 0 || scale.valueInterval <= 0
        || scale.valueMax == scale.valueMin)
        return;

    for (qint64 u = 0; u <= scale.duration; u += scale.durationInterval)
        m_timeLabelHeight = qMax(m_timeLabelHeight,
                                 labelSize(metrics, TimeLabelFlags, minutesLabel(u)).height());
    for (qint64 v = scale.valueMin; v <= scale.valueMax; v += scale.valueInterval)
        m_valueLabelWidth = qMax(m_valueLabelWidth,
                                 labelSize(metrics, ValueLabelFlags, QString::number(v)).width());
    const int halfTop =
        labelSize(metrics, ValueLabelFlags, QString::number(scale.valueMax)).height() / 2;
    const int halfRight =
        labelSize(metrics, TimeLabelFlags, minutesLabel(scale.duration)).width() / 2;

    m_left = m_valueLabelWidth + 4;
    m_top = halfTop + 2;
    m_bottom = size.height() - m_timeLabelHeight - 10;
    m_right = size.width() - 6 - halfRight - m_valueLabelWidth;
    if (plotWidth() <= 0)
        return;
    m_samplingStep = qint64(scale.duration) * 1000 / plotWidth();
    if (m_samplingStep <= 0)
        return;

    m_paintable = true;
    placeTimeTicks(metrics);
    placeValueTicks(metrics);
}

void GraphLayout::placeTimeTicks(const QFontMetrics &metrics)
{
    for (qint64 u = 0; u <= m_scale.duration; u += m_scale.durationInterval) {
        Tick tick;
        tick.position = int(m_left + u * plotWidth() / m_scale.duration);
        tick.label = minutesLabel(u);
        const QSize size = labelSize(metrics, TimeLabelFlags, tick.label);
        tick.labelRect = QRect(tick.position - size.width() / 2, m_bottom + 5, size.width(),
                               size.height());
        m_timeTicks.append(tick);
    }
}

void GraphLayout::placeValueTicks(const QFontMetrics &metrics)
{
    const qint64 span = qint64(m_scale.valueMax) - m_scale.valueMin;
    for (qint64 v = m_scale.valueMin; v <= m_scale.valueMax; v += m_scale.valueInterval) {
        Tick tick;
        tick.position = int(m_bottom - (v - m_scale.valueMin) * plotHeight() / span);
        tick.label = QString::number(v);
        const QSize size = labelSize(metrics, ValueLabelFlags, tick.label);
        tick.labelRect = QRect(m_valueLabelWidth - 2 - size.width(),
                               tick.position - size.height() / 2, size.width(), size.height());
        m_valueTicks.append(tick);
    }
}

QPointF GraphLayout::pointAt(qint64 time, double value) const
{
    const double span = double(m_scale.valueMax) - m_scale.valueMin;
    return {m_left + (time / 1000.0) * plotWidth() / m_scale.duration,
            m_bottom - (value - m_scale.valueMin) * plotHeight() / span};
}

int GraphLayout::markerX(qint64 time) const
{
    return int(m_left + (time / 1000.0) * plotWidth() / m_scale.duration);
}

QPolygonF GraphLayout::sampleSeries(const ValueSource &valueAt, qint64 from, qint64 until) const
{
    QPolygonF points;
    if (!m_paintable)
        return points;
    for (qint64 t = from; t <= until; t += m_samplingStep) {
        if (t / 1000 > m_scale.duration)
            break;
        const QVariant value = valueAt(t);
        if (value.isValid())
            points.append(pointAt(t, value.toDouble()));
    }
    return points;
}

QPolygonF GraphLayout::batchSeries(const Batch &batch, int column) const
{
    const qint64 from = batch.translation() < 1 ? 0 : batch.translation();
    const auto valueAt = [&](qint64 t) { return batch.valueAt(t, column); };
    return sampleSeries(valueAt, from, batch.maxTime());
}

QRect GraphLayout::noteBox(double dotX, const QSize &textSize) const
{
    const int width = textSize.width() + 10;
    const int height = textSize.height() + 10;
    const int boxLeft = qMax(int(dotX - width / 2), m_left);
    return {boxLeft, m_bottom - 10 - textSize.height(), width, height};
}
