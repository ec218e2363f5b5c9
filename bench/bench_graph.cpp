// Painting a temperature graph into a 1920x600 image: 4 series in each of 2
// batches at 4 readings a second, plus 300 notes clustered so their label
// boxes stack. The graph spans the batch length, so the figures show whether
// the cost grows with it.
#include "Batch.h"
#include "GraphModel.h"
#include "GraphWidget.h"
#include "MultiBatchModel.h"
#include "NoteColumn.h"
#include "ValueColumn.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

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

    Roast(qint64 length, double offset, int noteCount)
    {
        const QColor colors[] = {Qt::red, Qt::blue, Qt::darkGreen, Qt::magenta};
        for (int i = 0; i < 4; ++i) {
            auto column = std::make_unique<ValueColumn>(QStringLiteral("Series %1").arg(i));
            column->setColor(colors[i]);
            for (qint64 t = 0; t <= length; t += ReadingSpacing)
                column->input(Measurement(
                    t, offset + 60.0 * i + 300.0 * double(t) / double(length)
                           + 5.0 * std::sin(double(t) / 20000.0)));
            batch.addColumn(column.get());
            series.push_back(std::move(column));
        }
        // Clustered: one every 2 s around the middle of the roast.
        for (int i = 0; i < noteCount; ++i)
            notes.input(Note(length / 2 + i * 2000, QStringLiteral("Note %1").arg(i)));
        batch.addColumn(&notes);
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

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
