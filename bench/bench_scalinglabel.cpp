// Refitting a value label's font when its window is maximised and restored,
// and on a new value at the same size.
#include "ScalingLabel.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

void BM_ScalingLabelMaximiseAndRestore(benchmark::State &state)
{
    ScalingLabel label;
    label.setText(QStringLiteral("451.2"));
    label.resize(200, 80);
    label.show();
    // Handles the events that show() posted, so they do not fall into the first timed pass.
    QCoreApplication::processEvents();
    for (auto _ : state) {
        // Both sizes differ from the one before, and each pass ends at the size it began with.
        label.resize(1920, 1000);
        label.resize(200, 80);
    }
    // Two resizes a pass, divided by the elapsed time: 1000 passes in 0.5 s show as 4000 per
    // second.
    state.counters["refits"] = benchmark::Counter(2.0 * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScalingLabelMaximiseAndRestore)->Unit(benchmark::kMicrosecond);

void BM_ScalingLabelNewValue(benchmark::State &state)
{
    ScalingLabel label;
    label.resize(400, 200);
    label.show();
    QCoreApplication::processEvents();
    // Incremented before use, so the texts run 200.1, 200.2 and on, and no pass repeats the last
    // one.
    int tenths = 2000;
    for (auto _ : state)
        label.setText(QString::number(++tenths / 10.0, 'f', 1));
}
BENCHMARK(BM_ScalingLabelNewValue)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform when QApplication is constructed, so this comes first; a value already
    // set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
