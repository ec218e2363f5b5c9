/*
 * Samples a batch once, in the constructor, into points, pens and placed note boxes, and paints
 * from these as often as asked. draw() reads stored members alone, so it needs neither the batch
 * nor the layout. Each series passes through narrowing to the wanted stretch, splitting at its
 * breaks and, if it has far points, clipping before it reaches the painter. When readings arrive,
 * extend() appends their samples, while notesSettled() tells whether the stored note marks still
 * hold.
 */
#include "BatchDrawing.h"

#include "Batch.h"
#include "GraphLayout.h"
#include "NoteBoxStack.h"
#include "ValueColumn.h"

#include <QPainter>

#include <algorithm>
#include <limits>

namespace {

// The batch time of a reading column's last reading: samples up to it no
// longer change as readings are appended.
qint64 lastReadingTime(const Batch &batch, int column)
{
    const auto *readings = qobject_cast<const ValueColumn *>(batch.column(column));
    // The smallest time means nothing is settled yet: the first reading to arrive then differs
    // from it, and extend() picks that reading up.
    if (!readings || readings->samples().isEmpty())
        return std::numeric_limits<qint64>::min();
    return readings->samples().constLast().time + batch.translation();
}

// The value a note at batch time `time` stands on: never 0 for a value the
// series lacks there.
std::optional<double> noteValue(const Batch &batch, int column, qint64 time)
{
    // A reading column is asked in its own time, so the translation comes off; Batch::valueAt()
    // takes batch time as it is.
    if (const auto *readings = qobject_cast<const ValueColumn *>(batch.column(column)))
        return readings->standingValueAt(time - batch.translation());
    const QVariant value = batch.valueAt(time, column);
    return value.isValid() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

// Beyond any plot, and small enough that differences of two stay finite.
constexpr double FarCoordinate = 1e30;

QPointF nearerThanFar(const QPointF &point)
{
    // An infinite coordinate becomes 1e30 here. Left infinite, it would make the differences in
    // clipSegment() infinite or not a number.
    return {qBound(-FarCoordinate, point.x(), FarCoordinate), qBound(-FarCoordinate, point.y(), FarCoordinate)};
}

// The part [t0, t1] of the segment from a to b that lies within the area
// (Liang and Barsky); false when none does.
bool clipSegment(const QRectF &area, const QPointF &a, const QPointF &b, double *t0, double *t1)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    // One entry for each edge: left, right, top, bottom. A point a + t * (b - a) is inside an edge
    // while t * p <= q. With x from 0 to 100 and a segment from x = -50 to 150, the left edge
    // gives -50 / -200 = 0.25 for t0 and the right edge 150 / 200 = 0.75 for t1.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - area.left(), area.right() - a.x(), a.y() - area.top(), area.bottom() - a.y()};
    *t0 = 0.0;
    *t1 = 1.0;
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge: it is wholly outside or the edge sets no limit,
        // and dividing by zero is avoided.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            *t0 = std::max(*t0, t);
        else
            *t1 = std::min(*t1, t);
        // Equal values pass, so a segment that only touches a corner still counts as inside.
        if (*t0 > *t1)
            return false;
    }
    return true;
}

QList<QList<Note>> notesOf(const Batch &batch)
{
    QList<QList<Note>> notes;
    notes.reserve(batch.columns());
    for (int c = 0; c < batch.columns(); ++c)
        notes.append(batch.column(c)->notes());
    return notes;
}

} // namespace

