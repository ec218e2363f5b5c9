#include "Batch.h"
#include "GraphLayout.h"
#include "GraphModel.h"
#include "GraphWidget.h"
#include "MultiBatchModel.h"
#include "NoteColumn.h"
#include "TestEnvironment.h"
#include "ValueColumn.h"

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

std::unique_ptr<GraphWidget> displayOf(GraphModel &model)
{
    return std::unique_ptr<GraphWidget>(qobject_cast<GraphWidget *>(model.createDisplay()));
}

bool isReddish(QRgb pixel)
{
    return qRed(pixel) > 150 && qGreen(pixel) < 120 && qBlue(pixel) < 120;
}

// Whether a one-pixel line in the text colour runs through column x at row
// y: antialiased, it may share its ink with the next column.
bool hasDarkLineAt(const QImage &image, int x, int y)
{
    const int darkest = qMin(QColor(image.pixel(x - 1, y)).value(),
                             qMin(QColor(image.pixel(x, y)).value(),
                                  QColor(image.pixel(x + 1, y)).value()));
    return darkest < 160;
}

bool isBluish(QRgb pixel)
{
    return qBlue(pixel) > 150 && qRed(pixel) < 120 && qGreen(pixel) < 120;
}

// Rows of one pixel column that hold a colour.
int rowsMatching(const QImage &image, int x, bool (*matches)(QRgb))
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        rows += matches(image.pixel(x, y)) ? 1 : 0;
    return rows;
}

int pixelsMatching(const QImage &image, const QRect &area, bool (*matches)(QRgb))
{
    int pixels = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            pixels += matches(image.pixel(x, y)) ? 1 : 0;
    }
    return pixels;
}

// A live batch with a red bean temperature at 250 and a reference batch with
// a blue one at 150, both over 10 minutes, in one multi-batch model; the
// live batch has two notes a second apart.
struct TwoBatches
{
    ValueColumn liveBean{QStringLiteral("Bean")};
    NoteColumn liveNotes{QStringLiteral("Note")};
    ValueColumn referenceBean{QStringLiteral("Bean")};
    NoteColumn referenceNotes{QStringLiteral("Note")};
    Batch live;
    Batch reference;
    MultiBatchModel model;

    TwoBatches()
    {
        liveBean.setColor(Qt::red);
        referenceBean.setColor(Qt::blue);
        for (qint64 t = 0; t <= 600000; t += 1000) {
            liveBean.input(Measurement(t, 250.0));
            referenceBean.input(Measurement(t, 150.0));
        }
        live.addColumn(&liveBean);
        live.addColumn(&liveNotes);
        reference.addColumn(&referenceBean);
        reference.addColumn(&referenceNotes);
        model.addBatch(&live);
        model.addBatch(&reference);
    }
};

} // namespace

class GraphTest : public QObject
{
    Q_OBJECT

    static constexpr int Width = 700;
    static constexpr int Height = 320;

    // A temperature graph over 600 s and 0 to 500, on the model given.
    static void configure(GraphModel &graph, MultiBatchModel *model)
    {
        graph.setDuration(600);
        graph.setDurationTickInterval(60);
        graph.setUnitIndex(graph.addUnitRange(0, 500, 100));
        graph.setModel(model);
    }

