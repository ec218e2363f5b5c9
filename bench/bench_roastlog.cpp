/*
 * Times writing a sixty-minute roast log as XML, loading it back, and searching a column for a
 * rising crossing. The load and the bare stream reader pass run over the same cached document, so
 * their difference is the cost of building the batch. The two crossing benchmarks fill identical
 * columns and differ only in the search. Setup stays outside the timed loops.
 */
#include "SampleRoast.h"
#include "../tests/support/BatchDocument.h"

#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

namespace {

const QByteArray &sixtyMinuteDocument()
{
    // Built on the first call and kept for the run. Both callers fetch it before their loop, so
    // building it is not timed.
    static const QByteArray document = SampleRoast(10, 60, 1000).batch.toXml();
    return document;
}

void writeSixtyMinutes(benchmark::State &state)
{
    // The last argument is 250 here and 1000 in sixtyMinuteDocument(), so compare writing and
    // reading by bytes per second, not by time.
    SampleRoast roast(10, 60, 250);
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray document = roast.batch.toXml();
        bytes = document.size();
        benchmark::DoNotOptimize(document.constData());
    }
    state.counters["bytes"] = double(bytes);
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(writeSixtyMinutes)->Unit(benchmark::kMillisecond);

void readSixtyMinutes(benchmark::State &state)
{
    const QByteArray &document = sixtyMinuteDocument();
    // One batch serves every pass, so from the second pass on the load meets a batch that was
    // loaded before.
    Batch batch;
    for (auto _ : state)
        loadDocument(batch, document);
    state.counters["bytes"] = double(document.size());
    state.counters["columns"] = double(batch.columns());
    state.SetBytesProcessed(state.iterations() * document.size());
}
BENCHMARK(readSixtyMinutes)->Unit(benchmark::kMillisecond);

// What the stream reader alone costs over the same bytes.
void plainStreamReaderPass(benchmark::State &state)
{
    const QByteArray &document = sixtyMinuteDocument();
    for (auto _ : state) {
        // A reader that has reached its end yields nothing more, so each pass needs a new one.
        QXmlStreamReader xml(document);
        qint64 tokens = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.counters["bytes"] = double(document.size());
    state.SetBytesProcessed(state.iterations() * document.size());
}
BENCHMARK(plainStreamReaderPass)->Unit(benchmark::kMillisecond);

// Sixty minutes of readings every 250 ms that never reach the threshold.
void findRisingCrossingNeverCrossing(benchmark::State &state)
{
    ValueColumn column("Bean");
    // Gives 3600000 / 250 + 1 = 14401 readings rising from 200 to 300, well below the 1000
    // searched for.
    for (qint64 t = 0; t <= 3600000; t += 250)
        column.input({t, 200.0 + 100.0 * double(t) / 3.6e6});
    for (auto _ : state)
        benchmark::DoNotOptimize(column.findRisingCrossing(1000.0, 90000));
    state.counters["readings"] = double(column.samples().size());
}
BENCHMARK(findRisingCrossingNeverCrossing)->Unit(benchmark::kMicrosecond);

// For comparison: the same search stepping 1 ms at a time.
void findRisingCrossingByStepping(benchmark::State &state)
{
    ValueColumn column("Bean");
    for (qint64 t = 0; t <= 3600000; t += 250)
        column.input({t, 200.0 + 100.0 * double(t) / 3.6e6});
    for (auto _ : state) {
        double previous = column.valueAt(90000).toDouble();
        qint64 found = column.maxTime();
        for (qint64 t = 90001; t <= column.maxTime(); ++t) {
            const double current = column.valueAt(t).toDouble();
            // Only a step from below to at or above counts: 999.9 then 1000.0 would match, 1000.0
            // then 1000.1 would not.
            if (previous < 1000.0 && 1000.0 <= current) {
                found = t;
                break;
            }
            previous = current;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(findRisingCrossingByStepping)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
