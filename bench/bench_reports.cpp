// The reports on eight years of one roastery (50,000 batches), on the
// throwaway test server:
//   scripts/test-services build/bench/bench_reports
//
// Statements: each report's statement on the generated roastery, read into
// its rows as the request does. Pages: from the arrival of a report's rows
// to its first screen, the longest event-loop pass on the way and the time
// until the whole page is in the view.
#include "AvailabilityRequest.h"
#include "BatchDetailsRequest.h"
#include "BatchLogRequest.h"
#include "CostRequest.h"
#include "GeneratedRoastery.h"
#include "InvoicesRequest.h"
#include "QuirelReport.h"
#include "RecentProductionRequest.h"
#include "ReportTable.h"
#include "SchemaSteps.h"
#include "StorageBenchmarkMain.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QPrinter>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

// Times database queries and report pages against one generated roastery, which is written on
// first use and must pass ready() before a benchmark touches the database. Statement benchmarks
// run their query inside the timed loop; page benchmarks read their rows beforehand and time only
// what the view does with them, with PassWatch finding the longest stall of the event loop. The
// generator and the date-bounded queries share this fixed day, so a window covers the same dates
// whenever the benchmarks run.
const QDate LastDay(2026, 3, 30);

// One generated roastery for the whole run.
class Roastery
{
public:
    // Built by the first benchmark that asks for it. Callers ask before their timed loop, so
    // writing the roastery is not counted in any figure.
    static Roastery &instance()
    {
        static Roastery roastery;
        return roastery;
    }

    // Callers must return on false: the benchmark is then marked as skipped, and the tables may be
    // absent or only partly written.
    bool ready(benchmark::State &state)
    {
        if (!m_ready)
            state.SkipWithError("no test server, or the roastery could not be written");
        return m_ready;
    }
    QSqlDatabase db() { return m_database.connection(); }

    // The lifetime log's rows, read once.
    const QList<BatchLogRequest::Row> &lifetimeRows()
    {
        // An empty list stands for "not read yet", so a log without batches is queried again on
        // each call. The null dates leave the period open on both sides.
        if (m_lifetime.isEmpty()) {
            QSqlDatabase connection = db();
            m_lifetime = BatchLogRequest::query(connection, QDate(), QDate());
        }
        return m_lifetime;
    }

private:
    // Each early return leaves m_ready false, which is how a failure here reaches the benchmarks
    // through ready().
    Roastery()
    {
        if (!m_database.isValid())
            return;
        QElapsedTimer timer;
        timer.start();
        if (!GeneratedRoastery(LastDay).write(m_database))
            return;
        // What the schema check adds on every connection.
        for (const SchemaIndex &index : SchemaSteps::reportIndexes())
            m_database.exec(index.statement);
        // Runs after the rows and indexes are in place, so that the planner's statistics describe
        // the full tables. Gathered earlier, they could lead to plans that a roastery of this size
        // would not get.
        m_database.exec(QStringLiteral("ANALYZE"));
        qInfo("roastery written in %lld ms", timer.elapsed());
        m_ready = true;
    }

    // Members are constructed in this order, so the test environment is set up before the database
    // is opened and outlives it.
    TestEnvironment m_environment;
    TestDatabase m_database;
    bool m_ready = false;
    QList<BatchLogRequest::Row> m_lifetime;
};

// --- Statements -----------------------------------------------------------