    static QImage paint(GraphWidget &widget)
    {
        widget.resize(Width, Height);
        return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    static GraphLayout layoutOf(const GraphWidget &widget)
    {
        return GraphLayout(widget.scale(), widget.fontMetrics(), widget.size());
    }

private Q_SLOTS:
    void modelSettersSignalOnlyOnChange()
    {
        GraphModel graph;
        QSignalSpy durations(&graph, &GraphModel::durationChanged);
        QSignalSpy intervals(&graph, &GraphModel::durationIntervalChanged);
        QSignalSpy recordings(&graph, &GraphModel::recordingChanged);
        QSignalSpy times(&graph, &GraphModel::recordingTimeChanged);
        QSignalSpy radii(&graph, &GraphModel::noteRadiusChanged);
        QSignalSpy notes(&graph, &GraphModel::showNotesChanged);
        QSignalSpy types(&graph, &GraphModel::seriesTypeChanged);
        QSignalSpy translations(&graph, &GraphModel::liveTranslationChanged);
        QSignalSpy models(&graph, &GraphModel::modelChanged);
        QSignalSpy pens(&graph, &GraphModel::penWidthChanged);
        for (int i = 0; i < 2; ++i) {
            graph.setDuration(900);
            graph.setDurationTickInterval(90);
            graph.setRecording(true);
            graph.setRecordingTime(5000);
            graph.setNoteRadius(4);
            graph.setShowNotes(false);
            graph.setSeriesType(SeriesType::RelativeTemperature);
            graph.setLiveTranslation(-1500);
            graph.setModel(nullptr);
            graph.setPenWidth(1.0);
        }
        for (QSignalSpy *once : {&durations, &intervals, &recordings, &times, &radii, &notes,
                                 &types, &translations})
            QCOMPARE(once->count(), 1);
        QCOMPARE(models.count(), 2);
        QCOMPARE(pens.count(), 2);
        QCOMPARE(translations.at(0).at(0).toLongLong(), -1500);
    }

    void unitIndexSelectsAStoredRange()
    {
        GraphModel graph;
        QCOMPARE(graph.addUnitRange(100, 500, 100), 0);
        QCOMPARE(graph.addUnitRange(50, 250, 50), 1);
        QSignalSpy minimums(&graph, &GraphModel::valueMinChanged);
        QSignalSpy maximums(&graph, &GraphModel::valueMaxChanged);
        QSignalSpy intervals(&graph, &GraphModel::valueIntervalChanged);

        graph.setUnitIndex(2);
        graph.setUnitIndex(-1);
        QCOMPARE(minimums.count(), 0);
        graph.setUnitIndex(1);
        graph.setUnitIndex(1);
        QCOMPARE(minimums.count(), 1);
        QCOMPARE(minimums.at(0).at(0).toInt(), 50);
        QCOMPARE(maximums.at(0).at(0).toInt(), 250);
        QCOMPARE(intervals.at(0).at(0).toInt(), 50);
        graph.setUnitIndex(0);
        QCOMPARE(minimums.count(), 2);
        QCOMPARE(minimums.at(1).at(0).toInt(), 100);
    }

    void aNewDisplayStartsFromTheModel()
    {
        MultiBatchModel batches;
        GraphModel graph;
        graph.setDuration(900);
        graph.setDurationTickInterval(90);
        graph.addUnitRange(100, 500, 100);
        graph.setUnitIndex(graph.addUnitRange(40, 260, 20));
        graph.setModel(&batches);
        graph.setPenWidth(2.0);
        graph.setRecording(true);
        graph.setRecordingTime(12000);
        graph.setNoteRadius(5);
        graph.setShowNotes(false);
        graph.setSeriesType(SeriesType::Control);
        graph.setLiveTranslation(3000);

        const std::unique_ptr<GraphWidget> widget = displayOf(graph);
        QVERIFY(widget);
        QCOMPARE(widget->scale().duration, 900);
        QCOMPARE(widget->scale().durationInterval, 90);
        QCOMPARE(widget->scale().valueMin, 40);
        QCOMPARE(widget->scale().valueMax, 260);
        QCOMPARE(widget->scale().valueInterval, 20);
        QCOMPARE(widget->model(), &batches);
        QCOMPARE(widget->penWidth(), 2.0);
        QVERIFY(widget->isRecording());
        QCOMPARE(widget->recordingTime(), qint64(12000));
        QCOMPARE(widget->noteRadius(), 5);
        QVERIFY(!widget->showsNotes());
        QCOMPARE(widget->seriesType(), SeriesType::Control);
        QCOMPARE(widget->liveTranslation(), qint64(3000));
        QCOMPARE(widget->minimumSize(), QSize(300, 100));
    }

    void widgetsWithoutASelectedRangeKeepTheirDefaults()
    {
        GraphModel graph;
        graph.addUnitRange(100, 500, 100);
        const std::unique_ptr<GraphWidget> widget = displayOf(graph);
        QCOMPARE(widget->scale().valueMin, 0);
        QCOMPARE(widget->scale().valueMax, 500);
        QCOMPARE(widget->scale().valueInterval, 100);
    }

    void everyDisplayFollowsItsModel()
    {
        GraphModel graph;
        const std::unique_ptr<GraphWidget> first = displayOf(graph);
        const std::unique_ptr<GraphWidget> second = displayOf(graph);
        delete graph.createDisplay();
        graph.setDuration(1800);
        graph.addUnitRange(0, 30, 10);
        graph.setUnitIndex(0);
        // The session feeds the recording time into the signal directly.
        Q_EMIT graph.recordingTimeChanged(42000);
        for (GraphWidget *widget : {first.get(), second.get()}) {
            QCOMPARE(widget->scale().duration, 1800);
            QCOMPARE(widget->scale().valueMax, 30);
            QCOMPARE(widget->recordingTime(), qint64(42000));
        }
    }

    void paintsTheLiveBatchOverTheReference()
    {
        TwoBatches batches;
        GraphModel graph;
        configure(graph, &batches.model);
        const std::unique_ptr<GraphWidget> widget = displayOf(graph);
        const QImage image = paint(*widget);
        const GraphLayout layout = layoutOf(*widget);

        const int x = int(layout.pointAt(300000, 0).x());
        const int liveY = qRound(layout.pointAt(300000, 250.0).y());
        const int referenceY = qRound(layout.pointAt(300000, 150.0).y());
        QVERIFY(isReddish(image.pixel(x, liveY)) || isReddish(image.pixel(x, liveY - 1)));
        QVERIFY(isBluish(image.pixel(x, referenceY))
                || isBluish(image.pixel(x, referenceY - 1)));
        // Nothing of either series lies outside the plot.
        QCOMPARE(rowsMatching(image, layout.left() - 2, isReddish), 0);
        // The axes are drawn in the palette's text colour.
        QVERIFY(hasDarkLineAt(image, layout.left(), (layout.top() + layout.bottom()) / 2));
    }

    void aSeriesOfAnotherTypeIsNotDrawn()
    {
        TwoBatches batches;
        GraphModel graph;
        configure(graph, &batches.model);
        graph.setSeriesType(SeriesType::Control);
        const std::unique_ptr<GraphWidget> widget = displayOf(graph);
        const QImage image = paint(*widget);
        QCOMPARE(pixelsMatching(image, image.rect(), isReddish), 0);
        QCOMPARE(pixelsMatching(image, image.rect(), isBluish), 0);
    }

    void degenerateSettingsPaintNothing()
    {
        TwoBatches batches;
        GraphModel graph;
        graph.setDuration(0);
        graph.setDurationTickInterval(0);
        graph.setModel(&batches.model);
        const std::unique_ptr<GraphWidget> widget = displayOf(graph);
        const QImage image = paint(*widget);
        const QRgb background = image.pixel(0, 0);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(image.pixel(x, y), background);
        }
    }

