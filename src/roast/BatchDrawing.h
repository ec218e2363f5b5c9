#pragma once

#include "GraphLayout.h"
#include "Note.h"
#include "SeriesType.h"

#include <QBrush>
#include <QList>
#include <QPen>
#include <QPointF>
#include <QPolygonF>
#include <QRect>
#include <QSize>
#include <QStaticText>
#include <QString>

#include <functional>
#include <optional>

class Batch;
class NoteBoxStack;
class QPainter;

// What a graph draws of one batch, in the order it is drawn: each column's
// series and note marks, sampled and placed once, so that it can be drawn
// again (into a kept image, or clipped to a strip) without sampling the batch
// or placing its note boxes again.
class BatchDrawing
{
public:
    // How the graph draws: its series type and pens, and its notes.
    struct Style
    {
        SeriesType seriesType = SeriesType::Temperature;
        double penWidth = 0.0;
        int noteRadius = 3;
        bool showNotes = true;
        QPen initialPen;
    };
    // A note's text laid out in the graph's font, with its size.
    struct NoteText
    {
        QSize size;
        QStaticText text;
    };
    using NoteTextSource = std::function<NoteText(const QString &text)>;

    struct NoteMark
    {
        // Where the note stands on the series; without a reading anywhere in
        // the series only the box is drawn, below the dot's x.
        QPointF dot;
        bool hasDot = true;
        // The box's inner outline, empty when the box lies above the plot.
        QRect inner;
        NoteText text;
    };
    struct Column
    {
        QPen pen;
        bool isSeries = false;
        QPolygonF series;
        // Where the series' line breaks across gaps in the readings.
        GraphLayout::Breaks breaks;
        // Note marks, in the note colour of the batch.
        QColor noteColor;
        QList<NoteMark> notes;
        // The series samples up to this batch time are final: later readings
        // only add samples after it. For reading columns only.
        qint64 settledUntil = 0;
        bool extendable = false;
        // Some point of the series lies beyond the plot's margin: its
        // strokes are clipped before they are drawn.
        bool reachesFar = false;
    };

    BatchDrawing() = default;
    // Samples `batch` and places its notes' boxes on `noteBoxes`.
    BatchDrawing(const GraphLayout &layout, const Batch &batch, const Style &style,
                 NoteBoxStack &noteBoxes, const NoteTextSource &noteText);

    // Draws it all, or, given an area, what may touch it: the painter is
    // expected to be clipped to that area.
    void draw(QPainter &painter, const QRectF &area = QRectF()) const;
    // Draws a prepared text aligned within `area` as drawText() would.
    static void drawAligned(QPainter &painter, const QRect &area, int flags,
                            const QStaticText &text);

    const QList<Column> &columns() const { return m_columns; }
    // Samples taken since the drawing was made appended to the series of a
    // batch that only grew; returns the area they changed, or nothing when
    // the batch has to be drawn anew (a series that is not a reading column).
    std::optional<QRectF> extend(const GraphLayout &layout, const Batch &batch);
    // Whether the note marks would come out as they are: the same notes, and
    // every dot on a part of its curve that is final.
    bool notesSettled(const Batch &batch) const;

private:
    void drawSeries(QPainter &painter, const Column &column, const QRectF &area) const;
    // The points [first, last) of a series, one polyline for each stretch
    // between its breaks.
    void drawStrokes(QPainter &painter, const Column &column, qsizetype first, qsizetype last) const;
    // One stretch, clipped to the plot's margin when it reaches beyond it.
    void drawStroke(QPainter &painter, const Column &column, qsizetype first, qsizetype last) const;
    bool reachesFar(const QPolygonF &points) const;
    void placeNotes(const GraphLayout &layout, const Batch &batch, int noteColumn,
                    int firstTypedColumn, NoteBoxStack &noteBoxes,
                    const NoteTextSource &noteText, Column &column);

    Style m_style;
    // The plot with room for the pen all round: what lies beyond is never
    // seen, and a point some 1e22 px away makes the rasterizer drop the
    // whole line at fractional device pixel ratios.
    QRectF m_reach;
    QList<Column> m_columns;
    QList<qint64> m_noteTimes;
    // The notes of every column as placed: a note replaced at its time by
    // another keeps the times but not the text.
    QList<QList<Note>> m_notes;
    int m_firstTypedColumn = -1;
    qint64 m_notesSettledUntil = 0;
};