void batchLogStatement(benchmark::State &state, int days)
{
    Roastery &roastery = Roastery::instance();
    if (!roastery.ready(state))
        return;
    QSqlDatabase db = roastery.db();
    // Both ends count, hence 1 - days: 30 days run from 1 to 30 March 2026, and 365 days start on
    // 31 March 2025. Zero gives null dates, the same open period lifetimeRows() asks for.
    const QDate start = days > 0 ? LastDay.addDays(1 - days) : QDate();
    const QDate end = days > 0 ? LastDay : QDate();
    qsizetype rows = 0;
    for (auto _ : state)
        rows = BatchLogRequest::query(db, start, end).size();
    state.counters["rows"] = double(rows);
}
// Real time decides here, because the process spends much of a query waiting for the server and
// its CPU time would leave that wait out.
BENCHMARK_CAPTURE(batchLogStatement, lifetime, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(batchLogStatement, lastYear, 365)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(batchLogStatement, lastMonth, 30)->Unit(benchmark::kMillisecond)->UseRealTime();

// The batch log as one sub-select per batch, for comparison with the join.
void batchLogSubSelect(benchmark::State &state)
{
    Roastery &roastery = Roastery::instance();
    if (!roastery.ready(state))
        return;
    QSqlDatabase db = roastery.db();
    int rows = 0;
    for (auto _ : state) {
        QSqlQuery query(db);
        // Rows are read once from first to last, so the driver need not keep those already passed.
        query.setForwardOnly(true);
        query.exec(QStringLiteral("SELECT time, machine, files, (SELECT name FROM items WHERE id = roasted_id), "
                                  "unroasted_total_quantity, roasted_quantity FROM roasting_log ORDER BY time DESC"));
        // Starts again in each iteration, so the counter gives the rows of one reading and not
        // their sum.
        rows = 0;
        while (query.next())
            ++rows;
    }
    state.counters["rows"] = rows;
}
BENCHMARK(batchLogSubSelect)->Unit(benchmark::kMillisecond)->UseRealTime();

void batchDetailsStatement(benchmark::State &state)
{
    Roastery &roastery = Roastery::instance();
    if (!roastery.ready(state))
        return;
    QSqlDatabase db = roastery.db();
    // Fetched before the timed loop; otherwise the first benchmark to need the lifetime log would
    // carry the cost of reading it.
    const QList<BatchLogRequest::Row> &rows = roastery.lifetimeRows();
    // The loop below takes a remainder by the number of rows, which must not be zero.
    if (rows.isEmpty()) {
        state.SkipWithError("no batches");
        return;
    }
    int i = 0;
    int found = 0;
    for (auto _ : state) {
        // Strides through the log so that successive lookups hit batches far apart, not neighbours
        // that are likely to be cached together. With 50,000 rows the indexes run 0, 7919, 15838
        // and so on to 47514, then wrap to 5433.
        const BatchLogRequest::Row &row = rows.at((i++ * 7919) % rows.size());
        if (BatchDetailsRequest::query(db, QString::number(row.machine), row.time))
            ++found;
    }
    // Divided by the number of iterations: 1 means that each lookup found its batch, 0.5 that half
    // of them did.
    state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}
BENCHMARK(batchDetailsStatement)->Unit(benchmark::kMillisecond)->UseRealTime();

// A statement benchmark: `query` runs on the roastery's connection and
// gives the number of rows it read.
void statement(benchmark::State &state, const std::function<qsizetype(QSqlDatabase &)> &query)
{
    Roastery &roastery = Roastery::instance();
    if (!roastery.ready(state))
        return;
    QSqlDatabase db = roastery.db();
    qsizetype rows = 0;
    for (auto _ : state)
        rows = query(db);
    state.counters["rows"] = double(rows);
}

// Steps through the whole result without reading its values, so fetching the rows is timed but
// turning them into a request's row type is not.
qsizetype countRows(QSqlDatabase &db, const QString &text)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    qsizetype rows = 0;
    // A statement that fails counts as 0 rows, the same as an empty result.
    if (query.exec(text)) {
        while (query.next())
            ++rows;
    }
    return rows;
}

// Initialised after LastDay because it stands below it in the same file; it must stay below.
const ReportDay OnLastDay(LastDay);

