#pragma once

#include "BatchDrawing.h"
#include "GraphLayout.h"
#include "NoteBoxStack.h"
#include "GraphScale.h"
#include "MultiBatchModel.h"
#include "SeriesType.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QRegion>
#include <QPointer>
#include <QSize>
#include <QStaticText>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

class Batch;
class BatchColumn;
class QPainter;
class QPen;

// Draws one kind of series of every batch of a multi-batch model on a
// common time axis, with the notes as dots on the curve and label boxes
// along the bottom, and a line at the current recording time. It keeps its
// own copy of every setting and repaints, coalesced, whenever one or the
// model's data change. A repaint draws only what changed: the axes and the
// reference batches come from a kept image, and a new reading repaints the
// stretch of the live curve it adds and the recording marker's strip.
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

    // The whole graph painted afresh, without any kept image or sample: what
    // every paint of the widget shows. The painter's device is the widget's
    // size; its font is the widget's.
    void paintWhole(QPainter &painter);

    // Room to read a roast's curves: a window opens at least this large
    // per graph, however wide its table.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private Q_SLOTS:
    void batchesChanged();

private:
    // The layout for the current settings, size and font; measuring the
    // labels again on every reading would cost more than the series.
    const GraphLayout &currentLayout();
    // Whether the kept layout was made for the current settings, size and font.
    bool layoutIsCurrent() const;
    void paintAxes(QPainter &painter) const;
    BatchDrawing::Style drawingStyle() const;
    BatchDrawing::NoteText noteText(const QString &text) const;
    // Where the recording marker draws at a time since the batch start.
    QRect markerStrip(qint64 time) const;
    std::optional<QRect> currentMarkerStrip() const;
    // Sets the recording time or the live translation.
    void moveMarker(qint64 &setting, qint64 value);
    void watchBatches();

    // Axes and every batch but the live one (the reference), drawn when
    // what they show changes and reused by every paint until then.
    struct Backdrop
    {
        struct Key
        {
            GraphScale scale;
            QSize size;
            qreal devicePixelRatio = 1.0;
            QFont font;
            qint64 paletteKey = 0;
            SeriesType seriesType = SeriesType::Temperature;
            double penWidth = 0.0;
            int noteRadius = 0;
            bool showNotes = false;
            const MultiBatchModel *model = nullptr;
            // Each reference batch with the revision it was drawn at and
            // its columns' colours and types.
            struct Reference
            {
                const Batch *batch = nullptr;
                quint64 revision = 0;
                QList<quint64> looks;
                bool operator==(const Reference &other) const
                {
                    return batch == other.batch && revision == other.revision
                        && looks == other.looks;
                }
            };
            QList<Reference> references;
            const Batch *live = nullptr;

            bool operator==(const Key &other) const;
            bool operator!=(const Key &other) const { return !(*this == other); }
        };
        Key key;
        QImage axes;      // background and axes only
        QImage withBatches; // and the references on them
        QList<BatchDrawing> references;
        // The note boxes of the references, on which the live batch's stack.
        NoteBoxStack noteBoxes;
    };
    Backdrop::Key backdropKey() const;
    // The backdrop for the current state, drawn anew when it is stale;
    // null when the graph paints nothing.
    const Backdrop *currentBackdrop();
    // The live batch's drawing brought up to date; returns the area that
    // changed since it was last painted, or the whole widget.
    QRegion refreshLive(const Backdrop &backdrop);
    void paintBackground(QPainter &painter, const QRect &area) const;
    // An image of the widget's size for its device pixel ratio and text
    // resolution, and a painter on it set up as the widget's own would be.
    QImage blankImage() const;
    void setUpPainter(QPainter &painter) const;
    quint64 revisionOf(const Batch *batch) const;

    GraphScale m_scale;
    SeriesType m_seriesType = SeriesType::Temperature;
    QPointer<MultiBatchModel> m_model; // not owned
    double m_penWidth = 0.0;
    bool m_recording = false;
    qint64 m_recordingTime = 0;
    int m_noteRadius = 3;
    bool m_showNotes = true;
    qint64 m_liveTranslation = 0;
    mutable QHash<QString, BatchDrawing::NoteText> m_noteTexts;
    struct LaidOut
    {
        GraphScale scale;
        QSize size;
        QFont font;
        GraphLayout layout;
        QList<QStaticText> timeLabels;
        QList<QStaticText> valueLabels;
    };
    std::optional<LaidOut> m_laidOut;
    std::optional<Backdrop> m_backdrop;

    // Every change of a batch raises its revision; revisions are never reused.
    QHash<const Batch *, quint64> m_revisions;
    quint64 m_lastRevision = 0;

    struct Live
    {
        const Batch *batch = nullptr;
        quint64 backdropGeneration = 0;
        qint64 translation = 0;
        qint64 maxTime = 0;
        // Each column with its colour and type as drawn.
        QList<quint64> looks;
        QList<const BatchColumn *> columns;
        BatchDrawing drawing;
    };
    std::optional<Live> m_live;
    quint64 m_backdropGeneration = 0;
    // The backdrop with the live batch on it, without the recording marker:
    // brought up to date where the live batch changes.
    QImage m_composed;
    quint64 m_composedGeneration = 0;
    void compose(const Backdrop &backdrop, const QRect &area);
};
