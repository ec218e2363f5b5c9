// Painting a temperature graph into a 1920x600 image: 4 series in each of 2
// batches at 4 readings a second, plus 300 notes clustered so their label
// boxes stack. The graph spans the batch length, so the figures show whether
// the cost grows with it. BM_GraphPaint paints the whole graph, as a window
// that is uncovered or resized does; BM_GraphTick is what one new reading
// of every live series and the recording time cost a shown graph, its
// repaint included.
#include "Batch.h"
#include "GraphModel.h"
#include "GraphWidget.h"
#include "MultiBatchModel.h"
#include "NoteColumn.h"
#include "ValueColumn.h"
#include "WidgetBenchmarkMain.h"

#include <QCoreApplication>
#include <QImage>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr qint64 ReadingSpacing = 250;
constexpr int NoteCount = 300;

struct Roast
{
    std::vector<std::unique_ptr<ValueColumn>> series;
    NoteColumn notes{QStringLiteral("Note")};
    Batch batch;

    qint64 end = 0;

    Roast(qint64 length, double offset, int noteCount) : end(length)
    {
        const QColor colors[] = {Qt::red, Qt::blue, Qt::darkGreen, Qt::magenta};
        for (int i = 0; i < 4; ++i) {
            auto column = std::make_unique<ValueColumn>(QStringLiteral("Series %1").arg(i));
            column->setColor(colors[i]);
            for (qint64 t = 0; t <= length; t += ReadingSpacing)
                column->input(Measurement(t, valueAt(t, i, offset, length)));
            batch.addColumn(column.get());
            series.push_back(std::move(column));
        }
        // Clustered: one every 2 s around the middle of the roast.
        for (int i = 0; i < noteCount; ++i)
            notes.input(Note(length / 2 + i * 2000, QStringLiteral("Note %1").arg(i)));
        batch.addColumn(&notes);
    }

    static double valueAt(qint64 t, int series, double offset, qint64 length)
    {
        return offset + 60.0 * series + 300.0 * double(t) / double(length)
            + 5.0 * std::sin(double(t) / 20000.0);
    }

    void appendReadings(double offset, qint64 length)
    {
        end += ReadingSpacing;
        for (int i = 0; i < int(series.size()); ++i)
            series.at(size_t(i))->input(Measurement(end, valueAt(end, i, offset, length)));
    }
};

void BM_GraphPaint(benchmark::State &state)
{
    const qint64 length = state.range(0) * 60000;
    Roast live(length, 100.0, NoteCount);
    Roast reference(length, 110.0, 0);
    reference.batch.translate(15000);
    MultiBatchModel model;
    model.addBatch(&live.batch);
    model.addBatch(&reference.batch);

    GraphModel graph;
    graph.setDuration(int(state.range(0) * 60));
    graph.setDurationTickInterval(120);
    graph.setUnitIndex(graph.addUnitRange(100, 600, 100));
    graph.setModel(&model);
    graph.setPenWidth(1.0);
    graph.setRecording(true);
    graph.setRecordingTime(length);
    std::unique_ptr<QWidget> widget(graph.createDisplay());
    widget->resize(1920, 600);
    QImage image(1920, 600, QImage::Format_ARGB32_Premultiplied);

    for (auto _ : state) {
        widget->render(&image);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GraphPaint)->Arg(20)->Arg(60)->Arg(120)->Unit(benchmark::kMillisecond);

void BM_GraphTick(benchmark::State &state)
{
    const qint64 length = state.range(0) * 60000;
    Roast live(length, 100.0, NoteCount);
    Roast reference(length + 600000, 110.0, 0);
    reference.batch.translate(15000);
    MultiBatchModel model;
    model.addBatch(&live.batch);
    model.addBatch(&reference.batch);

    GraphModel graph;
    // Ten minutes more than the batch so far: every new reading shows.
    graph.setDuration(int(state.range(0) * 60 + 600));
    graph.setDurationTickInterval(120);
    graph.setUnitIndex(graph.addUnitRange(100, 600, 100));
    graph.setModel(&model);
    graph.setPenWidth(1.0);
    graph.setRecording(true);
    Q_EMIT graph.recordingTimeChanged(length);
    std::unique_ptr<QWidget> widget(graph.createDisplay());
    widget->resize(1920, 600);
    widget->show();
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();

    for (auto _ : state) {
        live.appendReadings(100.0, length);
        Q_EMIT graph.recordingTimeChanged(live.end);
        for (int pass = 0; pass < 2; ++pass)
            QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_GraphTick)->Arg(20)->Arg(60)->Arg(120)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