// This and the next three helpers serve both the statement and the page benchmarks, so a report's
// page is built from the same rows its statement benchmark reads.
QList<AvailabilityRequest::AvailabilityRow> availabilityRows(QSqlDatabase &db)
{
    return AvailabilityRequest::query(db, OnLastDay);
}
QList<CostRequest::CostRow> costRows(QSqlDatabase &db)
{
    return CostRequest::query(db);
}
// Zero days means no date limits, otherwise the last `days` days with both ends counted, as in
// batchLogStatement.
QList<InvoicesRequest::InvoiceRow> invoiceRows(QSqlDatabase &db, int days)
{
    QList<InvoicesRequest::InvoiceRow> rows;
    InvoicesRequest::query(db, days > 0 ? LastDay.addDays(1 - days) : QDate(), days > 0 ? LastDay : QDate(), &rows);
    return rows;
}
QList<RecentProductionRequest::ProductionRow> productionRows(QSqlDatabase &db, int days)
{
    return RecentProductionRequest::query(db, days, OnLastDay);
}

void availabilityStatement(benchmark::State &state)
{
    statement(state, [](QSqlDatabase &db) { return availabilityRows(db).size(); });
}
BENCHMARK(availabilityStatement)->Unit(benchmark::kMillisecond)->UseRealTime();

