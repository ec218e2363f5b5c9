/*
 * Paints graphs into small images and checks pixels against positions worked out by hand from the
 * widget's font. Columns of readings go into a Batch, batches into a MultiBatchModel, and that
 * into a GraphModel, whose display paint() grabs; HandGeometry then says where a time and a value
 * must lie. Series are told apart by red and blue, axes and the recording marker by darkness.
 * Other tests stay off the pixels and check the signals of the model's setters, how displays take
 * over its settings, and how often readings cause a repaint. Objects are handed over as plain
 * pointers, so whatever is pointed at is declared first and destroyed last.
 */
#include "Batch.h"
#include "BatchDocument.h"
#include "GraphModel.h"
#include "GraphWidget.h"
#include "MultiBatchModel.h"
#include "NoteColumn.h"
#include "PaintCounter.h"
#include "TestEnvironment.h"
#include "TextHelpers.h"
#include "ValueColumn.h"

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The caller owns the display that the model creates, and the smart pointer takes that over. The
// result is null when the display is no GraphWidget.
std::unique_ptr<GraphWidget> displayOf(GraphModel &model)
{
    return std::unique_ptr<GraphWidget>(qobject_cast<GraphWidget *>(model.createDisplay()));
}

// The limits let through pixels that hold more than about half red ink on white: at 60 percent,
// (255, 102, 102) counts; at 50 percent, about (255, 128, 128), it does not. The faint edge of an
// antialiased line is thus not taken for the line.
bool isReddish(QRgb pixel)
{
    return qRed(pixel) > 150 && qGreen(pixel) < 120 && qBlue(pixel) < 120;
}

// Whether a one-pixel line in the text colour runs through column x at row
// y: antialiased, it may share its ink with the next column.
bool hasDarkLineAt(const QImage &image, int x, int y)
{
    // value() is the largest of the three colour channels, so a pure red or blue line has 255 and
    // is not dark, while black and dark grey are. The column must have a neighbour on either side
    // within the image.
    const int darkest = qMin(QColor(image.pixel(x - 1, y)).value(),
                             qMin(QColor(image.pixel(x, y)).value(),
                                  QColor(image.pixel(x + 1, y)).value()));
    // Black shared evenly by two columns on white leaves about 128 in both, which still passes.
    return darkest < 160;
}

bool isBluish(QRgb pixel)
{
    // Mirrors isReddish(). An even mix of the two colours, (128, 0, 128), reaches neither limit
    // and counts as neither.
    return qBlue(pixel) > 150 && qRed(pixel) < 120 && qGreen(pixel) < 120;
}

// Rows of one pixel column that hold a colour.
int rowsMatching(const QImage &image, int x, bool (*matches)(QRgb))
{
    // Where a line runs level through the column, the count is its thickness in pixels.
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        rows += matches(image.pixel(x, y)) ? 1 : 0;
    return rows;
}

int pixelsMatching(const QImage &image, const QRect &area, bool (*matches)(QRgb))
{
    int pixels = 0;
    // QRect::bottom() and right() are the last row and column inside the area, hence the inclusive
    // ends. The area has to lie within the image.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            pixels += matches(image.pixel(x, y)) ? 1 : 0;
    }
    return pixels;
}

// The plot area of a graph worked out by hand from the widget's font, as the
// layout rules give it: the value labels' width and half the top label's
// height on the left and top, the time labels' height and half the last
// time label's width on the bottom and right.
struct HandGeometry
{
    // Widget pixels, with y growing downwards: bottom is the larger number, and a higher value
    // lies at a smaller y.
    int left = 0;
    int top = 0;
    int bottom = 0;
    int right = 0;

