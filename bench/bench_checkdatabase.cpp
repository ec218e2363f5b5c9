// The schema check that runs after every connect: on a new, empty database
// (the whole schema is created) and on a current one (versions read only).
// Run beside the test server: scripts/test-services build/bench/bench_checkdatabase
#include "CheckDatabase.h"
#include "EmptyDatabase.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

void checkNewDatabase(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto database = std::make_unique<EmptyDatabase>();
        if (!database->isValid()) {
            state.SkipWithError("no test server");
            break;
        }
        QSqlDatabase db = database->connect();
        CheckDatabase check;
        state.ResumeTiming();
        check.run(db);
        state.PauseTiming();
        db = QSqlDatabase();
        database.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(checkNewDatabase)->Unit(benchmark::kMillisecond);

void checkCurrentDatabase(benchmark::State &state)
{
    EmptyDatabase database;
    if (!database.isValid()) {
        state.SkipWithError("no test server");
        return;
    }
    QSqlDatabase db = database.connect();
    CheckDatabase().run(db);
    for (auto _ : state) {
        CheckDatabase check;
        check.run(db);
    }
}
BENCHMARK(checkCurrentDatabase)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A new database logs the statements that it skips; keep the figures readable.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
