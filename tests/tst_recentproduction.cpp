/*
 * Runs the recent production query, request and report window against a database that is reseeded
 * for each test. The query tests read rows straight from a connection. The request tests post a
 * run and compare the HTML built from its rows, counting refreshes to tell a rebuilt page from a
 * new query. Most tests pin the day, so their totals follow from the seeded batches; the others
 * use the database's own date and insert or delete batches to suit. Storage has to be pointed at
 * the test database before a request is posted or the window is opened.
 */
#include "DatabaseTestMain.h"
#include "QuirelReport.h"
#include "ReportTesting.h"
#include "RecentProductionReport.h"
#include "RecentProductionRequest.h"
#include "RequestRecorder.h"
#include "StorageInterface.h"
#include "TestDatabase.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSpinBox>

#include <memory>

namespace {
// Batches around 2024-03-30: "Alpha" 56 lb within the last 28 days (the
// batch at midnight of 2024-03-02 is one instant too early), "Beta" only
// today and yesterday, "Gamma" only batches without a roasted weight.
const QStringList Seed = {
    "INSERT INTO items (id, name, unit) VALUES (201, 'Alpha', 'lb'), (202, 'Beta <i>', 'lb'), "
    "(203, 'Gamma', 'lb')",
    "INSERT INTO roasting_log (\"time\", unroasted_id, unroasted_quantity, unroasted_total_quantity, "
    "roasted_id, roasted_quantity, transaction_type, machine) VALUES "
    "('2024-03-02 00:00:00', '{}', '{}', 0, 201, 100, 'ROAST', 1), "
    "('2024-03-02 00:00:01', '{}', '{}', 0, 201, 20, 'ROAST', 1), "
    "('2024-03-15 10:00', '{}', '{}', 0, 201, 16, 'ROAST', 1), "
    "('2024-03-30 23:00', '{}', '{}', 0, 201, 20, 'ROAST', 1), "
    "('2024-03-29 00:00:00', '{}', '{}', 0, 202, 3, 'ROAST', 1), "
    "('2024-03-29 08:00', '{}', '{}', 0, 202, 4, 'ROAST', 1), "
    "('2024-03-30 08:00', '{}', '{}', 0, 202, 7, 'ROAST', 1), "
    "('2024-03-20 08:00', '{}', '{}', 0, 203, 0, 'ROAST', 1), "
    "('2024-03-21 08:00', '{}', '{}', 0, 203, -2, 'ROAST', 1)",
};
// Fixed so that the expected totals don't depend on when the tests run. It only takes effect where
// it is passed on as a ReportDay.
const QDate Today(2024, 3, 30);

using Rows = QList<RecentProductionRequest::ProductionRow>;

// Flattens rows to texts such as "Alpha=56" in the order given, so one comparison checks names,
// totals and row order, and a failure prints readably.
QStringList describe(const Rows &rows)
{
    QStringList texts;
    for (const auto &row : rows)
        texts.append(QStringLiteral("%1=%2").arg(row.roastedCoffee).arg(row.quantity));
    return texts;
}
} // namespace