void BatchDrawing::drawAligned(QPainter &painter, const QRect &area, int flags, const QStaticText &text)
{
    const QSizeF size = text.size();
    // Without a matching flag the text starts at the left and top. A text of 50 centred in a width
    // of 40 starts 5 to the left of the area and overhangs evenly.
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

BatchDrawing::BatchDrawing(const GraphLayout &layout, const Batch &batch, const Style &style,
                           NoteBoxStack &noteBoxes, const NoteTextSource &noteText)
    : m_style(style), m_noteTimes(batch.noteTimes()), m_notes(notesOf(batch))
{
    // A pen of width 0 gives a margin of 6, one of width 3 gives 10, so the ends that clipping
    // cuts lie outside the plot.
    const qreal margin = 2 * qMax(1.0, style.penWidth) + 4;
    m_reach = QRectF(layout.plotRect()).adjusted(-margin, -margin, margin, margin);
    // A pen width below 1 gives Qt's cosmetic one-pixel pen.
    QPen seriesPen = style.initialPen;
    seriesPen.setWidth(int(style.penWidth));
    for (int c = 0; c < batch.columns(); ++c) {
        Column column;
        seriesPen.setColor(batch.columnColor(c));
        column.pen = seriesPen;
        const SeriesType type = batch.columnType(c);
        if (type == style.seriesType) {
            // The first column of the drawn type carries the dots of all notes, so its last
            // reading decides how far they are final.
            if (m_firstTypedColumn < 0) {
                m_firstTypedColumn = c;
                m_notesSettledUntil = lastReadingTime(batch, c);
            }
            column.isSeries = true;
            column.series = layout.batchSeries(batch, c, &column.breaks);
            column.reachesFar = reachesFar(column.series);
            column.extendable = qobject_cast<const ValueColumn *>(batch.column(c)) != nullptr;
            column.settledUntil = lastReadingTime(batch, c);
        }
        // Columns are taken in order, so an annotation column gets marks only when a column of the
        // drawn type precedes it.
        if (type == SeriesType::Annotation && m_firstTypedColumn >= 0 && style.showNotes)
            placeNotes(layout, batch, c, m_firstTypedColumn, noteBoxes, noteText, column);
        m_columns.append(std::move(column));
    }
}

void BatchDrawing::placeNotes(const GraphLayout &layout, const Batch &batch, int noteColumn,
                              int firstTypedColumn, NoteBoxStack &noteBoxes,
                              const NoteTextSource &noteText, Column &column)
{
    column.noteColor = batch.columnColor(firstTypedColumn);
    const QRect plot = layout.plotRect();
    column.notes.reserve(m_noteTimes.size());
    // These are the note times of the whole batch, so each annotation column gets one mark for
    // every time, with the text it gives there itself.
    for (const qint64 time : std::as_const(m_noteTimes)) {
        NoteMark mark;
        const std::optional<double> value = noteValue(batch, firstTypedColumn, time);
        // Without a value, 0 merely lets the layout work out an x for the box; hasDot then keeps
        // the dot from being drawn.
        mark.dot = layout.pointAt(time, value.value_or(0.0));
        mark.hasDot = value.has_value();
        mark.text = noteText(batch.valueAt(time, noteColumn).toString());
        const QRect box = noteBoxes.place(layout.noteBox(mark.dot.x(), mark.text.size));
        // Boxes stacked above the plot are clipped away whole.
        if (box.intersects(plot))
            mark.inner = box.adjusted(2, 2, -2, -2);
        column.notes.append(std::move(mark));
    }
}

void BatchDrawing::draw(QPainter &painter, const QRectF &area) const
{
    // Beyond the dot's pen and the box's outline nothing is drawn.
    const qreal dotReach = m_style.noteRadius + qMax(1.0, m_style.initialPen.widthF()) + 2;
    // A null area stands for no restriction, so everything touches it.
    const auto touches = [&area](const QRectF &bounds) {
        return area.isNull() || area.intersects(bounds);
    };
    for (const Column &column : m_columns) {
        painter.setPen(column.pen);
        if (column.isSeries)
            drawSeries(painter, column, area);
        if (column.notes.isEmpty())
            continue;
        QPen dotPen = m_style.initialPen;
        dotPen.setColor(column.noteColor);
        const QPen boxPen(column.noteColor, 1, Qt::SolidLine);
        const QBrush previousBrush = painter.brush();
        for (const NoteMark &mark : column.notes) {
            if (mark.hasDot
                && touches(QRectF(mark.dot.x() - dotReach, mark.dot.y() - dotReach, 2 * dotReach,
                               2 * dotReach))) {
                painter.setPen(dotPen);
                painter.setBrush(QBrush(column.noteColor));
                painter.drawEllipse(mark.dot, m_style.noteRadius, m_style.noteRadius);
            }
            // The outline was stored 2 inside the placed box, so it is widened again to test the
            // whole box.
            if (mark.inner.isNull() || !touches(QRectF(mark.inner.adjusted(-2, -2, 2, 2))))
                continue;
            painter.setPen(boxPen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(mark.inner);
            painter.setPen(m_style.initialPen);
            drawAligned(painter, mark.inner, Qt::AlignCenter, mark.text.text);
        }
        painter.setBrush(previousBrush);
    }
}

// Samples lie in time order, so left to right: of a series only the stretch
// that reaches the area is drawn, from a point well left of it to one well
// right of it, so that its ends and caps fall outside and every pixel in the
// area comes out as the whole line draws it.
void BatchDrawing::drawSeries(QPainter &painter, const Column &column, const QRectF &area) const
{
    const QPolygonF &points = column.series;
    if (area.isNull() || points.size() < 8) {
        drawStrokes(painter, column, 0, points.size());
        return;
    }
    const qreal reach = qMax<qreal>(1, column.pen.widthF()) + 4;
    const auto byX = [](const QPointF &point, qreal x) { return point.x() < x; };
    // The binary search relies on x never decreasing. For an area from 200 to 300 and a pen of
    // width 2, reach is 6: it finds the first point at or beyond 194, then the first at or beyond
    // 306 as the exclusive end.
    auto first = std::lower_bound(points.cbegin(), points.cend(), area.left() - reach, byX);
    auto last = std::lower_bound(first, points.cend(), area.right() + reach, byX);
    // Two more points on either side.
    first -= qMin<qsizetype>(2, first - points.cbegin());
    last += qMin<qsizetype>(2, points.cend() - last);
    drawStrokes(painter, column, first - points.cbegin(), last - points.cbegin());
}

void BatchDrawing::drawStrokes(QPainter &painter, const Column &column, qsizetype first,
                               qsizetype last) const
{
    const QList<qsizetype> &breaks = column.breaks.before;
    // A break at `first` itself needs no split, as a stroke starts there anyway. With breaks 4 and
    // 9 and the range 4 to 12, the strokes are [4, 9) and [9, 12).
    auto nextBreak = std::upper_bound(breaks.cbegin(), breaks.cend(), first);
    for (qsizetype start = first; start < last;) {
        const qsizetype end = nextBreak == breaks.cend() ? last : std::min(*nextBreak++, last);
        // A lone point between two breaks makes no line and is passed over.
        if (end - start >= 2)
            drawStroke(painter, column, start, end);
        start = end;
    }
}

void BatchDrawing::drawStroke(QPainter &painter, const Column &column, qsizetype first, qsizetype last) const
{
    const QPolygonF &points = column.series;
    if (!column.reachesFar) {
        painter.drawPolyline(points.constData() + first, int(last - first));
        return;
    }
    // Inside the margin the line is the same; it is cut where it leaves
    // and taken up where it comes back.
    QPolygonF piece;
    const auto flush = [&painter, &piece] {
        if (piece.size() >= 2)
            painter.drawPolyline(piece);
        piece.clear();
    };
    bool joined = false; // the piece ends at the previous point itself
    for (qsizetype i = first + 1; i < last; ++i) {
        const QPointF a = nearerThanFar(points.at(i - 1));
        const QPointF b = nearerThanFar(points.at(i));
        double t0 = 0.0;
        double t1 = 1.0;
        if (!clipSegment(m_reach, a, b, &t0, &t1)) {
            flush();
            joined = false;
            continue;
        }
        // A new piece starts after a gap or where the segment enters the margin. With the right
        // limit at 106 and points at x = 0, 300 and 20, the first piece ends at 106 and the second
        // starts there.
        if (!joined || t0 > 0.0) {
            flush();
            piece.append(t0 > 0.0 ? a + t0 * (b - a) : a);
        }
        // Only a segment that ends inside can be continued by the next one; otherwise the piece is
        // closed at the cut.
        joined = t1 >= 1.0;
        piece.append(joined ? b : a + t1 * (b - a));
        if (!joined)
            flush();
    }
    flush();
}

bool BatchDrawing::reachesFar(const QPolygonF &points) const
{
    return std::any_of(points.cbegin(), points.cend(), [this](const QPointF &point) {
        // Written as a negation so that a coordinate that is not a number counts as far too.
        return !(point.x() >= m_reach.left() && point.x() <= m_reach.right() && point.y() >= m_reach.top()
                 && point.y() <= m_reach.bottom());
    });
}

std::optional<QRectF> BatchDrawing::extend(const GraphLayout &layout, const Batch &batch)
{
    QRectF changed;
    for (int c = 0; c < m_columns.size(); ++c) {
        Column &column = m_columns[c];
        if (!column.isSeries)
            continue;
        // Earlier columns may already have grown by now, so after an empty result this drawing is
        // no longer of one state.
        if (!column.extendable)
            return std::nullopt;
        const qint64 settled = lastReadingTime(batch, c);
        if (settled == column.settledUntil)
            continue;
        // Carrying over the time of the last point lets a gap between the old end and the first
        // added sample count as a break.
        GraphLayout::Breaks addedBreaks{{}, column.breaks.lastPointTime};
        const QPolygonF added = layout.batchSeries(
            batch, c, layout.firstSampleAfter(batch, column.settledUntil), &addedBreaks);
        column.settledUntil = settled;
        if (added.isEmpty())
            continue;
        // Added breaks count from the start of `added`: with 50 points present, a break at 3
        // becomes 53. This must come before the series grows, since its size is the offset.
        for (const qsizetype at : std::as_const(addedBreaks.before))
            column.breaks.before.append(column.series.size() + at);
        column.breaks.lastPointTime = addedBreaks.lastPointTime;
        column.reachesFar = column.reachesFar || reachesFar(added);
        // The join at the old end changes too.
        QPolygonF touched = added;
        // The old last point is included so that the rectangle covers the joining line. It spans
        // the points alone, without the pen's width.
        if (!column.series.isEmpty())
            touched.prepend(column.series.constLast());
        changed |= touched.boundingRect();
        column.series += added;
    }
    return changed;
}

bool BatchDrawing::notesSettled(const Batch &batch) const
{
    // Compared before looking at the marks, so a changed note gives false even when no marks are
    // drawn.
    if (batch.noteTimes() != m_noteTimes || notesOf(batch) != m_notes)
        return false;
    bool anyNotes = false;
    for (const Column &column : m_columns)
        anyNotes = anyNotes || !column.notes.isEmpty();
    // The last time stands for all, which relies on ascending note times. The limit dates from
    // placing and extend() leaves it alone: if the readings then ended at 60000, a dot at 60500
    // stays unsettled.
    return !anyNotes || m_noteTimes.isEmpty() || m_noteTimes.constLast() <= m_notesSettledUntil;
}
