/*
 * Keeps the settings of one graph and passes each change on by a signal, so that several widgets
 * show the same state. A setter stores its value before it emits. createDisplay() connects a new
 * widget to the signals and then pushes the stored values into it, so a widget made late catches
 * up with the earlier ones. The value range comes from a list built with addUnitRange() and
 * travels as three separate signals.
 */
#include "GraphModel.h"

#include "GraphWidget.h"
#include "ValueChange.h"

// When a signal is emitted from outside, no setter runs and these slots alone store the value;
// after a setter they store the same value again.
GraphModel::GraphModel()
{
    // The session feeds the recording time and the live translation into the
    // signals directly; a display made during a batch must start from them.
    connect(this, &GraphModel::recordingTimeChanged, this,
            [this](qlonglong t) { m_recordingTime = t; });
    connect(this, &GraphModel::liveTranslationChanged, this,
            [this](qlonglong t) { m_liveTranslation = t; });
}

// Ranges are only ever appended, so a returned index stays good: the first call gives 0, the
// second 1.
int GraphModel::addUnitRange(int minimum, int maximum, int tickInterval)
{
    m_valueRanges.append({minimum, maximum, tickInterval});
    return m_valueRanges.size() - 1;
}

void GraphModel::setDuration(int duration)
{
    if (assignChanged(m_duration, duration))
        Q_EMIT durationChanged(duration);
}

void GraphModel::setDurationTickInterval(int interval)
{
    if (assignChanged(m_durationTickInterval, interval))
        Q_EMIT durationIntervalChanged(interval);
}

void GraphModel::setModel(MultiBatchModel *m)
{
    m_model = m;
    Q_EMIT modelChanged(m);
}

void GraphModel::setPenWidth(double width)
{
    m_penWidth = width;
    Q_EMIT penWidthChanged(width);
}

void GraphModel::setRecording(bool r)
{
    if (assignChanged(m_recording, r))
        Q_EMIT recordingChanged(r);
}

void GraphModel::setRecordingTime(qlonglong t)
{
    if (assignChanged(m_recordingTime, qint64(t)))
        Q_EMIT recordingTimeChanged(t);
}

void GraphModel::setNoteRadius(int r)
{
    if (assignChanged(m_noteRadius, r))
        Q_EMIT noteRadiusChanged(r);
}

void GraphModel::setShowNotes(bool show)
{
    if (assignChanged(m_showNotes, show))
        Q_EMIT showNotesChanged(show);
}

void GraphModel::setSeriesType(SeriesType type)
{
    if (assignChanged(m_seriesType, type))
        Q_EMIT seriesTypeChanged(type);
}

void GraphModel::setLiveTranslation(qlonglong t)
{
    if (assignChanged(m_liveTranslation, qint64(t)))
        Q_EMIT liveTranslationChanged(t);
}

void GraphModel::setUnitIndex(int unit)
{
    // With two ranges, 0 and 1 are accepted while -1 and 2 are ignored, so a graph that has a
    // range selected cannot return to having none.
    if (unit < 0 || unit >= m_valueRanges.size() || unit == m_unitIndex)
        return;
    m_unitIndex = unit;
    const ValueRange &range = m_valueRanges.at(unit);
    Q_EMIT valueMinChanged(range.minimum);
    Q_EMIT valueMaxChanged(range.maximum);
    Q_EMIT valueIntervalChanged(range.tickInterval);
}

// The widget is made without a parent, so the caller has to take it over. Its connections end when
// it is destroyed, and the model keeps no list of its displays.
QWidget *GraphModel::createDisplay()
{
    auto *widget = new GraphWidget;
    connect(this, &GraphModel::durationChanged, widget, &GraphWidget::setDuration);
    connect(this, &GraphModel::durationIntervalChanged, widget, &GraphWidget::setDurationInterval);
    connect(this, &GraphModel::valueMinChanged, widget, &GraphWidget::setValueMin);
    connect(this, &GraphModel::valueMaxChanged, widget, &GraphWidget::setValueMax);
    connect(this, &GraphModel::valueIntervalChanged, widget, &GraphWidget::setValueInterval);
    connect(this, &GraphModel::modelChanged, widget, &GraphWidget::setModel);
    connect(this, &GraphModel::penWidthChanged, widget, &GraphWidget::setPenWidth);
    connect(this, &GraphModel::recordingChanged, widget, &GraphWidget::setRecording);
    connect(this, &GraphModel::recordingTimeChanged, widget, &GraphWidget::setRecordingTime);
    connect(this, &GraphModel::noteRadiusChanged, widget, &GraphWidget::setNoteRadius);
    connect(this, &GraphModel::showNotesChanged, widget, &GraphWidget::setShowNotes);
    connect(this, &GraphModel::seriesTypeChanged, widget, &GraphWidget::setSeriesType);
    connect(this, &GraphModel::liveTranslationChanged, widget, &GraphWidget::setLiveTranslation);

    // Signals reach only connected widgets, so earlier values are handed over here. A new setting
    // needs both a connection above and a line here.
    widget->setDuration(m_duration);
    widget->setDurationInterval(m_durationTickInterval);
    widget->setModel(m_model);
    widget->setPenWidth(m_penWidth);
    widget->setRecording(m_recording);
    widget->setRecordingTime(m_recordingTime);
    widget->setNoteRadius(m_noteRadius);
    widget->setShowNotes(m_showNotes);
    widget->setSeriesType(m_seriesType);
    widget->setLiveTranslation(m_liveTranslation);
    // Index -1 has no range to look up; the widget then keeps the GraphScale defaults, 0 to 500
    // with a tick every 100.
    if (m_unitIndex >= 0) {
        const ValueRange &range = m_valueRanges.at(m_unitIndex);
        widget->setValueMin(range.minimum);
        widget->setValueMax(range.maximum);
        widget->setValueInterval(range.tickInterval);
    }
    return widget;
}
