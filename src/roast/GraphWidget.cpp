#include "GraphWidget.h"

#include "Batch.h"
#include "GraphLayout.h"
#include "MultiBatchModel.h"
#include "NoteBoxStack.h"

#include <QEvent>
#include <QPainter>

namespace {

template <typename T>
bool assign(T &member, const T &value)
{
    if (member == value)
        return false;
    member = value;
    return true;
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
    if (assign(m_recordingTime, qint64(t)))
        update();
}

void GraphWidget::setNoteRadius(int r)
{
    if (assign(m_noteRadius, r))
        update();
}

void GraphWidget::setShowNotes(bool show)
{
    if (assign(m_showNotes, show))
        update();
}

void GraphWidget::setLiveTranslation(qlonglong t)
{
    if (assign(m_liveTranslation, qint64(t)))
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
    const GraphLayout layout(m_scale, painter.fontMetrics(), size());
    if (!layout.isPaintable())
        return;
    const QPen initialPen = painter.pen();

    paintAxes(painter, layout);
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
    NoteText laidOut{metrics.boundingRect(QRect(), Qt::AlignCenter, text).size(),
                     QStaticText(text)};
    laidOut.text.setTextFormat(Qt::PlainText);
    laidOut.text.prepare(QTransform(), font());
    return *m_noteTexts.insert(text, laidOut);
}

void GraphWidget::paintAxes(QPainter &painter, const GraphLayout &layout) const
{
    painter.drawLine(layout.left(), layout.top(), layout.left(), layout.bottom());
    painter.drawLine(layout.left(), layout.bottom(), layout.right(), layout.bottom());
    for (const GraphLayout::Tick &tick : layout.timeTicks()) {
        painter.drawLine(tick.position, layout.bottom(), tick.position, layout.bottom() + 3);
        painter.drawText(tick.labelRect, Qt::AlignHCenter | Qt::AlignTop, tick.label);
    }
    for (const GraphLayout::Tick &tick : layout.valueTicks()) {
        painter.drawLine(layout.valueLabelWidth() + 1, tick.position, layout.left(),
                         tick.position);
        painter.drawText(tick.labelRect, Qt::AlignRight | Qt::AlignVCenter, tick.label);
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
        const QSizeF textSize = label.text.size();
        painter.drawStaticText(QPointF(inner.left() + (inner.width() - textSize.width()) / 2,
                                       inner.top() + (inner.height() - textSize.height()) / 2),
                               label.text);
    }
    painter.setBrush(previousBrush);
}
