#include "GraphWidget.h"

#include "Batch.h"
#include "GraphLayout.h"
#include "MultiBatchModel.h"
#include "NoteBoxStack.h"
#include "ValueChange.h"

#include <QEvent>
#include <QPainter>

namespace {

QStaticText laidOutText(const QString &text, const QFont &font)
{
    QStaticText laidOut(text);
    laidOut.setTextFormat(Qt::PlainText);
    laidOut.prepare(QTransform(), font);
    return laidOut;
}

QList<QStaticText> laidOutLabels(const QList<GraphLayout::Tick> &ticks, const QFont &font)
{
    QList<QStaticText> labels;
    labels.reserve(ticks.size());
    for (const GraphLayout::Tick &tick : ticks)
        labels.append(laidOutText(tick.label, font));
    return labels;
}

// Draws a prepared text aligned within `area` as drawText() would.
void drawAligned(QPainter &painter, const QRect &area, int flags, const QStaticText &text)
{
    const QSizeF size = text.size();
    qreal x = area.left();
    if (flags & Qt::AlignHCenter)
        x += (area.width() - size.width()) / 2;
    else if (flags & Qt::AlignRight)
        x += area.width() - size.width();
    qreal y = area.top();
    if (flags & Qt::AlignVCenter)
        y += (area.height() - size.height()) / 2;
    painter.drawStaticText(QPointF(x, y), text);
}

} // namespace

GraphWidget::GraphWidget(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(300, 100);
}

void GraphWidget::setDuration(int s)
{
    m_scale.duration = s;
    update();
}

void GraphWidget::setDurationInterval(int s)
{
    m_scale.durationInterval = s;
    update();
}

void GraphWidget::setValueMin(int value)
{
    m_scale.valueMin = value;
    update();
}

void GraphWidget::setValueMax(int value)
{
    m_scale.valueMax = value;
    update();
}

void GraphWidget::setValueInterval(int value)
{
    m_scale.valueInterval = value;
    update();
}

void GraphWidget::setSeriesType(SeriesType type)
{
    m_seriesType = type;
    update();
}

void GraphWidget::setPenWidth(double width)
{
    m_penWidth = width;
    update();
}

void GraphWidget::setRecording(bool r)
{
    m_recording = r;
    update();
}

void GraphWidget::setRecordingTime(qlonglong t)
{
    if (assignChanged(m_recordingTime, qint64(t)))
        update();
}

void GraphWidget::setNoteRadius(int r)
{
    if (assignChanged(m_noteRadius, r))
        update();
}

void GraphWidget::setShowNotes(bool show)
{
    if (assignChanged(m_showNotes, show))
        update();
}

void GraphWidget::setLiveTranslation(qlonglong t)
{
    if (assignChanged(m_liveTranslation, qint64(t)))
        update();
}

void GraphWidget::setModel(MultiBatchModel *model)
{
    if (m_model && m_model != model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    update();
    // Every change of the batches repaints, coalesced by update().
    if (model)
        connect(model, &MultiBatchModel::dataUpdate, this, qOverload<>(&QWidget::update),
                Qt::UniqueConnection);
}

void GraphWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const GraphLayout &layout = currentLayout(painter.fontMetrics());
    if (!layout.isPaintable())
        return;
    const QPen initialPen = painter.pen();

    paintAxes(painter);
    if (m_recording) {
        const int x = layout.markerX(m_liveTranslation + m_recordingTime);
        painter.drawLine(x, layout.top(), x, layout.bottom());
    }

    painter.setClipRect(layout.plotRect(), Qt::ReplaceClip);
    if (!m_model)
        return;
    NoteBoxStack noteBoxes;
    const QList<Batch *> batches = m_model->batches();
    // The first batch is the live one: drawn last, on top.
    for (auto batch = batches.crbegin(); batch != batches.crend(); ++batch) {
        if (*batch)
            paintBatch(painter, layout, **batch, noteBoxes, initialPen);
    }
}

const GraphLayout &GraphWidget::currentLayout(const QFontMetrics &metrics)
{
    if (!m_laidOut || m_laidOut->scale != m_scale || m_laidOut->size != size()
        || m_laidOut->font != font()) {
        GraphLayout layout(m_scale, metrics, size());
        QList<QStaticText> timeLabels = laidOutLabels(layout.timeTicks(), font());
        QList<QStaticText> valueLabels = laidOutLabels(layout.valueTicks(), font());
        m_laidOut = LaidOut{m_scale,         size(),
                            font(),          std::move(layout),
                            std::move(timeLabels), std::move(valueLabels)};
    }
    return m_laidOut->layout;
}

void GraphWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        m_noteTexts.clear();
    QWidget::changeEvent(event);
}

const GraphWidget::NoteText &GraphWidget::noteText(const QFontMetrics &metrics,
                                                   const QString &text) const
{
    const auto known = m_noteTexts.constFind(text);
    if (known != m_noteTexts.cend())
        return *known;
    // Numbered notes of a long session would otherwise grow it without end.
    if (m_noteTexts.size() >= 4096)
        m_noteTexts.clear();
    return *m_noteTexts.insert(text, {metrics.boundingRect(QRect(), Qt::AlignCenter, text).size(),
                                      laidOutText(text, font())});
}

void GraphWidget::paintAxes(QPainter &painter) const
{
    const GraphLayout &layout = m_laidOut->layout;
    painter.drawLine(layout.left(), layout.top(), layout.left(), layout.bottom());
    painter.drawLine(layout.left(), layout.bottom(), layout.right(), layout.bottom());
    for (int i = 0; i < layout.timeTicks().size(); ++i) {
        const GraphLayout::Tick &tick = layout.timeTicks().at(i);
        painter.drawLine(tick.position, layout.bottom(), tick.position, layout.bottom() + 3);
        drawAligned(painter, tick.labelRect, Qt::AlignHCenter | Qt::AlignTop,
                    m_laidOut->timeLabels.at(i));
    }
    for (int i = 0; i < layout.valueTicks().size(); ++i) {
        const GraphLayout::Tick &tick = layout.valueTicks().at(i);
        painter.drawLine(layout.valueLabelWidth() + 1, tick.position, layout.left(),
                         tick.position);
        drawAligned(painter, tick.labelRect, Qt::AlignRight | Qt::AlignVCenter,
                    m_laidOut->valueLabels.at(i));
    }
}

void GraphWidget::paintBatch(QPainter &painter, const GraphLayout &layout, const Batch &batch,
                             NoteBoxStack &noteBoxes, const QPen &initialPen) const
{
    // A pen width below 1 gives Qt's cosmetic one-pixel pen.
    QPen seriesPen = initialPen;
    seriesPen.setWidth(int(m_penWidth));
    int firstTypedColumn = -1;
    for (int column = 0; column < batch.columns(); ++column) {
        seriesPen.setColor(batch.columnColor(column));
        painter.setPen(seriesPen);
        const SeriesType type = batch.columnType(column);
        if (type == m_seriesType) {
            if (firstTypedColumn < 0)
                firstTypedColumn = column;
            painter.drawPolyline(layout.batchSeries(batch, column));
        }
        if (type == SeriesType::Annotation && firstTypedColumn >= 0 && m_showNotes)
            paintNotes(painter, layout, batch, column, firstTypedColumn, noteBoxes, initialPen);
    }
}

void GraphWidget::paintNotes(QPainter &painter, const GraphLayout &layout, const Batch &batch,
                             int noteColumn, int firstTypedColumn, NoteBoxStack &noteBoxes,
                             const QPen &initialPen) const
{
    const QColor noteColor = batch.columnColor(firstTypedColumn);
    QPen dotPen = initialPen;
    dotPen.setColor(noteColor);
    const QPen boxPen(noteColor, 1, Qt::SolidLine);
    const QBrush previousBrush = painter.brush();
    const QFontMetrics metrics = painter.fontMetrics();
    const QRect plot = layout.plotRect();

    for (const qint64 time : batch.noteTimes()) {
        const double value = batch.valueAt(time, firstTypedColumn).toDouble();
        const QString text = batch.valueAt(time, noteColumn).toString();
        const QPointF dot = layout.pointAt(time, value);
        painter.setPen(dotPen);
        painter.setBrush(QBrush(noteColor));
        painter.drawEllipse(dot, m_noteRadius, m_noteRadius);

        const NoteText &label = noteText(metrics, text);
        const QRect box = noteBoxes.place(layout.noteBox(dot.x(), label.size));
        // Boxes stacked above the plot are clipped away whole.
        if (!box.intersects(plot))
            continue;
        const QRect inner = box.adjusted(2, 2, -2, -2);
        painter.setPen(boxPen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(inner);
        painter.setPen(initialPen);
        drawAligned(painter, inner, Qt::AlignCenter, label.text);
    }
    painter.setBrush(previousBrush);
}
