// The stock, cost, invoice and production reports on eight years of one
// roastery (50,000 batches), on the throwaway test server:
//   scripts/test-services build/bench/bench_stockreports
// Statements run on a connection of their own, as the storage thread runs
// them; pages are timed from the window's creation until its first screen
// is shown, and until the whole page is in the view.
#include "Application.h"
#include "AvailabilityReport.h"
#include "AvailabilityRequest.h"
#include "CostReport.h"
#include "CostRequest.h"
#include "CredentialStore.h"
#include "DateRangeSelector.h"
#include "GeneratedRoastery.h"
#include "InMemoryCredentialStore.h"
#include "InvoicesReport.h"
#include "InvoicesRequest.h"
#include "QuirelReport.h"
#include "RecentProductionReport.h"
#include "RecentProductionRequest.h"
#include "ReportTesting.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlQuery>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {
// The statement the availability report was first written with.
const char *const ViewStatement =
    "SELECT name || ' (' || id || ')', quantity, (SELECT conversion FROM lb_bag_conversion WHERE item = id), "
    "(SELECT cost FROM purchase WHERE item = id), (SELECT rate FROM coffee_history WHERE coffee_history.id = "
    "items.id), (SELECT out FROM coffee_history WHERE coffee_history.id = items.id) FROM items WHERE quantity > 0";

// One generated roastery for the whole run; the storage thread points at it.
std::unique_ptr<TestDatabase> database;

// Builds the database on the first call and hands out the same one afterwards. The flag is set
// before the attempt, so after a failure later calls return null at once instead of trying again.
TestDatabase *roastery()
{
    static bool tried = false;
    if (!tried) {
        tried = true;
        auto fresh = std::make_unique<TestDatabase>();
        QElapsedTimer timer;
        timer.start();
        if (fresh->isValid() && GeneratedRoastery().write(*fresh)) {
            qInfo("generated roastery written in %lld ms", timer.elapsed());
            // Moving the unique_ptr on the next line does not move the TestDatabase itself, so a
            // reference taken here stays good.
            ReportTesting::useForStorage(*fresh);
            database = std::move(fresh);
        }
    }
    return database.get();
}

// On false the benchmark is already marked as skipped, and the caller must return without entering
// its timed loop.
bool ready(benchmark::State &state)
{
    if (roastery())
        return true;
    state.SkipWithError("no test server");
    return false;
}

// Times run() on the roastery's connection; the rows counter shows what the last pass returned.
void statement(benchmark::State &state, const std::function<int(QSqlDatabase &)> &run)
{
    if (!ready(state))
        return;
    QSqlDatabase db = roastery()->connection();
    int rows = 0;
    for (auto _ : state)
        rows = run(db);
    state.counters["rows"] = rows;
}

// Steps through every row, so fetching is part of the time. A statement that fails counts as 0
// rows.
int execCount(QSqlDatabase &db, const QString &text)
{
    QSqlQuery query(db);
    // Lets the driver drop rows already passed instead of caching them for going back.
    query.setForwardOnly(true);
    int rows = 0;
    if (query.exec(text)) {
        while (query.next())
            ++rows;
    }
    return rows;
}

void availability(benchmark::State &state)
{
    statement(state, [](QSqlDatabase &db) { return int(AvailabilityRequest::query(db).size()); });
}
void availabilityThroughTheView(benchmark::State &state)
{
    statement(state, [](QSqlDatabase &db) { return execCount(db, QString::fromLatin1(ViewStatement)); });
}
void greenCosts(benchmark::State &state)
{
    statement(state, [](QSqlDatabase &db) { return execCount(db, CostRequest::greenCostStatement()); });
}
void currentCoffees(benchmark::State &state)
{
    statement(state, [](QSqlDatabase &db) { return execCount(db, CostRequest::currentCoffeesStatement()); });
}
void cost(benchmark::State &state)
{
    statement(state, [](QSqlDatabase &db) { return int(CostRequest::query(db).size()); });
}
void invoices(benchmark::State &state, int days)
{
    statement(state, [days](QSqlDatabase &db) {
        QList<InvoicesRequest::InvoiceRow> rows;
        const QDate today = QDate::currentDate();
        // 0 days passes two null dates, for no limit at either end. 365 starts at today minus 364,
        // which makes 365 days with both ends counted.
        InvoicesRequest::query(db, days ? today.addDays(1 - days) : QDate(), days ? today : QDate(), &rows);
        return int(rows.size());
    });
}
void recentProduction(benchmark::State &state, int days)
{
    statement(state, [days](QSqlDatabase &db) { return int(RecentProductionRequest::query(db, days).size()); });
}