    // Takes the duration and its ticks in minutes, as the labels show them, whereas GraphModel is
    // given seconds. Both steps must be above 0, or the loops do not end.
    HandGeometry(const QFontMetrics &metrics, QSize size, int durationMinutes, int tickMinutes,
                 int valueMax, int valueStep)
    {
        const int valueFlags = Qt::AlignRight | Qt::AlignVCenter;
        const int timeFlags = Qt::AlignHCenter | Qt::AlignTop;
        int valueWidth = 0;
        // Takes the widest of the labels, since the room on the left has to hold them all; for 0
        // to 500 by 100 they are "0", "100" up to "500".
        for (int v = 0; v <= valueMax; v += valueStep)
            valueWidth = qMax(valueWidth,
                              metrics.boundingRect(QRect(), valueFlags, QString::number(v)).width());
        int timeHeight = 0;
        for (int m = 0; m <= durationMinutes; m += tickMinutes)
            timeHeight = qMax(timeHeight,
                              metrics.boundingRect(QRect(), timeFlags, QString::number(m)).height());
        // As an example, take value labels 21 wide, time labels 16 high with the last 14 wide, and
        // a size of 400 by 200. Then left is 21 + 4 = 25, bottom is 200 - 16 - 10 = 174, and right
        // is 400 - 6 - 7 - 21 = 366.
        left = valueWidth + 4;
        top = metrics.boundingRect(QRect(), valueFlags, QString::number(valueMax)).height() / 2 + 2;
        bottom = size.height() - timeHeight - 10;
        right = size.width() - 6
            - metrics.boundingRect(QRect(), timeFlags, QString::number(durationMinutes)).width() / 2
            - valueWidth;
    }
    // The distance between the edges, 341 in the example above. A time t out of T lies at left + t
    // * width() / T, and a value at bottom minus its share of height().
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// How much a pixel leans to red, or to blue.
int redness(QRgb pixel)
{
    // Gives 255 for pure red, 0 for white, grey and black, and -127 for pure blue. Being a grade
    // and not a yes or no, it also ranks the pale pixels of an antialiased line that isReddish()
    // turns down.
    return qRed(pixel) - (qGreen(pixel) + qBlue(pixel)) / 2;
}

int blueness(QRgb pixel)
{
    // The counterpart of redness(): 255 for pure blue, -127 for pure red, and 0 for white, grey
    // and black.
    return qBlue(pixel) - (qRed(pixel) + qGreen(pixel)) / 2;
}

// The row of column x between `from` and `to` that leans most to a colour.
int inkRow(const QImage &image, int x, int from, int to, int (*lean)(QRgb))
{
    // A row comes back even where the column holds no ink at all: with nothing above the rest it
    // is `from`. Callers therefore compare the row with an expected one or check the pixel found.
    // Of equal rows the topmost wins.
    int best = from;
    for (int y = from; y <= to; ++y) {
        if (lean(image.pixel(x, y)) > lean(image.pixel(x, best)))
            best = y;
    }
    return best;
}

// A live batch with a red bean temperature at 250 and a reference batch with
// a blue one at 150, both over 10 minutes, in one multi-batch model; the
// live batch has two notes a second apart.
struct TwoBatches
{
    // The order of the members matters: batches are given pointers to the columns and the model
    // pointers to the batches. Members are destroyed in reverse, so the model goes first and the
    // columns last.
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
        // Times are in milliseconds: 601 readings a second apart, from 0 to 600 s, the full width
        // of the graph that configure() sets up.
        for (qint64 t = 0; t <= 600000; t += 1000) {
            liveBean.input(Measurement(t, 250.0));
            referenceBean.input(Measurement(t, 150.0));
        }
        // The value column goes in ahead of the note column; notes in a column before the series
        // are not marked on the graph.
        live.addColumn(&liveBean);
        live.addColumn(&liveNotes);
        reference.addColumn(&referenceBean);
        reference.addColumn(&referenceNotes);
        // The live batch is added first. Its place in the model, not its name, sets it apart from
        // the reference.
        model.addBatch(&live);
        model.addBatch(&reference);
    }
};

} // namespace

class GraphTest : public QObject
{
    Q_OBJECT

    // A small graph, so that every position is worked out by hand.
    static constexpr int Width = 400;
    static constexpr int Height = 200;

    // A temperature graph over 600 s and 0 to 500, on the model given.
    static void configure(GraphModel &graph, MultiBatchModel *model)
    {
        // Duration and tick interval are in seconds, while readings and recording times are in
        // milliseconds. handGeometry() repeats these numbers in minutes, so the two have to be
        // changed together.
        graph.setDuration(600);
        graph.setDurationTickInterval(60);
        // Adding a range does not select it; the index returned has to be set as well.
        graph.setUnitIndex(graph.addUnitRange(0, 500, 100));
        // May be null: the axes and the recording marker are drawn without batches.
        graph.setModel(model);
    }

