// Throughput of one channel's processing chain: readings per second through
// a full Transformer, and the cost of one sample tick over a 60 s window.
#include "MachineSettings.h"
#include "Transformer.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {
// Written by writeFullChain() and read by each Transformer, so both sides must use this same path.
const QString Group = QStringLiteral("machines/bench/devices/d/channel1");
constexpr qint64 ReadingInterval = 20; // ms

// Gross calibration, five control points blended linear/cubic, smoothing and
// a 60 s window: every stage of the chain is busy.
void writeFullChain()
{
    using MS = MachineSettings;
    QSettings settings;
    settings.beginGroup(Group);
    MS::setValue(settings, MS::GrossCalibration, true);
    MS::setValue(settings, MS::MeasuredLower, 0);
    MS::setValue(settings, MS::MeasuredUpper, 1000);
    MS::setValue(settings, MS::MappedLower, 2);
    MS::setValue(settings, MS::MappedUpper, 1010);
    MS::setValue(settings, MS::Clamp, true);
    MS::setValue(settings, MS::LinearWeight, 0.5);
    MS::setValue(settings, MS::EwmaAlpha, 0.3);
    MS::setValue(settings, MS::SmoothingWindow, 60);
    MS::setValue(settings, MS::RateScale, 60);
    MS::setValue(settings, MS::LimitPrecision, true);
    MS::setValue(settings, MS::DecimalPlaces, 1);
    settings.endGroup();
    // Takes the full group path, so it comes after endGroup(). The points lie slightly off the
    // diagonal, such as 200 to 205 and 400 to 398.
    MS::writeControlPoints(Group, {{0, 0}, {200, 205}, {400, 398}, {600, 610}, {1000, 1000}});
}

// A slow swing between 200 and 400 with a small ripple on top. At 20 ms steps t % 7 changes every
// time: 1000 gives 6, 1020 gives 5, so neighbouring readings differ in their ripple.
double reading(qint64 t)
{
    return 300.0 + 100.0 * std::sin(double(t) / 60000.0) + double(t % 7) * 0.1;
}

// Sends 61 s of readings, 3050 in all, one second more than the window holds. It leaves t at the
// first time not yet sent: 1000 becomes 62000.
void fillWindow(Transformer &transformer, qint64 &t)
{
    for (const qint64 end = t + 61000; t < end; t += ReadingInterval)
        transformer.input(Measurement(t, reading(t)));
}

void BM_ReadingsThroughFullChain(benchmark::State &state)
{
    Transformer transformer(Group);
    qint64 t = 1000;
    fillWindow(transformer, t);
    for (auto _ : state) {
        // Goes on from where fillWindow() stopped, so times keep rising and the window stays full.
        transformer.input(Measurement(t, reading(t)));
        t += ReadingInterval;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["window"] = transformer.windowSize();
}
BENCHMARK(BM_ReadingsThroughFullChain);

void BM_TickOver60sWindow(benchmark::State &state)
{
    Transformer transformer(Group);
    qint64 t = 1000;
    fillWindow(transformer, t);
    qint64 tick = t;
    for (auto _ : state) {
        transformer.produceNewData(tick);
        // Alternates between 62000 and 61999, so no tick repeats the time of the one before.
        tick = tick == t ? t - 1 : t; // stay within the window's fresh span
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["window"] = transformer.windowSize();
}
BENCHMARK(BM_TickOver60sWindow)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir folder;
    // Both calls must precede the first QSettings object, as setPath() does not affect existing
    // ones. They keep the benchmark's settings in the temporary folder.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
    QCoreApplication app(argc, argv);
    // The transformers are built from these settings, so they are written before any benchmark
    // runs.
    writeFullChain();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
