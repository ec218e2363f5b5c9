#pragma once

#include "GraphScale.h"
#include "MultiBatchModel.h"
#include "SeriesType.h"

#include <QHash>
#include <QPointer>
#include <QSize>
#include <QStaticText>
#include <QString>
#include <QWidget>

class Batch;
class GraphLayout;
class NoteBoxStack;
class QPainter;
class QPen;

// Draws one kind of series of every batch of a multi-batch model on a
// common time axis, with the notes as dots on the curve and label boxes
// along the bottom, and a line at the current recording time. It keeps its
// own copy of every setting and repaints, coalesced, whenever one or the
// model's data change.
class GraphWidget : public QWidget
{
    Q_OBJECT

public:
    explicit GraphWidget(QWidget *parent = nullptr);

    GraphScale scale() const { return m_scale; }
    SeriesType seriesType() const { return m_seriesType; }
    MultiBatchModel *model() const { return m_model; }
    double penWidth() const { return m_penWidth; }
    bool isRecording() const { return m_recording; }
    qint64 recordingTime() const { return m_recordingTime; }
    int noteRadius() const { return m_noteRadius; }
    bool showsNotes() const { return m_showNotes; }
    qint64 liveTranslation() const { return m_liveTranslation; }

public Q_SLOTS:
    void setDuration(int s);
    void setDurationInterval(int s);
    void setValueMin(int value);
    void setValueMax(int value);
    void setValueInterval(int value);
    void setSeriesType(SeriesType type);
    void setModel(MultiBatchModel *model);
    void setPenWidth(double width);
    void setRecording(bool r);
    void setRecordingTime(qlonglong t);
    void setNoteRadius(int r);
    void setShowNotes(bool show);
    void setLiveTranslation(qlonglong t);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void paintAxes(QPainter &painter, const GraphLayout &layout) const;
    void paintBatch(QPainter &painter, const GraphLayout &layout, const Batch &batch,
                    NoteBoxStack &noteBoxes, const QPen &initialPen) const;
    void paintNotes(QPainter &painter, const GraphLayout &layout, const Batch &batch,
                    int noteColumn, int firstTypedColumn, NoteBoxStack &noteBoxes,
                    const QPen &initialPen) const;
    // A note's text laid out in the widget font with its size. Laying out
    // text is the dearest part of a repaint, and note texts rarely change.
    struct NoteText
    {
        QSize size;
        QStaticText text;
    };
    const NoteText &noteText(const QFontMetrics &metrics, const QString &text) const;

    GraphScale m_scale;
    SeriesType m_seriesType = SeriesType::Temperature;
    QPointer<MultiBatchModel> m_model; // not owned
    double m_penWidth = 0.0;
    bool m_recording = false;
    qint64 m_recordingTime = 0;
    int m_noteRadius = 3;
    bool m_showNotes = true;
    qint64 m_liveTranslation = 0;
    mutable QHash<QString, NoteText> m_noteTexts;
};