BENCHMARK(availability)->Unit(benchmark::kMillisecond);
BENCHMARK(availabilityThroughTheView)->Unit(benchmark::kMillisecond);
BENCHMARK(greenCosts)->Unit(benchmark::kMillisecond);
BENCHMARK(currentCoffees)->Unit(benchmark::kMillisecond);
BENCHMARK(cost)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(invoices, lifetime, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(invoices, oneYear, 365)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(recentProduction, days28, 28)->Unit(benchmark::kMillisecond);
// Here the lifetime is a number of days: eight years are about 2922, so 3000 covers them.
BENCHMARK_CAPTURE(recentProduction, lifetime, 3000)->Unit(benchmark::kMillisecond);

// From the window's creation until its first screen is painted with the
// rows, and until the whole page is in the view.
template<typename Window>
void page(benchmark::State &state, const std::function<void(Window *)> &prepare)
{
    if (!ready(state))
        return;
    double firstScreen = 0;
    double complete = 0;
    for (auto _ : state) {
        // Started before the constructor, so building and showing the window count in both
        // figures.
        QElapsedTimer timer;
        timer.start();
        auto *window = new Window;
        window->resize(1000, 700);
        window->show();
        // A nullptr argument becomes an empty function, which tests false here.
        if (prepare)
            prepare(window);
        // Made anew for each pass and used as the context of both connections and the timer. They
        // end with it, so no lambda can run after the locals it refers to are gone.
        QEventLoop loop;
        bool shown = false;
        QObject::connect(window->request(), &ReportRequest::refresh, &loop, [&] {
            if (window->request()->isInFlight())
                return; // a newer run follows
            shown = true;
            // repaint() paints at once, where update() would only queue it, so the time taken next
            // includes the painting.
            window->view()->viewport()->repaint();
            firstScreen += timer.nsecsElapsed() / 1e6;
            // The table may be complete by the time the first screen is shown, and then no later
            // tableComplete can be relied on to end the wait.
            if (window->view()->isComplete())
                loop.quit();
        });
        QObject::connect(window->view(), &QuirelReport::tableComplete, &loop, [&] {
            // Completion before the first screen does not end the wait; the refresh handler then
            // finds isComplete() true and quits itself.
            if (shown)
                loop.quit();
        });
        // Ends a wait that no signal ends; such a pass adds about 60000 ms to the complete time.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        complete += timer.nsecsElapsed() / 1e6;
        // Counts the text blocks of the finished document, not the rows of the query, and keeps
        // the last pass's value.
        state.counters["rows"] = window->view()->document()->blockCount();
        window->close();
        // No event loop runs between passes, so deferred deletes are carried out here; otherwise
        // closed windows could pile up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The sums become means per pass: 120 ms over 3 passes shows as 40.
    state.counters["firstScreen_ms"] = firstScreen / state.iterations();
    state.counters["complete_ms"] = complete / state.iterations();
}

void availabilityPage(benchmark::State &state)
{
    page<AvailabilityReport>(state, nullptr);
}
void costPage(benchmark::State &state)
{
    page<CostReport>(state, nullptr);
}
void invoicesLifetimePage(benchmark::State &state)
{
    // Runs after show(), so a request begun with another range may still be under way; page()
    // waits for the newer one.
    page<InvoicesReport>(state, [](InvoicesReport *window) { window->dateRange()->setNamedRange(20); });
}
void recentProductionPage(benchmark::State &state)
{
    page<RecentProductionReport>(state, nullptr);
}

// Much of the wait is for the storage thread and the server, which this thread's CPU time would
// leave out.
BENCHMARK(availabilityPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(costPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(invoicesLifetimePage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(recentProductionPage)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The environment and the credential store come before the Application, whose constructor
    // already reads settings and sends a storage request.
    TestEnvironment environment;
    CredentialStore::install(std::make_shared<InMemoryCredentialStore>());
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Drops the database while the application object still exists; as a static it would otherwise
    // go only after main() has returned.
    database.reset();
    return 0;
}