    // Sets the size first, as the positions depend on it, and grabs the widget without showing it.
    // The size lies above the widget's minimum of 300 by 100, which would otherwise override it.
    // The fixed format makes pixel() give plain opaque colours.
    static QImage paint(GraphWidget &widget)
    {
        widget.resize(Width, Height);
        return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Width, height, and the temperature graph's scale of configure().
    static HandGeometry handGeometry(const QWidget &widget)
    {
        // The 10 and 1 are the 600 s and 60 s of configure() in minutes. The font is read from the
        // widget, so this fits the widget that was painted and no other font.
        return HandGeometry(widget.fontMetrics(), QSize(Width, Height), 10, 1, 500, 100);
    }

    // A batch's first column painted red on a graph of its own, the batch as
    // it is or read back from its roast log; with the plot's geometry.
    static std::pair<QImage, HandGeometry> paintInRed(Batch &recorded, bool readBack)
    {
        // Declared ahead of the model that will point to it, so it is still there when the model
        // is destroyed.
        Batch reloaded;
        if (readBack)
            loadDocument(reloaded, recorded.toXml());
        Batch &shown = readBack ? reloaded : recorded;
        // Index 0 must be the series under test, so callers add the value column before the notes.
        // When the batch is not read back, this recolours the caller's own column.
        shown.setColumnColor(Qt::red, 0);
        MultiBatchModel model;
        model.addBatch(&shown);
        GraphModel graph;
        configure(graph, &model);
        const std::unique_ptr<GraphWidget> widget = displayOf(graph);
        return {paint(*widget), handGeometry(*widget)};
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
            // The values in this loop must differ from a new model's own, or the first pass would
            // not signal and the counts below would be 0.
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
        // These two announce a call even when the value stays the same: two passes, two signals.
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

        // Indexes outside the stored ranges, here 2 with two ranges and -1, are ignored and signal
        // nothing.
        graph.setUnitIndex(2);
        graph.setUnitIndex(-1);
        QCOMPARE(minimums.count(), 0);
        graph.setUnitIndex(1);
        // Selecting the current range again is silent, so the count stays at 1.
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
        // Selects the second range, so that a display which simply took the first would show 100
        // to 500 and fail.
        graph.setUnitIndex(graph.addUnitRange(40, 260, 20));
        graph.setModel(&batches);
        graph.setPenWidth(2.0);
        graph.setRecording(true);
        graph.setRecordingTime(12000);
        graph.setNoteRadius(5);
        graph.setShowNotes(false);
        graph.setSeriesType(SeriesType::Control);
        graph.setLiveTranslation(3000);

        // Created after all the settings are made, so their change signals cannot have reached it;
        // what it knows was handed over on creation.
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
        // Stored but not selected, so the display keeps its own 0 to 500 by 100 instead of
        // starting at 100.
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
        // A display that is gone must be left out: the signals that follow would otherwise reach a
        // destroyed widget.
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

    void valuesRiseFromTheBottomOfThePlot()
    {
        TwoBatches batches;
        GraphModel graph;
        configure(graph, &batches.model);
        const std::unique_ptr<GraphWidget> widget = displayOf(graph);
        const QImage image = paint(*widget);
        const HandGeometry plot = handGeometry(*widget);

        // 250 of 0 to 500 lies half way up, 150 three tenths of the way.
        const int x = plot.left + plot.width() / 3;
        // With a bottom of 170 and a height of 160, 250 lies at 170 - 80 = 90 and 150 at 170 - 48
        // = 122.
        const double liveY = plot.bottom - 250.0 * plot.height() / 500.0;
        const double referenceY = plot.bottom - 150.0 * plot.height() / 500.0;
        // One pixel of tolerance, because the line is drawn at a fraction of a row and its ink may
        // lean to either neighbour.
        QVERIFY(qAbs(inkRow(image, x, plot.top, plot.bottom, redness) - liveY) <= 1.0);
        QVERIFY(qAbs(inkRow(image, x, plot.top, plot.bottom, blueness) - referenceY) <= 1.0);
        // inkRow() names a row even in an empty column, so the ink itself is checked as well.
        QVERIFY(blueness(image.pixel(x, qRound(referenceY))) > 60);
        // Nothing of either series lies outside the plot.
        QCOMPARE(rowsMatching(image, plot.left - 2, isReddish), 0);
        // The axes are drawn in the palette's text colour.
        QVERIFY(hasDarkLineAt(image, plot.left, (plot.top + plot.bottom) / 2));
        // The axis is level here, so the three neighbouring columns that the helper reads all lie
        // on it.
        QVERIFY(hasDarkLineAt(image, (plot.left + plot.right) / 2 - 1, plot.bottom)
                || QColor(image.pixel((plot.left + plot.right) / 2, plot.bottom)).value() < 160);
    }

    void theLiveBatchIsDrawnOverTheReference()
    {
        // Both at 250: the lines lie on each other while both run; the
        // reference runs on alone after the live batch's 5 minutes.
        ValueColumn liveBean(QStringLiteral("Bean"));
        ValueColumn referenceBean(QStringLiteral("Bean"));
        liveBean.setColor(Qt::red);
        referenceBean.setColor(Qt::blue);
        // Readings come every second for both, but the live series stops at 300 s, half the axis,
        // and leaves the second half to the reference.
        for (qint64 t = 0; t <= 600000; t += 1000) {
            if (t <= 300000)
                liveBean.input(Measurement(t, 250.0));
            referenceBean.input(Measurement(t, 250.0));
        }
        Batch live;
        Batch reference;
        live.addColumn(&liveBean);
        reference.addColumn(&referenceBean);
        MultiBatchModel model;
        model.addBatch(&live);
        model.addBatch(&reference);
        GraphModel graph;
        configure(graph, &model);
        const std::unique_ptr<GraphWidget> widget = displayOf(graph);
        const QImage image = paint(*widget);
        const HandGeometry plot = handGeometry(*widget);

        const int row = qRound(plot.bottom - 250.0 * plot.height() / 500.0);
        const int shared = plot.left + plot.width() / 4;          // 150 s
        const int referenceOnly = plot.left + 3 * plot.width() / 4; // 450 s
        // Looks one row up and down, as rounding may move the line's strongest row away from the
        // computed one.
        const int sharedRow = inkRow(image, shared, row - 1, row + 1, redness);
        QVERIFY(redness(image.pixel(shared, sharedRow)) > 60);
        // Pure red gives -127 and bare white 0, so a value below 0 means that the live line lies
        // on top and blue does not show through.
        QVERIFY(blueness(image.pixel(shared, sharedRow)) < 0);
        const int referenceRow = inkRow(image, referenceOnly, row - 1, row + 1, blueness);
        QVERIFY(blueness(image.pixel(referenceOnly, referenceRow)) > 60);
    }

    // A series given a gap (its unit was lost): the line breaks across it
    // instead of joining the readings on either side; so does the same batch
    // read back from its roast log, whose seconds in the gap hold no value.
    void theLineBreaksAcrossAGapInTheReadings_data()
    {
        QTest::addColumn<bool>("readBack");
        QTest::newRow("live") << false;
        QTest::newRow("read back from its roast log") << true;
    }
    void theLineBreaksAcrossAGapInTheReadings()
    {
        QFETCH(bool, readBack);
        Batch recorded;
        ValueColumn bean(QStringLiteral("Bean"));
        NoteColumn notes(QStringLiteral("Note"));
        recorded.addColumn(&bean);
        recorded.addColumn(&notes);
        // Rising, with no readings from 200 s to 400 s.
        for (qint64 t = 0; t <= 600000; t += 250) {
            // The series climbs from 200 at 200 s to 300 at 400 s. A line joining the two ends
            // would slant through the gap and put red into its columns. The gap is marked again
            // for each quarter second in it.
            if (t <= 200000 || t >= 400000)
                bean.input(Measurement(t, 100.0 + t / 2000.0));
            else
                bean.markGap();
        }
        const auto painted = paintInRed(recorded, readBack);
        const QImage &image = painted.first;
        const HandGeometry &plot = painted.second;
        // Cuts the fraction off: with a plot 341 wide, 300 s lies 170 pixels from the left edge.
        const auto xAt = [&](qint64 seconds) { return plot.left + int(seconds * plot.width() / 600); };
        // Two pixel columns: an antialiased line may share its ink.
        const auto redAt = [&](qint64 seconds) {
            return pixelsMatching(image, QRect(xAt(seconds), plot.top, 2, plot.height()), isReddish);
        };
        // The outer readings show that the curve is there at all, and 190 and 410 that it reaches
        // close to both ends of the gap.
        for (const qint64 seconds : {20, 100, 190, 410, 500, 590})
            QVERIFY2(redAt(seconds) > 0, qPrintable(QString::number(seconds)));
        // Stays a few seconds off the ends of the gap. A pixel column covers nearly 2 s when the
        // plot is some 340 wide, and redAt() reads two of them, so a check right at an end would
        // touch the line itself.
        for (qint64 seconds = 203; seconds <= 396; seconds += 2)
            QVERIFY2(redAt(seconds) == 0, qPrintable(QString::number(seconds)));
    }

    // A log sampled every 10, 15 or 30 s holds no gap: its curve is drawn
    // whole.
    void aSparseLogIsDrawnWhole_data()
    {
        QTest::addColumn<qint64>("spacing");
        for (const qint64 spacing : {10000, 15000, 30000})
            QTest::addRow("every %lld s", spacing / 1000) << spacing;
    }
    void aSparseLogIsDrawnWhole()
    {
        QFETCH(qint64, spacing);
        QByteArray tuples;
        // At 30 s this makes 21 tuples over the 600 s, climbing at the same rate as in the gap
        // test.
        for (qint64 t = 0; t <= 600000; t += spacing) {
            tuples += "<tuple><time>" + millisecondsToText(t).toLatin1()
                + "</time><temperature series=\"Bean\">" + QByteArray::number(100.0 + t / 2000.0)
                + "</temperature></tuple>";
        }
        Batch batch;
        loadDocument(batch, "<?xml version=\"1.0\"?>\n<!DOCTYPE roastlog3.0>\n<roastlog>"
                            "<tempseries name=\"Bean\"/><roast>"
                                + tuples + "</roast></roastlog>\n");
        // Checked before painting, so that a log which failed to load is reported as such and not
        // as a missing line.
        QCOMPARE(batch.loadProblem(), QString());
        // The batch has already come out of a log, so it is painted as it is.
        const auto painted = paintInRed(batch, false);
        const QImage &image = painted.first;
        const HandGeometry &plot = painted.second;
        // Ends short of 600 s so that the two columns read stay on the curve. The step of 3 s
        // leaves no room for a break as long as the spacing of the readings.
        for (qint64 seconds = 1; seconds < 598; seconds += 3) {
            const int x = plot.left + int(seconds * plot.width() / 600);
            QVERIFY2(pixelsMatching(image, QRect(x, plot.top, 2, plot.height()), isReddish) > 0,
                     qPrintable(QString::number(seconds)));
        }
    }

    // A note where the series has no value, in a gap or after its last
    // reading, stands on the last reading before it, live and read back:
    // never at 0.
    void aNoteWithoutAValueStandsOnTheLastReadingBeforeIt_data()
    {
        QTest::addColumn<bool>("readingsResume");
        QTest::addColumn<bool>("readBack");
        QTest::newRow("in a gap") << true << false;
        QTest::newRow("in a gap, read back") << true << true;
        QTest::newRow("after the last reading") << false << false;
    }
    void aNoteWithoutAValueStandsOnTheLastReadingBeforeIt()
    {
        QFETCH(bool, readingsResume);
        QFETCH(bool, readBack);
        Batch recorded;
        ValueColumn bean(QStringLiteral("Bean"));
        NoteColumn notes(QStringLiteral("Note"));
        recorded.addColumn(&bean);
        recorded.addColumn(&notes);
        for (qint64 t = 0; t <= 200000; t += 1000)
            bean.input(Measurement(t, 300.0));
        // Follows the last reading at 200 s, so the note at 300 s falls where the series holds no
        // value.
        bean.markGap();
        notes.input(Note(300000, QStringLiteral("Lost")));
        if (readingsResume) {
            // Resumes at 450 and not at 300, to tell the last reading from other choices: half way
            // between the two would be 375, and the next reading 450.
            for (qint64 t = 400000; t <= 600000; t += 1000)
                bean.input(Measurement(t, 450.0));
        }
        const auto painted = paintInRed(recorded, readBack);
        const QImage &image = painted.first;
        const HandGeometry &plot = painted.second;
        const int dotX = int(plot.left + 300.0 * plot.width() / 600.0);
        // The level of 300, the last reading before the note, three fifths of the way up.
        const int dotY = qRound(plot.bottom - 300.0 * plot.height() / 500.0);
        // The curve is broken at 300 s, so red at this spot comes from the note's dot and not from
        // the line.
        QVERIFY(isReddish(image.pixel(dotX + 1, dotY + 2)));
        // Nothing red at 0, under the note's box, where the dot stood.
        QVERIFY(!isReddish(image.pixel(dotX + 1, plot.bottom - 1)));
    }

    void aSeriesOfAnotherTypeIsNotDrawn()
    {
        TwoBatches batches;
        GraphModel graph;
        configure(graph, &batches.model);
        // The same two series show up as red and blue on the temperature graph in the other tests,
        // so their absence here comes from the type alone.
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
        // Positions and ticks are reckoned from these two numbers, and 0 leaves nothing to divide
        // by or to step with. The widget has to stay blank, axes included.
        graph.setDuration(0);
        graph.setDurationTickInterval(0);
        graph.setModel(&batches.model);
        const std::unique_ptr<GraphWidget> widget = displayOf(graph);
        const QImage image = paint(*widget);
        // The corner serves as the reference: an image of one single colour holds no drawing.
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
        // In milliseconds, like the translation below, while the duration of the axis is in
        // seconds.
        graph.setRecordingTime(120000);
        graph.setLiveTranslation(60000);
        const std::unique_ptr<GraphWidget> widget = displayOf(graph);
        const QImage image = paint(*widget);
        const HandGeometry plot = handGeometry(*widget);
        // 120 s recorded, 60 s ahead: 180 s of 600.
        const int x = int(plot.left + 180.0 * plot.width() / 600.0);
        // Half way up, clear of the axis and the labels, the marker is the one dark thing to find.
        const int middle = (plot.top + plot.bottom) / 2;
        QVERIFY(hasDarkLineAt(image, x, middle));
        // hasDarkLineAt() reads one column to either side, so 3 pixels off it looks at columns 2
        // to 4 away and misses a thin marker.
        QVERIFY(!hasDarkLineAt(image, x - 3, middle));
        QVERIFY(!hasDarkLineAt(image, x + 3, middle));
    }

    void timeTicksStandUnderTheAxis()
    {
        GraphModel graph;
        configure(graph, nullptr);
        const std::unique_ptr<GraphWidget> widget = displayOf(graph);
        const QImage image = paint(*widget);
        const HandGeometry plot = handGeometry(*widget);
        // Ticks every 60 s of 600: a tenth of the plot apart.
        for (int u = 0; u <= 600; u += 60) {
            // Gives eleven places, 0 to 600 s. They are probed two rows below the axis, where the
            // ticks stand out from it.
            const int x = plot.left + u * plot.width() / 600;
            QVERIFY2(hasDarkLineAt(image, x, plot.bottom + 2), qPrintable(QString::number(u)));
        }
        // 30 s lies half way between two ticks, which shows that the row below the axis is not
        // dark all along.
        QVERIFY(!hasDarkLineAt(image, plot.left + 30 * plot.width() / 600, plot.bottom + 2));
    }

    void aRepaintFollowsNewSettingsAndSize()
    {
        GraphModel graph;
        configure(graph, nullptr);
        graph.setRecording(true);
        graph.setRecordingTime(300000);
        const std::unique_ptr<GraphWidget> widget = displayOf(graph);
        // The image is dropped. This first paint lets the widget work out its layout, so that
        // anything it kept from it would be out of date below.
        paint(*widget);

        graph.setDuration(1200);
        graph.setDurationTickInterval(120);
        const QSize wider(Width + 200, Height);
        // Resized by hand, because paint() would set the standard size again.
        widget->resize(wider);
        const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const HandGeometry plot(widget->fontMetrics(), wider, 20, 2, 500, 100);
        const int middle = (plot.top + plot.bottom) / 2;
        // 300 s of 1200: a quarter of the way.
        const int x = int(plot.left + 300.0 * plot.width() / 1200.0);
        QVERIFY(hasDarkLineAt(image, x, middle));
        // On the old scale the marker stood at 300 of 600 s, in the middle; it must be gone from
        // there.
        QVERIFY(!hasDarkLineAt(image, plot.left + plot.width() / 2, middle));
    }

    void notesAreMarkedOnTheTemperatureGraphOnly_data()
    {
        QTest::addColumn<bool>("showNotes");
        QTest::addColumn<bool>("noteColumnFirst");
        QTest::addColumn<bool>("marked");

        QTest::newRow("temperature graph") << true << false << true;
        QTest::newRow("notes switched off") << false << false << false;
        // The order of the columns decides: with the notes ahead of the series nothing is marked,
        // even with notes switched on.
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
        // The two notes are a second apart, less than a pixel on this axis, so their boxes would
        // cover each other if they were not stacked.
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
        const HandGeometry plot = handGeometry(*widget);

        // Each box is its text's size and 10 more; the first stands on the
        // plot's bottom, the second directly above it. The outlines lie 2
        // pixels inside the boxes.
        const QSize text =
            widget->fontMetrics().boundingRect(QRect(), Qt::AlignCenter, "Second note").size();
        // With text 16 high a box is 26 high. The outlines then lie 24 above the plot's bottom for
        // the first note and 50 for the second; 76 above it, where a third would be, stays empty.
        const int boxHeight = text.height() + 10;
        const int firstTop = plot.bottom - 10 - text.height() + 2;
        const int secondTop = firstTop - boxHeight;
        const int dotX = int(plot.left + 200.0 * plot.width() / 600.0);
        // Reads a strip three rows high and half the text wide, left of the note's position, and
        // wants more than half its length in red pixels. A level outline gives that, while a lone
        // crossing line does not.
        const auto redOutlineRow = [&](int y) {
            const QRect row(dotX - text.width() / 2, y - 1, text.width() / 2, 3);
            return pixelsMatching(image, row, isReddish) > text.width() / 4;
        };
        QCOMPARE(redOutlineRow(firstTop), marked);
        QCOMPARE(redOutlineRow(secondTop), marked);
        QVERIFY(!redOutlineRow(secondTop - boxHeight));
        // The dot sits on the curve, at 300 of 500.
        const int dotY = qRound(plot.bottom - 300.0 * plot.height() / 500.0);
        // The curve is level at 300 and does not reach two rows down, as the unmarked cases show;
        // red there belongs to the dot.
        QCOMPARE(isReddish(image.pixel(dotX + 1, dotY + 2)), marked);
    }

    void aPenWidthBelowTwoDrawsOnePixelLines()
    {
        TwoBatches batches;
        GraphModel graph;
        configure(graph, &batches.model);
        int thickness[3] = {};
        // 1.0 and 1.9 must come out alike, and 4.0 shows that a width from 2 up does take effect.
        const double widths[3] = {1.0, 1.9, 4.0};
        for (int i = 0; i < 3; ++i) {
            graph.setPenWidth(widths[i]);
            const std::unique_ptr<GraphWidget> widget = displayOf(graph);
            const QImage image = paint(*widget);
            // The live line is level at 250, so the red rows of the middle column give its
            // thickness.
            thickness[i] = rowsMatching(image, image.width() / 2, isReddish);
        }
        // Without this, two images with no line at all would count as equally thick.
        QVERIFY(thickness[0] > 0);
        QCOMPARE(thickness[1], thickness[0]);
        QVERIFY(thickness[2] > thickness[1]);
    }

    void readingsRepaintCoalesced()
    {
        TwoBatches batches;
        GraphModel graph;
        configure(graph, &batches.model);
        // Room on the time axis for the new readings.
        graph.setDuration(900);
        const std::unique_ptr<GraphWidget> widget = displayOf(graph);
        widget->resize(Width, Height);
        widget->show();
        // A window that is not exposed gets no paint events, and the count of 0 below would then
        // prove nothing.
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        // Lets the paints of the first showing pass before the counter is attached.
        QCoreApplication::processEvents();

        PaintCounter paints(widget.get());
        // A hundred readings, 601 s to 700 s, within the 900 s of the axis, so that they would be
        // visible.
        for (qint64 t = 601000; t < 701000; t += 1000)
            batches.liveBean.input(Measurement(t, 260.0));
        QCOMPARE(paints.count, 0); // nothing painted synchronously
        // Turns the event loop until the scheduled repaint has come.
        QTRY_VERIFY(paints.count >= 1);
        QCoreApplication::processEvents();
        // A hundred readings may cost two paints at most; one for each reading would burden a long
        // recording.
        QVERIFY(paints.count <= 2);
    }
};

int main(int argc, char **argv)
{
    // Made before the application and destroyed after it, so the test environment is in place for
    // the application's whole life.
    TestEnvironment environment;
    QApplication app(argc, argv);
    GraphTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_graph.moc"
