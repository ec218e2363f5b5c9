// Measuring a range in a 60-minute reference batch: the copy taken on the GUI
// thread, the measurement in the pool, and the round trip until the timer's
// line shows the result.
#include "Batch.h"
#include "MachineSettings.h"
#include "NoteColumn.h"
#include "RangeReference.h"
#include "RangeTimer.h"
#include "ValueColumn.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr qint64 ReferenceLength = 60 * 60 * 1000;
constexpr qint64 ReadingSpacing = 250; // 4 readings a second

// A 60-minute reference: four series at 4 readings a second that never reach
// the end threshold, and a few notes.
struct Reference
{
    std::vector<std::unique_ptr<ValueColumn>> series;
    NoteColumn notes{QStringLiteral("Note")};
    Batch batch;

    Reference()
    {
        for (const char *name : {"Bean", "Environment", "Exhaust", "Gas"}) {
            auto column = std::make_unique<ValueColumn>(QString::fromLatin1(name));
            for (qint64 t = 0; t <= ReferenceLength; t += ReadingSpacing)
                column->input(Measurement(t, 100.0 + 300.0 * double(t) / ReferenceLength));
            batch.addColumn(column.get());
            series.push_back(std::move(column));
        }
        notes.input(Note(60000, QStringLiteral("Charge")));
        notes.input(Note(ReferenceLength - 1000, QStringLiteral("Drop")));
        batch.addColumn(&notes);
    }
};

RangeSettings thresholdRange()
{
    RangeSettings range;
    range.name = QStringLiteral("Development");
    range.channel = QStringLiteral("Bean");
    range.startOnThreshold = true;
    range.startValue = 300.0;
    range.skip = 90000;
    range.endOnThreshold = true;
    range.endValue = 450.0; // never reached: the search runs to the end
    range.showRate = true;
    return range;
}

Reference &reference()
{
    static Reference instance;
    return instance;
}

void BM_ReferenceSnapshotOnGuiThread(benchmark::State &state)
{
    const RangeSettings range = thresholdRange();
    for (auto _ : state) {
        RangeReference snapshot(reference().batch, range, 30000);
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(BM_ReferenceSnapshotOnGuiThread)->Unit(benchmark::kMicrosecond);

void BM_ReferenceMeasurement(benchmark::State &state)
{
    const RangeReference snapshot(reference().batch, thresholdRange(), 30000);
    for (auto _ : state)
        benchmark::DoNotOptimize(snapshot.measure());
}
BENCHMARK(BM_ReferenceMeasurement)->Unit(benchmark::kMillisecond);

// From the request on the GUI thread until the result is handed back.
void BM_ReferenceRoundTrip(benchmark::State &state)
{
    using M = MachineSettings;
    const QString group = M::rangeGroup(QStringLiteral("0123456789abcdef0123456789abcdef"),
                                        QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"));
    M::write(group, M::RangeName, QStringLiteral("Development"));
    M::write(group, M::RangeChannel, QStringLiteral("Bean"));
    M::write(group, M::StartCondition, int(M::ThresholdValue));
    M::write(group, M::StartValue, 300);
    M::write(group, M::EndCondition, int(M::ThresholdValue));
    M::write(group, M::EndValue, 450);
    RangeTimer timer(group, false);
    timer.setReferenceBatch(&reference().batch);
    QEventLoop loop;
    QObject::connect(&timer, &RangeTimer::referenceChanged, &loop, &QEventLoop::quit);
    loop.exec();

    for (auto _ : state) {
        timer.updateReferenceDuration();
        loop.exec();
    }
}
BENCHMARK(BM_ReferenceRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir settingsFolder;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