    void recordingMarkerFollowsTimeAndTranslation()
    {
        GraphModel graph;
        configure(graph, nullptr);
        graph.setRecording(true);
        graph.setRecordingTime(120000);
        graph.setLiveTranslation(60000);
        const std::unique_ptr<GraphWidget> widget = displayOf(graph);
        const QImage image = paint(*widget);
        const GraphLayout layout = layoutOf(*widget);
        const int x = layout.markerX(180000);
        const int middle = (layout.top() + layout.bottom()) / 2;
        QVERIFY(hasDarkLineAt(image, x, middle));
        QVERIFY(!hasDarkLineAt(image, x - 3, middle));
        QVERIFY(!hasDarkLineAt(image, x + 3, middle));
    }

    void notesAreMarkedOnTheTemperatureGraphOnly_data()
    {
        QTest::addColumn<bool>("showNotes");
        QTest::addColumn<bool>("noteColumnFirst");
        QTest::addColumn<bool>("marked");

        QTest::newRow("temperature graph") << true << false << true;
        QTest::newRow("notes switched off") << false << false << false;
        QTest::newRow("note column before the series") << true << true << false;
    }

    void notesAreMarkedOnTheTemperatureGraphOnly()
    {
        QFETCH(bool, showNotes);
        QFETCH(bool, noteColumnFirst);
        QFETCH(bool, marked);

        ValueColumn bean(QStringLiteral("Bean"));
        NoteColumn notes(QStringLiteral("Note"));
        bean.setColor(Qt::red);
        for (qint64 t = 0; t <= 600000; t += 1000)
            bean.input(Measurement(t, 300.0));
        notes.input(Note(200000, QStringLiteral("First crack")));
        notes.input(Note(201000, QStringLiteral("Second note")));
        Batch live;
        if (noteColumnFirst)
            live.addColumn(&notes);
        live.addColumn(&bean);
        if (!noteColumnFirst)
            live.addColumn(&notes);
        MultiBatchModel model;
        model.addBatch(&live);

        GraphModel graph;
        configure(graph, &model);
        graph.setShowNotes(showNotes);
        const std::unique_ptr<GraphWidget> widget = displayOf(graph);
        const QImage image = paint(*widget);
        const GraphLayout layout = layoutOf(*widget);

        // The label boxes stand on the bottom of the plot, two of them
        // stacked; the series itself runs far above them.
        const QRect boxes(layout.left(), layout.bottom() - 60, layout.plotWidth(), 60);
        QCOMPARE(pixelsMatching(image, boxes, isReddish) > 0, marked);
        const QPointF dot = layout.pointAt(200000, 300.0);
        QCOMPARE(isReddish(image.pixel(int(dot.x()) + 1, int(dot.y()) + 2)), marked);
    }

    void aPenWidthBelowTwoDrawsOnePixelLines()
    {
        TwoBatches batches;
        GraphModel graph;
        configure(graph, &batches.model);
        int thickness[3] = {};
        const double widths[3] = {1.0, 1.9, 4.0};
        for (int i = 0; i < 3; ++i) {
            graph.setPenWidth(widths[i]);
            const std::unique_ptr<GraphWidget> widget = displayOf(graph);
            const QImage image = paint(*widget);
            thickness[i] = rowsMatching(image, image.width() / 2, isReddish);
        }
        QVERIFY(thickness[0] > 0);
        QCOMPARE(thickness[1], thickness[0]);
        QVERIFY(thickness[2] > thickness[1]);
    }

    void readingsRepaintCoalesced()
    {
        TwoBatches batches;
        GraphModel graph;
        configure(graph, &batches.model);
        const std::unique_ptr<GraphWidget> widget = displayOf(graph);
        widget->resize(Width, Height);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        QCoreApplication::processEvents();

        PaintCounter paints(widget.get());
        for (qint64 t = 601000; t < 701000; t += 1000)
            batches.liveBean.input(Measurement(t, 260.0));
        QCOMPARE(paints.count, 0); // nothing painted synchronously
        QTRY_VERIFY(paints.count >= 1);
        QCoreApplication::processEvents();
        QVERIFY(paints.count <= 2);
    }
};

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    GraphTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_graph.moc"
