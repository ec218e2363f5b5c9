// Requests through the storage thread, on the throwaway test server:
//   scripts/test-services build/bench/bench_storage
#include "RequestInfo.h"
#include "StorageBenchmarkMain.h"
#include "StorageInterface.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Sends requests and runs the event loop until each has come back.
class Round
{
public:
    // Keeps only a reference, so the storage must outlive the round.
    explicit Round(StorageInterface &storage) : m_storage(storage) {}

    // Counts down one for each requestFinished and quits the loop at zero. The list must not be
    // empty, since then nothing would ever end the loop.
    void sendAndWait(const QList<RequestInfo *> &requests)
    {
        int pending = int(requests.size());
        QEventLoop loop;
        QList<QMetaObject::Connection> connections;
        for (RequestInfo *request : requests) {
            // Connected before the request is sent, so an early answer still finds its handler.
            connections << QObject::connect(request, &RequestInfo::requestFinished, &loop, [&] {
                if (--pending == 0)
                    loop.quit();
            });
            m_storage.sendRequest(request);
        }
        loop.exec();
        // The requests live on and are sent again, while the lambda refers to locals of this call,
        // so no connection may stay behind.
        for (const auto &connection : connections)
            QObject::disconnect(connection);
    }

private:
    StorageInterface &m_storage;
};

// Sets up the server database and a storage thread that has already answered once. Without a valid
// database the storage pointer stays null, which is what ready() tests.
struct Fixture
{
    Fixture()
    {
        if (!database.isValid())
            return;
        // Written before the storage interface is made, so the settings are in place when its
        // thread starts.
        database.writeSettings();
        storage = std::make_unique<StorageInterface>();
        // Waits for one answer here, so that connecting and the schema check after it stay out of
        // the timed loops.
        Round(*storage).sendAndWait({&warmUp});
    }
    // False, with the benchmark skipped, when there is no test server.
    bool ready(benchmark::State &state)
    {
        if (!storage)
            state.SkipWithError("no test server");
        return storage != nullptr;
    }
    // Members are destroyed in reverse order, so the order matters: the storage goes first, while
    // the warm-up request, the database and the environment still exist.
    TestEnvironment environment;
    TestDatabase database;
    RequestInfo warmUp{Request_ConnectionTest};
    std::unique_ptr<StorageInterface> storage;
};

// Requests are declared before the fixture: they outlive the storage thread.
void roundTrip(benchmark::State &state, int kind)
{
    RequestInfo request(kind);
    Fixture fixture;
    if (!fixture.ready(state))
        return;
    Round round(*fixture.storage);
    // The same request is sent again on each pass, which works because sendAndWait() returns only
    // once it has finished.
    for (auto _ : state)
        round.sendAndWait({&request});
}
BENCHMARK_CAPTURE(roundTrip, emptyRequest, int(Request_None))->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(roundTrip, select1, int(Request_ConnectionTest))->Unit(benchmark::kMicrosecond)->UseRealTime();

void burstOf10000(benchmark::State &state)
{
    const int kind = int(state.range(0));
    std::vector<std::unique_ptr<RequestInfo>> owned;
    QList<RequestInfo *> requests;
    for (int i = 0; i < 10000; ++i) {
        // Each request has its own allocation, so the raw pointers in the list stay good while the
        // vector grows.
        owned.push_back(std::make_unique<RequestInfo>(kind));
        requests << owned.back().get();
    }
    Fixture fixture;
    if (!fixture.ready(state))
        return;
    Round round(*fixture.storage);
    for (auto _ : state)
        round.sendAndWait(requests);
    // Counts single requests, not bursts: 5 passes are 50000 items.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(burstOf10000)->Arg(Request_None)->Arg(Request_ConnectionTest)->Unit(benchmark::kMillisecond)->UseRealTime();

void saveBatch3MB(benchmark::State &state)
{
    // Keeps the request of every pass until the end; declared before the fixture, it is destroyed
    // after the storage thread has ended.
    std::vector<std::unique_ptr<RequestInfo>> sent;
    Fixture fixture;
    if (!fixture.ready(state))
        return;
    // A roast log of about 3 MB: a long batch sampled four times a second.
    QByteArray document = "<roastlog>";
    // Stops at the first row that brings the size to 3145728 bytes or more. Row 4, for example,
    // has time 1000 and temperature 304.25.
    for (int row = 0; document.size() < 3 * 1024 * 1024; ++row)
        document += QByteArrayLiteral("<tuple><time>") + QByteArray::number(row * 250)
                    + QByteArrayLiteral("</time><temperature series=\"Bean\">") + QByteArray::number(300 + row % 150)
                    + QByteArrayLiteral(".25</temperature></tuple>\n");
    document += "</roastlog>";
    Round round(*fixture.storage);
    int batch = 0;
    for (auto _ : state) {
        sent.push_back(std::make_unique<RequestInfo>(Request_SaveBatch));
        RequestInfo &request = *sent.back();
        // Replaces the eight characters of the time with the pass number as a clock time, so batch
        // 3661 gets 01:01:01. The times differ for the first 86400 passes.
        request.setParameters({QStringLiteral("batch.xml"), document,
                               QStringLiteral("2024-01-01T00:00:00").replace(11, 8, QStringLiteral("%1:%2:%3")
                                   .arg(batch / 3600 % 24, 2, 10, QLatin1Char('0'))
                                   .arg(batch / 60 % 60, 2, 10, QLatin1Char('0'))
                                   .arg(batch % 60, 2, 10, QLatin1Char('0'))),
                               QStringLiteral("{1}"), QStringLiteral("{10}"), 10.0, 2, 8.5, QString(), 1,
                               QStringLiteral("00:12:00"), true, QStringLiteral("Ana"), false});
        ++batch;
        round.sendAndWait({&request});
        if (!request.result().succeeded()) {
            state.SkipWithError(qPrintable(request.result().errorText));
            // SkipWithError() does not leave the loop by itself.
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * document.size());
}
BENCHMARK(saveBatch3MB)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Must exist before the benchmarks run, as Round runs event loops in this thread.
    QCoreApplication app(argc, argv);
    return runStorageBenchmarks(argc, argv);
}