// The availability as first written: the history view, twice per item.
void availabilityThroughTheView(benchmark::State &state)
{
    statement(state, [](QSqlDatabase &db) {
        return countRows(db, QStringLiteral(
            "SELECT name || ' (' || id || ')', quantity, (SELECT conversion FROM lb_bag_conversion WHERE item = id), "
            "(SELECT cost FROM purchase WHERE item = id), (SELECT rate FROM coffee_history WHERE coffee_history.id "
            "= items.id), (SELECT out FROM coffee_history WHERE coffee_history.id = items.id) FROM items "
            "WHERE quantity > 0"));
    });
}
BENCHMARK(availabilityThroughTheView)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1 and 2 run a single statement and only count its rows; any other value goes through the
// request's own query and so includes building its row objects.
void costStatements(benchmark::State &state, int which)
{
    statement(state, [which](QSqlDatabase &db) {
        if (which == 1)
            return countRows(db, CostRequest::greenCostStatement());
        if (which == 2)
            return countRows(db, CostRequest::currentCoffeesStatement());
        return costRows(db).size();
    });
}
BENCHMARK_CAPTURE(costStatements, greenCosts, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(costStatements, currentCoffees, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(costStatements, both, 0)->Unit(benchmark::kMillisecond)->UseRealTime();

void invoicesStatement(benchmark::State &state, int days)
{
    statement(state, [days](QSqlDatabase &db) { return invoiceRows(db, days).size(); });
}
BENCHMARK_CAPTURE(invoicesStatement, lifetime, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(invoicesStatement, lastYear, 365)->Unit(benchmark::kMillisecond)->UseRealTime();

void recentProductionStatement(benchmark::State &state, int days)
{
    statement(state, [days](QSqlDatabase &db) { return productionRows(db, days).size(); });
}
BENCHMARK_CAPTURE(recentProductionStatement, days28, 28)->Unit(benchmark::kMillisecond)->UseRealTime();
// This report takes a number of days and is given no open period, so the lifetime is asked for as
// 3000 days, a little over eight years.
BENCHMARK_CAPTURE(recentProductionStatement, lifetime, 3000)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- Pages ----------------------------------------------------------------

// The newest `state.range(0)` batches of the lifetime log; false (and the
// benchmark skipped) without the roastery.
bool batchLogRows(benchmark::State &state, QList<BatchLogRequest::Row> &rows)
{
    Roastery &roastery = Roastery::instance();
    if (!roastery.ready(state))
        return false;
    // mid() stops at the end of the list, so a shorter log gives fewer rows than asked for. The
    // benchmarks therefore report rows.size() and not their argument.
    rows = roastery.lifetimeRows().mid(0, state.range(0));
    return true;
}

// A view of a report window's size, on screen.
void showView(QuirelReport &view)
{
    view.resize(1000, 800);
    view.show();
    // Delivers the pending show and resize events now, so they do not fall into the first figure
    // measured on the view.
    QCoreApplication::processEvents();
}

// Measures the gaps between passes of the event loop.
class PassWatch
{
public:
    PassWatch()
    {
        // A timer with interval 0 fires whenever the event loop comes round, so the time between
        // two ticks is the length of a pass, including whatever blocked it.
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    // The clock and m_last start at zero together, so the first gap is counted from this call and
    // not from an earlier run.
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    qint64 longest() const { return m_longest; }

private:
    // Ticks at 3, 5, 48 and 50 ms give gaps of 3, 2, 43 and 2, so the longest is 43. Work done
    // after the last tick is not seen until another tick closes its gap.
    void tick()
    {
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// From the arrival of a result to the first screen of its page, the longest
// event-loop pass on the way and the time until the whole page is in the view.
void pageTiming(benchmark::State &state, qsizetype rows, const std::function<ReportTable()> &table)
{
    // Overwritten in each iteration: with three iterations the counters describe the last one,
    // while the benchmark's own time is the mean of all three and also includes creating and
    // showing the view.
    double firstScreen = 0;
    double longestPass = 0;
    double whole = 0;
    for (auto _ : state) {
        QuirelReport view;
        showView(view);
        PassWatch watch;
        QElapsedTimer clock;
        clock.start();
        // The result has arrived: the page is made and the view repaints.
        view.setTable(table());
        // repaint() paints before it returns, whereas update() would only queue the painting and
        // the clock would be read too early.
        view.viewport()->repaint();
        firstScreen = double(clock.elapsed());
        // No events are processed between the result's arrival and this point, so the first screen
        // is one single pass. It is timed by the clock and joined to the watched passes below.
        watch.start();
        // The rest of the page arrives through the event loop, so events have to be processed
        // until the view reports that it is complete.
        while (!view.isComplete())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        view.viewport()->repaint();
        // Lets the watch tick once more, so that the final repaint is counted as a gap before the
        // watch stops.
        QCoreApplication::processEvents();
        whole = double(clock.elapsed());
        watch.stop();
        longestPass = std::max(double(watch.longest()), firstScreen);
    }
    state.counters["rows"] = double(rows);
    state.counters["first_screen_ms"] = firstScreen;
    state.counters["longest_pass_ms"] = longestPass;
    state.counters["complete_ms"] = whole;
}

void batchLogPage(benchmark::State &state)
{
    QList<BatchLogRequest::Row> rows;
    if (!batchLogRows(state, rows))
        return;
    // The table is made inside the callback, after the clock has started, so turning rows into a
    // table is part of the first screen.
    pageTiming(state, rows.size(), [&] { return BatchLogRequest::tableOf(rows); });
}
// One iteration is fixed because each run builds a whole page; the library would otherwise choose
// the number of repeats itself.
BENCHMARK(batchLogPage)->Arg(1000)->Arg(8500)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The page as one table through setHtml, for comparison (all of it on the
// GUI thread at once).
void batchLogPageAsOneTable(benchmark::State &state)
{
    QList<BatchLogRequest::Row> rows;
    if (!batchLogRows(state, rows))
        return;
    for (auto _ : state) {
        QuirelReport view;
        showView(view);
        view.setHtml(BatchLogRequest::tableOf(rows).html());
        view.viewport()->repaint();
    }
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(batchLogPageAsOneTable)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The lifetime log complete in a window, then what the operator does with
// it: the longest single event-loop pass of each action, until the view has
// gone quiet again (page built, laid out, repainted).
class QuietView
{
public:
    explicit QuietView(QuirelReport &view) : m_view(view)
    {
        // Must run before the layout is watched, since the connected handlers read this clock.
        m_clock.start();
        watchLayout();
    }

    // Runs `action`, then the event loop until nothing has changed in the
    // view for a while; the longest pass on the way, in milliseconds.
    enum Passes { WithTheAction, AfterTheAction };

    double longestPass(const std::function<void()> &action, Passes passes = WithTheAction)
    {
        // With the action, the watch runs from before it: an action that
        // runs the event loop itself (a sequence of steps) is measured pass
        // by pass, a plain one as the pass it is.
        PassWatch watch;
        if (passes == WithTheAction)
            watch.start();
        action();
        if (passes == AfterTheAction)
            watch.start();
        m_lastChange = m_clock.elapsed();
        while (!m_view.isComplete() || !m_view.isLaidOut() || m_clock.elapsed() - m_lastChange < QuietMilliseconds) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            if (m_view.document()->documentLayout() != m_layout)
                watchLayout();
        }
        watch.stop();
        return double(watch.longest());
    }

private:
    // Lengthens the benchmark's own time by at least this much per action, but not the longest
    // pass, because the idle event loop keeps ticking.
    static constexpr qint64 QuietMilliseconds = 400;

    void watchLayout()
    {
        m_layout = m_view.document()->documentLayout();
        const auto changed = [this] { m_lastChange = m_clock.elapsed(); };
        QObject::connect(m_layout, &QAbstractTextDocumentLayout::documentSizeChanged, m_layout, changed);
        QObject::connect(m_layout, &QAbstractTextDocumentLayout::update, m_layout, changed);
        // The scroll bar sends the signal, but the layout is the context object, so this
        // connection ends with the layout like the two above.
        QObject::connect(m_view.verticalScrollBar(), &QScrollBar::rangeChanged, m_layout, changed);
    }

    QuirelReport &m_view;
    QAbstractTextDocumentLayout *m_layout = nullptr;
    QElapsedTimer m_clock;
    qint64 m_lastChange = 0;
};

// The events are only queued, and the event loop owns and deletes them, so they must be created
// with new. The key is handled in a later pass, where the watch measures it, and not within the
// action.
void postKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, modifiers));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, modifiers));
}

// Runs the event loop for `milliseconds`.
void runFor(qint64 milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Runs the event loop until the view shows another document than `shown`
// (its page refitted to a new width), for a minute at most.
void runUntilReplaced(QuirelReport &view, const QTextDocument *shown)
{
    QElapsedTimer clock;
    clock.start();
    while (view.document() == shown && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Scrolls the view so that the row whose first cell reads `text` is at the top.
void scrollToRow(QuirelReport &view, const QString &text)
{
    const QTextCursor found = view.document()->find(text);
    if (found.isNull())
        return;
    const QRectF cell = view.document()->documentLayout()->blockBoundingRect(found.block());
    view.verticalScrollBar()->setValue(int(cell.top()));
}

void batchLogViewActions(benchmark::State &state)
{
    QList<BatchLogRequest::Row> rows;
    if (!batchLogRows(state, rows))
        return;
    for (auto _ : state) {
        QuirelReport view;
        showView(view);
        QuietView quiet(view);
        const ReportTable table = BatchLogRequest::tableOf(rows);
        // The first screen is the pass of the action itself; filling, the
        // longest of the passes after it.
        double firstScreen = 0;
        state.counters["filling_ms"] = quiet.longestPass([&] {
            QElapsedTimer pass;
            pass.start();
            view.setTable(table);
            view.viewport()->repaint();
            firstScreen = double(pass.elapsed());
        }, QuietView::AfterTheAction);
        state.counters["first_screen_ms"] = firstScreen;
        state.counters["narrowing_ms"] = quiet.longestPass([&] { view.resize(700, 800); });
        state.counters["widening_ms"] = quiet.longestPass([&] { view.resize(1000, 800); });
        state.counters["page_down_ms"] = quiet.longestPass([&] { postKey(&view, Qt::Key_PageDown); });
        state.counters["end_ms"] = quiet.longestPass([&] { postKey(&view, Qt::Key_End); });
        state.counters["page_up_at_end_ms"] = quiet.longestPass([&] { postKey(&view, Qt::Key_PageUp); });
        state.counters["narrowing_at_end_ms"] = quiet.longestPass([&] { view.resize(700, 800); });
        state.counters["home_ms"] = quiet.longestPass([&] { postKey(&view, Qt::Key_Home); });
        // Right after a width change: the page refitted to it, then paged
        // through and ended before all of it is laid out again.
        state.counters["widen_page_down_end_ms"] = quiet.longestPass([&] {
            const QTextDocument *shown = view.document();
            view.resize(1000, 800);
            runUntilReplaced(view, shown);
            for (int i = 0; i < 3; ++i) {
                postKey(&view, Qt::Key_PageDown);
                runFor(50);
            }
            postKey(&view, Qt::Key_End);
        });
        quiet.longestPass([&] { postKey(&view, Qt::Key_Home); });
        state.counters["narrow_end_ms"] = quiet.longestPass([&] {
            const QTextDocument *shown = view.document();
            view.resize(700, 800);
            runUntilReplaced(view, shown);
            postKey(&view, Qt::Key_End);
        });
        quiet.longestPass([&] { scrollToRow(view, table.rows().at(500).at(0).text); });
        state.counters["resize_at_row_500_ms"] = quiet.longestPass([&] { view.resize(1000, 800); });
    }
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(batchLogViewActions)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Printing the log to a PDF file (a month, a year, eight years); from the
// event loop as the window prints, also the longest pass of the event loop
// on the way.
void printLog(benchmark::State &state, bool fromTheEventLoop)
{
    QList<BatchLogRequest::Row> rows;
    if (!batchLogRows(state, rows))
        return;
    QTemporaryDir dir;
    for (auto _ : state) {
        QuirelReport view;
        view.setTitle(QStringLiteral("Batch Log"));
        view.setTable(BatchLogRequest::tableOf(rows));
        view.completeTable();
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(dir.filePath(QStringLiteral("log.pdf")));
        if (!fromTheEventLoop) {
            view.printTo(*printer);
            continue;
        }
        bool finished = false;
        QObject::connect(&view, &QuirelReport::printingFinished, [&finished] { finished = true; });
        PassWatch watch;
        watch.start();
        view.startPrinting(std::move(printer));
        while (!finished)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        watch.stop();
        state.counters["longest_pass_ms"] = double(watch.longest());
    }
    state.counters["rows"] = double(rows.size());
}

void batchLogPrint(benchmark::State &state)
{
    printLog(state, false);
}
BENCHMARK(batchLogPrint)->Arg(1000)->Arg(8500)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void batchLogPrintFromTheEventLoop(benchmark::State &state)
{
    printLog(state, true);
}
BENCHMARK(batchLogPrintFromTheEventLoop)->Arg(8500)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void availabilityPage(benchmark::State &state)
{
    Roastery &roastery = Roastery::instance();
    if (!roastery.ready(state))
        return;
    QSqlDatabase db = roastery.db();
    // Read once, outside the timing, so the page figures do not depend on the server.
    const auto rows = availabilityRows(db);
    pageTiming(state, rows.size(), [&] { return AvailabilityRequest::tableOf(rows); });
}
BENCHMARK(availabilityPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void costPage(benchmark::State &state)
{
    Roastery &roastery = Roastery::instance();
    if (!roastery.ready(state))
        return;
    QSqlDatabase db = roastery.db();
    const auto rows = costRows(db);
    pageTiming(state, rows.size(), [&] { return CostRequest::tableOf(rows); });
}
BENCHMARK(costPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void invoicesPage(benchmark::State &state)
{
    Roastery &roastery = Roastery::instance();
    if (!roastery.ready(state))
        return;
    QSqlDatabase db = roastery.db();
    // The argument is a number of days as in invoicesStatement: 0 for all invoices, 365 for the
    // last year.
    const auto rows = invoiceRows(db, int(state.range(0)));
    pageTiming(state, rows.size(), [&] { return InvoicesRequest::tableOf(rows); });
}
BENCHMARK(invoicesPage)->Arg(0)->Arg(365)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void recentProductionPage(benchmark::State &state)
{
    Roastery &roastery = Roastery::instance();
    if (!roastery.ready(state))
        return;
    QSqlDatabase db = roastery.db();
    const auto rows = productionRows(db, 28);
    pageTiming(state, rows.size(), [&] {
        // The 28 must match the number of days the rows were queried for above.
        return RecentProductionRequest::tableOf(rows, 28, 7, RecentProductionRequest::Kilograms);
    });
}
BENCHMARK(recentProductionPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Has to happen before the QApplication is constructed, which is when Qt picks its platform
    // plugin. A value already set is kept, so the pages can also be measured on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runStorageBenchmarks(argc, argv);
}