// Q_OBJECT in a .cpp file is why the matching .moc is included at the end; without it the slots
// would have no meta-object code.
class RecentProductionTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_database;

    // Needed only by tests that post a request; days() and databaseDateByDefault() pass their own
    // connection to the query.
    void startStorage() { ReportTesting::useForStorage(*m_database); }

    // Posts the request for Today; every page it shows lands in `pages`.
    void postKeepingPages(RecentProductionRequest &request, QStringList &pages)
    {
        // The day is set and the signal connected before posting, so the run counts from Today and
        // its first page can't be missed. The lambda holds both arguments by reference, so they
        // must outlive the refreshes.
        request.setDay(ReportDay(Today));
        connect(&request, &RecentProductionRequest::refresh, this,
                [&request, &pages] { pages.append(request.html()); });
        request.post();
    }

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so batches added or
    // deleted by one test never reach the next.
    void init() { ReportTesting::openDatabase(m_database, Seed); }

    // Runs after a failed check too. Requests local to a test are already destroyed by then.
    void cleanup() { m_database.reset(); }

    void days_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QStringList>("rows");
        // After midnight at the start of the day `days` before, today included.
        QTest::newRow("28 days") << 28 << QStringList{"Alpha=56", "Beta <i>=14"};
        // The window opens after midnight of 2024-03-29, so Beta's 3 lb batch at exactly that
        // instant is left out: 4 + 7 = 11.
        QTest::newRow("1 day") << 1 << QStringList{"Alpha=20", "Beta <i>=11"};
        // Counts from 2024-03-15, which takes in Alpha's batch at 10:00 that day: 16 + 20 = 36.
        QTest::newRow("15 days") << 15 << QStringList{"Alpha=36", "Beta <i>=14"};
        // One day more than 28 moves the start to 2024-03-01 and brings in the 100 lb batch: 56 +
        // 100 = 156.
        QTest::newRow("29 days") << 29 << QStringList{"Alpha=156", "Beta <i>=14"};
    }

    void days()
    {
        QFETCH(int, days);
        QFETCH(QStringList, rows);
        QSqlDatabase db = m_database->connection();
        // Gamma is in no expected list: its quantities are 0 and -2, and a coffee without a
        // positive weight must give no row.
        QCOMPARE(describe(RecentProductionRequest::query(db, days, ReportDay(Today))), rows);
    }

    void databaseDateByDefault()
    {
        // One second past midnight of the database's current date is inside a one-day window at
        // any hour, so the test doesn't depend on the time of day.
        QVERIFY(m_database->exec(QStringLiteral(
            "INSERT INTO roasting_log (\"time\", unroasted_id, unroasted_quantity, unroasted_total_quantity, "
            "roasted_id, roasted_quantity, transaction_type, machine) VALUES "
            "(CURRENT_DATE + time '00:00:01', '{}', '{}', 0, 203, 9, 'ROAST', 2)")));
        QSqlDatabase db = m_database->connection();
        QCOMPARE(describe(RecentProductionRequest::query(db, 1)), QStringList{"Gamma=9"});
    }

    void page_data()
    {
        // The unit travels as an int, which QTest can store as it is, and is cast back in page().
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("alpha");
        QTest::addColumn<QString>("beta");
        QTest::addColumn<QString>("total");
        // 56 lb over 28 days at scale 7 is 14 lb a week.
        QTest::newRow("pounds a week") << 7 << int(RecentProductionRequest::Pounds) << "14" << "3.5" << "17.5";
        // Pounds are divided by 2.2: 14 / 2.2 = 6.36364, and the total 17.5 / 2.2 = 7.95455.
        QTest::newRow("kilograms a week") << 7 << int(RecentProductionRequest::Kilograms) << "6.36364" << "1.59091"
                                          << "7.95455";
        QTest::newRow("pounds a day") << 1 << int(RecentProductionRequest::Pounds) << "2" << "0.5" << "2.5";
    }

    // Scale and unit only rebuild the page from the rows held.
    void page()
    {
        QFETCH(int, scale);
        QFETCH(int, unit);
        QFETCH(QString, alpha);
        QFETCH(QString, beta);
        QFETCH(QString, total);
        startStorage();
        RecentProductionRequest request;
        request.setDay(ReportDay(Today));
        RequestRecorder recorder;
        recorder.watch(&request);
        int refreshes = 0;
        connect(&request, &RecentProductionRequest::refresh, this, [&] { ++refreshes; });
        request.post();
        QVERIFY(recorder.waitFor(1));
        QTRY_VERIFY(request.loaded());
        QCOMPARE(refreshes, 1);

        request.setScale(scale);
        request.setUnit(RecentProductionRequest::WeightUnit(unit));
        request.setUnit(RecentProductionRequest::WeightUnit(unit)); // unchanged: nothing
        // One refresh for the first result, plus one for each setting that differs from its start,
        // taken as scale 7 and unit value 0. "pounds a day" gives 2, and the repeated setUnit must
        // add nothing.
        QCOMPARE(refreshes, 1 + (scale != 7) + (unit != 0));
        QVERIFY(!request.isInFlight());
        // Still one recorded result, so the new page came without a second query.
        QCOMPARE(recorder.results.size(), 1);
        // The name "Beta <i>" must come out escaped, or it would be read as markup.
        QCOMPARE(request.html(),
                 QStringLiteral("<html><div class=\"title\">Recent Production</div><div>&nbsp;</div><table><thead>"
                                "<tr><th class=\"head\">Roasted Coffee</th><th class=\"head\">Production</th></tr>"
                                "</thead><tbody><tr><td>Alpha</td><td>%1</td></tr><tr class=\"even\">"
                                "<td>Beta &lt;i&gt;</td><td>%2</td></tr></tbody><tfoot><tr><th class=\"foot\">"
                                "Total:</th><td class=\"foot\">%3</td></tr></tfoot></table></html>")
                     .arg(alpha, beta, total));
    }

    void changesBeforeTheFirstResultAreOnlyKept()
    {
        // Nothing is posted here, so storage isn't needed.
        RecentProductionRequest request;
        int refreshes = 0;
        connect(&request, &RecentProductionRequest::refresh, this, [&] { ++refreshes; });
        request.setDays(3);
        request.setScale(1);
        request.setUnit(RecentProductionRequest::Kilograms);
        QCOMPARE(refreshes, 0);
        QVERIFY(!request.isInFlight());
        QCOMPARE(request.days(), 3);
        QCOMPARE(request.scale(), 1);
        QCOMPARE(request.unit(), RecentProductionRequest::Kilograms);
    }

    // Typing 30 passes through 3: the page of the 3-day run is never divided
    // by 30, and the 30-day rows win whatever order the runs end in.
    void dayChangeWhileARunIsPending()
    {
        startStorage();
        RecentProductionRequest request;
        QStringList pages;
        postKeepingPages(request, pages);
        QTRY_VERIFY_WITH_TIMEOUT(request.loaded(), 20000);
        // Drops the 28-day page so that the count below covers only what the two changes cause.
        pages.clear();

        request.setDays(3);
        request.setDays(30);
        QTRY_VERIFY_WITH_TIMEOUT(!request.isInFlight(), 20000);
        // Thirty days reach back past 2024-03-02, so the 100 lb batch counts. The 3-day rows hold
        // only 20 lb of Alpha, which divided by 30 would show 4.66667 instead of 36.4.
        QCOMPARE(request.rowsDays(), 30);
        // Only the newest run shows: 156 lb over 30 days, a week's worth.
        QCOMPARE(pages.size(), 1);
        QVERIFY2(pages.last().contains(QLatin1String("<td>Alpha</td><td>36.4</td>")), qPrintable(pages.last()));
    }

    // A count changed before the first result: the first page divides by the
    // count it read, and the rows of the new count follow.
    void dayChangeBeforeTheFirstResult()
    {
        startStorage();
        RecentProductionRequest request;
        QStringList pages;
        postKeepingPages(request, pages);
        // Changed while the 28-day run is still pending. The first page must show 56 / 28 * 7 =
        // 14, the second 20 / 1 * 7 = 140.
        request.setDays(1);
        QTRY_COMPARE_WITH_TIMEOUT(pages.size(), 2, 20000);
        QVERIFY2(pages.at(0).contains(QLatin1String("<td>Alpha</td><td>14</td>")), qPrintable(pages.at(0)));
        QVERIFY2(pages.at(1).contains(QLatin1String("<td>Alpha</td><td>140</td>")), qPrintable(pages.at(1)));
        QTRY_VERIFY_WITH_TIMEOUT(!request.isInFlight(), 20000);
        // Checked again once nothing is in flight, so a late third page would be caught.
        QCOMPARE(pages.size(), 2);
        QCOMPARE(request.rowsDays(), 1);
    }

    void noBatches()
    {
        QVERIFY(m_database->exec(QStringLiteral("DELETE FROM roasting_log")));
        startStorage();
        RecentProductionRequest request;
        request.post();
        // An empty result still counts as loaded and gives a page with a total of 0.
        QTRY_VERIFY_WITH_TIMEOUT(request.loaded(), 20000);
        QVERIFY(request.html().endsWith(QLatin1String(
            "</thead><tbody></tbody><tfoot><tr><th class=\"foot\">Total:</th><td class=\"foot\">0</td>"
            "</tr></tfoot></table></html>")));
    }

    void window()
    {
        // The window is given no day, so the batch is dated from the database's current date: 56
        // lb three days back is inside both the 28-day and the 7-day window.
        QVERIFY(m_database->exec(QStringLiteral(
            "INSERT INTO roasting_log (\"time\", unroasted_id, unroasted_quantity, unroasted_total_quantity, "
            "roasted_id, roasted_quantity, transaction_type, machine) VALUES "
            "(CURRENT_DATE - 3 + time '08:00', '{}', '{}', 0, 203, 56, 'ROAST', 2)")));
        startStorage();
        // The window has no parent and is never deleted here. The QPointer turns null when closing
        // destroys it, which the last check waits for.
        QPointer<RecentProductionReport> window = new RecentProductionReport;
        window->show();
        QCOMPARE(window->windowTitle(), QStringLiteral("Recent Production - Quirel"));
        QCOMPARE(window->view()->title(), QStringLiteral("Recent Production"));
        QCOMPARE(ReportTesting::menuTitles(window), QStringList({"&File", "&Settings", "Reports"}));
        // Index 1 is "&Settings", as the title check above has established.
        QMenu *settings = window->menuBar()->actions().at(1)->menu();
        QCOMPARE(settings->actions().size(), 1);
        QMenu *units = settings->actions().at(0)->menu();
        QCOMPARE(units->title(), QStringLiteral("Weight Unit"));
        QCOMPARE(units->actions(), (QList<QAction *>{window->kilograms(), window->pounds()}));
        QVERIFY(window->pounds()->isChecked());
        QCOMPARE(window->daysToAverage()->value(), 28);
        QCOMPARE(window->daysToAverage()->minimum(), 1);
        QCOMPARE(window->daysToAverage()->maximum(), 99999);
        QCOMPARE(window->daysToScale()->value(), 7);

        QTRY_VERIFY_WITH_TIMEOUT(window->request()->loaded(), 20000);
        window->view()->completeTable();
        QVERIFY2(window->view()->toPlainText().contains(QLatin1String("Gamma\t14")) ||
                     window->view()->toPlainText().contains(QLatin1String("Gamma\n14")),
                 qPrintable(window->view()->toPlainText()));

        window->kilograms()->trigger();
        QVERIFY(window->kilograms()->isChecked());
        QVERIFY(!window->pounds()->isChecked());
        QVERIFY(!window->request()->isInFlight()); // no query for a unit
        window->view()->completeTable();
        QVERIFY(window->view()->toPlainText().contains(QLatin1String("6.36364")));

        // Typed day by day: every value on the way is a change of its own.
        window->daysToAverage()->clear();
        // The field is emptied first so that 7 is the whole number typed, not a digit added to 28.
        QTest::keyClicks(window->daysToAverage(), QStringLiteral("7"));
        // The count changes at once, while rowsDays() follows only when the new run has delivered
        // its rows.
        QCOMPARE(window->request()->days(), 7);
        QTRY_VERIFY_WITH_TIMEOUT(!window->request()->isInFlight(), 20000);
        QCOMPARE(window->request()->rowsDays(), 7);
        window->view()->completeTable();
        QVERIFY(window->view()->toPlainText().contains(QLatin1String("25.4545"))); // 56 / 2.2 a week
        window->close();
        QTRY_VERIFY(!window);
    }
};

QUIREL_DATABASE_TEST_MAIN(RecentProductionTest)

#include "tst_recentproduction.moc"
