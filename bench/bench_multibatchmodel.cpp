#include "MultiBatchModel.h"
#include "SampleRoast.h"
#include "../tests/support/BatchDocument.h"

#include <QApplication>
#include <QTableView>

#include <benchmark/benchmark.h>

namespace {

// A live batch and a reference batch in a model with a table view on it.
struct Table
{
    SampleRoast live;
    Batch reference;
    MultiBatchModel model;
    QTableView view;

    Table(int liveSeries, int liveMinutes, bool shown) : live(liveSeries, liveMinutes, 250)
    {
        model.addBatch(&live.batch);
        model.addBatch(&reference);
        view.setModel(&model);
        view.resize(1000, 600);
        if (shown)
            view.show();
        QCoreApplication::processEvents();
    }
};

// The argument says whether the view is shown, and so painted on every pass.
void loadReferenceIntoTable(benchmark::State &state)
{
    const QByteArray document = SampleRoast(10, 60, 1000).batch.toXml();
    Table table(8, 0, state.range(0) != 0);
    for (auto _ : state) {
        loadDocument(table.reference, document);
        QCoreApplication::processEvents(); // the rebuild and the view's update
    }
    state.counters["rows"] = double(table.model.rowCount());
    state.counters["columns"] = double(table.model.columnCount());
}
BENCHMARK(loadReferenceIntoTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One sample tick: every live series gets a reading, then the event loop runs.
// Arguments: whether the view is shown; how many notes the live batch holds
// beyond its dozen.
void liveTick(benchmark::State &state)
{
    Table table(8, 60, state.range(0) != 0);
    qint64 time = 3600000;
    for (qint64 n = 1; n <= state.range(1); ++n)
        table.live.notes.input({time + n, QStringLiteral("A longer operator note, number %1").arg(n)});
    time += state.range(1);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        time += 250;
        table.live.record(time);
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = double(table.model.rowCount());
}
BENCHMARK(liveTick)->Args({0, 0})->Args({1, 0})->Args({0, 2000})->Unit(benchmark::kMicrosecond);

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
