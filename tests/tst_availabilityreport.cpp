/*
 * Checks the availability statement on a test database in three ways: against hand-worked numbers,
 * against the view-based statement, and through the page that the report window renders. Except
 * for the empty and the generated stock, a test fills the tables with seed() and then reads them
 * through AvailabilityRequest::query(), compareWithView() or the window's request(). The tests
 * share only m_database, which init() opens and cleanup() releases around each test function and
 * data row. The day written into the seeded rows must be the day the report is read for, because
 * rates and run-out dates are counted from it.
 */
#include "AvailabilityReport.h"
#include "AvailabilityRequest.h"
#include "DatabaseTestMain.h"
#include "GeneratedRoastery.h"
#include "QuirelReport.h"
#include "ReportTesting.h"
#include "ReportTable.h"
#include "StorageInterface.h"
#include "TestDatabase.h"

#include <QPointer>
#include <QSqlQuery>

#include <algorithm>
#include <memory>

namespace {
// The statement the report was first written with: the view per item, twice.
const char *const ViewStatement =
    "SELECT name || ' (' || id || ')', quantity, (SELECT conversion FROM lb_bag_conversion WHERE item = id), "
    "(SELECT cost FROM purchase WHERE item = id), (SELECT rate FROM coffee_history WHERE coffee_history.id = "
    "items.id), (SELECT out FROM coffee_history WHERE coffee_history.id = items.id) FROM items WHERE quantity > 0";

// A small stock, its use relative to `today` (an SQL date expression). Every
// row goes through the tables, so the triggers keep the stock.
QStringList stockStatements(const QString &today)
{
    // Eight items, of which seven keep a quantity above 0. The row counts in the tests below (7,
    // or 8 with one more item) depend on that, so an item added here changes them too.
    QStringList statements = {
        // Used steadily: 10 lb a day over the last 10 days, 150 lb left.
        "INSERT INTO coffees (id, name, unit, origin) VALUES (1001, 'Kenya AA', 'lb', 'Kenya')",
        "INSERT INTO purchase (\"time\", item, quantity, cost, vendor) VALUES (TODAY - 20, 1001, 250, 3.25, 'V')",
        "INSERT INTO lb_bag_conversion (item, conversion) VALUES (1001, 60)",
        // Never used, a bag size of 0.
        "INSERT INTO coffees (id, name, unit, origin) VALUES (1002, 'Brazil Santos', 'lb', 'Brazil')",
        "INSERT INTO purchase (\"time\", item, quantity, cost, vendor) VALUES (TODAY - 3, 1002, 80, 2.5, 'V')",
        "INSERT INTO lb_bag_conversion (item, conversion) VALUES (1002, 0)",
        // Used only today.
        "INSERT INTO coffees (id, name, unit, origin) VALUES (1003, 'Sumatra', 'lb', 'Indonesia')",
        "INSERT INTO purchase (\"time\", item, quantity, cost, vendor) VALUES (TODAY - 1, 1003, 40, 4, 'V')",
        "INSERT INTO lb_bag_conversion (item, conversion) VALUES (1003, 132)",
        "INSERT INTO use (\"time\", item, quantity) VALUES (TODAY + time '07:30', 1003, 4)",
        // Used up: not listed.
        "INSERT INTO coffees (id, name, unit, origin) VALUES (1004, 'Peru', 'lb', 'Peru')",
        "INSERT INTO purchase (\"time\", item, quantity, cost, vendor) VALUES (TODAY - 30, 1004, 20, 5, 'V')",
        "INSERT INTO use (\"time\", item, quantity) VALUES (TODAY - 25, 1004, 20)",
        // Counted, never bought nor used, no bag size.
        "INSERT INTO coffees (id, name, unit, origin) VALUES (1005, 'Yemen', 'lb', 'Yemen')",
        "INSERT INTO inventory (\"time\", item, quantity) VALUES (TODAY - 2, 1005, 12)",
        // A decaf coffee at an uneven rate: 10 lb over 3 days.
        "INSERT INTO decaf_coffees (id, name, unit, origin, decaf_method) "
        "VALUES (1006, 'Decaf Colombia', 'lb', 'Colombia', 'Swiss Water')",
        "INSERT INTO purchase (\"time\", item, quantity, cost, vendor) VALUES (TODAY - 5, 1006, 30, 6.1, 'V')",
        "INSERT INTO use (\"time\", item, quantity) VALUES (TODAY - 2 + time '09:00', 1006, 4), "
        "(TODAY + time '06:00', 1006, 6)",
        // Used only on a later day (entered ahead): no rate yet.
        "INSERT INTO coffees (id, name, unit, origin) VALUES (1007, 'Future lot', 'lb', 'Peru')",
        "INSERT INTO purchase (\"time\", item, quantity, cost, vendor) VALUES (TODAY - 1, 1007, 10, 1, 'V')",
        "INSERT INTO use (\"time\", item, quantity) VALUES (TODAY + 1 + time '08:00', 1007, 2)",
        // A roasted coffee with stock: no history of use.
        "INSERT INTO items (id, name, unit) VALUES (2001, 'House Blend', 'lb')",
        "INSERT INTO make (\"time\", item, quantity) VALUES (TODAY - 1, 2001, 5)",
    };
    // Day 0 is the report's own day and day 9 the earliest, so the uses span 10 days with both
    // ends counted. They take 10 * 10 = 100 lb of the 250 bought, which leaves the 150 lb the
    // tests expect.
    for (int day = 0; day < 10; ++day) {
        statements.append(QStringLiteral("INSERT INTO use (\"time\", item, quantity) "
                                         "VALUES (TODAY - %1 + time '10:00', 1001, 10)")
                              .arg(day));
    }
    // The date expression goes in with parentheses, so the "- 20" or "+ time" after it applies to
    // the whole expression. The search is case sensitive and hits the letters anywhere in a
    // statement, so no seeded name may contain TODAY in capitals.
    for (QString &statement : statements)
        statement.replace(QLatin1String("TODAY"), QStringLiteral("(%1)").arg(today));
    return statements;
}

// Returns the rows as sorted texts, so two statements can be compared by content. A failed
// statement gives an empty list, the same as a statement without rows; callers have to rule that
// out themselves.
QList<QStringList> rowsOf(QSqlDatabase db, const QString &statement)
{
    QSqlQuery query(db);
    // Numeric columns are fetched as text rather than as doubles, so a difference in a late digit
    // or in the number of decimals isn't rounded away before the comparison.
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!query.exec(statement)) {
        qWarning() << "statement failed" << statement;
        return {};
    }
    QList<QStringList> rows = ReportTesting::rowTexts(query);
    // The view's statement has no ORDER BY, so its row order is not fixed and must not decide the
    // comparison.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Finds a row by its display text, "name (id)", and returns null if there is none. The pointer
// refers into the list passed in, so that list must outlive it and stay unchanged; don't call this
// with a temporary whose row is used in a later statement.
const AvailabilityRequest::AvailabilityRow *findRow(const QList<AvailabilityRequest::AvailabilityRow> &rows,
                                                    const QString &coffee)
{
    for (const auto &row : rows) {
        if (row.coffee == coffee)
            return &row;
    }
    return nullptr;
}
} // namespace

// QtTest calls init() and cleanup() around each data row as well as each plain test. That is why
// the data rows further down can all insert the same item id 1101.
class AvailabilityReportTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_database;

    // Takes an SQL expression, not a value: a DATE literal where results are spelled out,
    // CURRENT_DATE where the statement or the window works out the day itself.
    bool seed(const QString &today) { return ReportTesting::execAll(*m_database, stockStatements(today)); }

    // Both statements in one transaction, so both see the same current date.
    void compareWithView()
    {
        // A failing QVERIFY returns from this helper only, not from the test that called it.
        // Callers therefore make it their last step.
        QSqlDatabase db = m_database->connection();
        QVERIFY(db.transaction());
        const QList<QStringList> viewRows = rowsOf(db, QString::fromLatin1(ViewStatement));
        const QList<QStringList> rewrittenRows = rowsOf(db, AvailabilityRequest::statement());
        QVERIFY(db.commit());
        // Without this check two failed statements would both give an empty list and compare as
        // equal.
        QVERIFY(!viewRows.isEmpty());
        QCOMPARE(rewrittenRows, viewRows);
    }

private Q_SLOTS:
    void init() { ReportTesting::openDatabase(m_database); }

    void cleanup() { m_database.reset(); }

    void rowsOnAFixedDay()
    {
        QVERIFY(seed(QStringLiteral("DATE '2026-03-30'")));
        QSqlDatabase db = m_database->connection();
        // The same day as in the seed above. One day later Kenya AA would have 11 days of use for
        // its 100 lb, and both its rate and its date would differ.
        const auto rows = AvailabilityRequest::query(db, ReportDay(QDate(2026, 3, 30)));
        // Eight items are seeded; Peru has bought 20 lb and used 20 lb, so its quantity is 0 and
        // it drops out.
        QCOMPARE(rows.size(), 7);
        QVERIFY(!findRow(rows, QStringLiteral("Peru (1004)")));

        struct Expected
        {
            const char *coffee;
            double quantity, bagConversion, unitCost, useRate;
            const char *availability;
        };
        // A missing bag size, cost or rate is read as 0 and a missing run-out as empty text, so a
        // stored bag size of 0 (Brazil) and no bag size at all (Yemen) look alike here. For
        // Sumatra 36 lb at 4 a day last 9 days, from 30 March to 8 April.
        const Expected expected[] = {
            {"Kenya AA (1001)", 150, 60, 3.25, 10, "2026-04-14"},      // 150 lb at 10 a day
            {"Brazil Santos (1002)", 80, 0, 2.5, 0, ""},              // never used
            {"Sumatra (1003)", 36, 132, 4, 4, "2026-04-08"},          // one day of use
            {"Yemen (1005)", 12, 0, 0, 0, ""},                        // no bag size, no cost
            {"Decaf Colombia (1006)", 20, 0, 6.1, 3.33, "2026-04-05"}, // 20 / (10 / 3) = 6 days
            {"Future lot (1007)", 8, 0, 1, 0, ""},                    // no day of use yet
            {"House Blend (2001)", 5, 0, 0, 0, ""},                   // not a coffee
        };
        for (const Expected &e : expected) {
            const auto *row = findRow(rows, QString::fromLatin1(e.coffee));
            // Stops before the row is dereferenced, and prints the coffee's name so the failing
            // entry of the loop can be told.
            QVERIFY2(row, e.coffee);
            QCOMPARE(row->quantity, e.quantity);
            QCOMPARE(row->bagConversion, e.bagConversion);
            QCOMPARE(row->unitCost, e.unitCost);
            // The comparison of doubles allows only a tiny relative error, so 3.33 passes only if
            // the rate was rounded to two decimals; the plain quotient 10 / 3 would fail.
            QCOMPARE(row->useRate, e.useRate);
            QCOMPARE(row->availability, QString::fromLatin1(e.availability));
        }
    }

    // The lateral aggregate gives the rows of the view, including coffees
    // never used, used only today, used up, decaf, and items that are no
    // coffee.
    void sameRowsAsTheView()
    {
        QVERIFY(seed(QStringLiteral("CURRENT_DATE")));
        compareWithView();
    }

    void sameRowsAsTheViewOnYearsOfData()
    {
        // No expected rows are spelled out here; the view is the reference. The sizes can be
        // changed without touching other numbers, as long as some item stays in stock, since
        // compareWithView() rejects an empty result.
        GeneratedRoastery::Size size;
        size.years = 2;
        size.batches = 6000;
        size.uses = 12800;
        size.greenCoffees = 600;
        size.invoices = 180;
        size.invoiceLines = 840;
        size.roastedCoffees = 20;
        size.currentCoffees = 8;
        QVERIFY(GeneratedRoastery(QDate::currentDate(), size).write(*m_database));
        compareWithView();
    }

    void windowShowsTheStock()
    {
        QVERIFY(seed(QStringLiteral("CURRENT_DATE")));
        // The name holds a tag, quotes and a "%1", so it would come out changed if the page took
        // it as markup or filled in text over it with QString::arg(). The row sets its quantity
        // directly and has no purchase, so it adds 1 lb and no value to the totals.
        QVERIFY(m_database->exec(QStringLiteral(
            "INSERT INTO items (id, name, unit, quantity) VALUES (3001, '<img src=\"/dev/zero\"> %1', 'lb', 1)")));
        // Must come before the window is created: the window is given no connection of its own.
        ReportTesting::useForStorage(*m_database);

        // The QPointer turns null when the window is destroyed, which lets the end of the test see
        // that closing also deletes it.
        QPointer<AvailabilityReport> window = new AvailabilityReport;
        window->show();
        QCOMPARE(window->windowTitle(), QStringLiteral("Inventory and Availability Report - Quirel"));
        QCOMPARE(window->view()->title(), QStringLiteral("Inventory and Availability"));
        QCOMPARE(ReportTesting::menuTitles(window), QStringList({QStringLiteral("&File"), QStringLiteral("Reports")}));

        // The rows arrive after the constructor has returned. The macro keeps the event loop
        // running while it waits, and rows() and html() are read only once loading has ended.
        QTRY_VERIFY_WITH_TIMEOUT(window->request()->isLoaded(), 20000);
        const QList<AvailabilityRequest::AvailabilityRow> rows = window->request()->rows();
        QCOMPARE(rows.size(), 8);
        const QString html = window->request()->html();
        // 150 lb, 60 lb bags, 3.25 a pound.
        QVERIFY2(html.contains(QLatin1String("<td>Kenya AA (1001)</td><td>150</td><td>2.5</td><td>3.25</td>"
                                             "<td>487.5</td><td>10</td>")),
                 qPrintable(html));
        // No bag size, or one of 0: no bag count, never "inf".
        QVERIFY(html.contains(QLatin1String("<td>Brazil Santos (1002)</td><td>80</td><td></td><td>2.5</td>"
                                            "<td>200</td><td>0</td><td></td></tr>")));
        QVERIFY(html.contains(QLatin1String("<td>Yemen (1005)</td><td>12</td><td></td><td>0</td><td>0</td>")));
        // Searches the whole page, not just the bag column, so any lower-case "inf" in a seeded
        // name or a heading would fail it too.
        QVERIFY(!html.contains(QLatin1String("inf")));
        // Typed names show as typed and leave the page alone.
        QVERIFY(html.contains(QLatin1String("<td>&lt;img src=&quot;/dev/zero&quot;&gt; %1 (3001)</td>")));
        QVERIFY(!html.contains(QLatin1String("<img")));
        // Totals: 150 + 80 + 36 + 12 + 20 + 8 + 5 + 1 lb; 487.5 + 200 + 144 + 122 + 8 in stock.
        QVERIFY2(html.endsWith(QLatin1String("<tfoot><tr><th class=\"foot\">Totals:</th><td class=\"foot\">312</td>"
                                            "<td class=\"foot\"></td><td class=\"foot\"></td>"
                                            "<td class=\"foot\">961.5</td><td class=\"foot\"></td>"
                                            "<td class=\"foot\"></td></tr></tfoot></table></html>")),
                qPrintable(html));
        window->view()->completeTable();
        const QString shown = window->view()->toPlainText();
        // The plain text shows the characters that the entities stand for, so the name reads here
        // as it was typed, while the page source holds it escaped.
        QVERIFY(shown.contains(QLatin1String("<img src=\"/dev/zero\"> %1 (3001)")));
        QVERIFY(shown.contains(QLatin1String("961.5")));
        window->close();
        QTRY_VERIFY(!window);
    }

    void emptyStock()
    {
        ReportTesting::useForStorage(*m_database);
        QPointer<AvailabilityReport> window = new AvailabilityReport;
        // The window is never shown in this test, so loading must not depend on show(). An empty
        // result must also count as loaded, or this would wait until the timeout.
        QTRY_VERIFY_WITH_TIMEOUT(window->request()->isLoaded(), 20000);
        const QString html = window->request()->html();
        QVERIFY2(html.contains(QLatin1String("</tr></thead><tbody></tbody><tfoot><tr><th class=\"foot\">Totals:</th>"
                                            "<td class=\"foot\">0</td><td class=\"foot\"></td><td class=\"foot\"></td>"
                                            "<td class=\"foot\">0</td>")),
                qPrintable(html));
        window->close();
        QTRY_VERIFY(!window);
    }

    void ratesAndRunOutsBeyondTheCastsAreRead_data()
    {
        QTest::addColumn<QStringList>("rows"); // TODAY stands for the report's day
        QTest::addColumn<double>("useRate");
        QTest::addColumn<QString>("availability");
        const QString coffee = QStringLiteral(
            "INSERT INTO coffees (id, name, unit, origin) VALUES (1101, 'Big lot', 'lb', 'Kenya')");
        // 0.001 lb over 1001 days is about 0.000001 a day, which rounds to a rate of 0. The stock
        // divided by the unrounded rate gives about 10^15 days, far above 2147483647.
        QTest::newRow("a run-out past the largest integer of days")
            << QStringList{coffee,
                           "INSERT INTO purchase (\"time\", item, quantity, cost, vendor) "
                           "VALUES (TODAY - 1000, 1101, 1000000000, 1, 'V')",
                           "INSERT INTO use (\"time\", item, quantity) VALUES (TODAY - 1000, 1101, 0.001)"}
            << 0.0 << QString();
        // 2146000000 lb are left at 1 a day. That number of days still fits a 32-bit integer, so
        // it is the date addition that goes out of range here, not the day count.
        QTest::newRow("a run-out past the last date")
            << QStringList{coffee,
                           "INSERT INTO purchase (\"time\", item, quantity, cost, vendor) "
                           "VALUES (TODAY - 1, 1101, 2146000001, 1, 'V')",
                           "INSERT INTO use (\"time\", item, quantity) VALUES (TODAY + time '08:00', 1101, 1)"}
            << 1.0 << QString();
        // 3000000 days are about 8214 years, which leads to a year past 10000. The rate is still
        // given; only the date stays empty.
        QTest::newRow("a run-out after the year 9999")
            << QStringList{coffee,
                           "INSERT INTO purchase (\"time\", item, quantity, cost, vendor) "
                           "VALUES (TODAY - 1, 1101, 3000001, 1, 'V')",
                           "INSERT INTO use (\"time\", item, quantity) VALUES (TODAY + time '08:00', 1101, 1)"}
            << 1.0 << QString();
        // The rate 1000000000.005 rounds up to 1000000000.01. The 1999999999.995 lb left last a
        // hair under 2 days, and the expected 1 April is 2 days after 30 March, so the day count
        // must not be cut down to 1.
        QTest::newRow("a daily use past numeric(10,2)")
            << QStringList{coffee,
                           "INSERT INTO purchase (\"time\", item, quantity, cost, vendor) "
                           "VALUES (TODAY - 1, 1101, 3000000000, 1, 'V')",
                           "INSERT INTO use (\"time\", item, quantity) "
                           "VALUES (TODAY + time '08:00', 1101, 1000000000.005)"}
            << 1000000000.01 << QStringLiteral("2026-04-01");
    }
    // Rows of sane weights whose rate or run-out overflowed the statement's
    // casts, which failed the report for every item.
    void ratesAndRunOutsBeyondTheCastsAreRead()
    {
        QFETCH(QStringList, rows);
        QFETCH(double, useRate);
        QFETCH(QString, availability);
        QVERIFY(seed(QStringLiteral("DATE '2026-03-30'")));
        for (QString &statement : rows)
            statement.replace(QLatin1String("TODAY"), QLatin1String("DATE '2026-03-30'"));
        QVERIFY(ReportTesting::execAll(*m_database, rows));
        QSqlDatabase db = m_database->connection();
        // Starts as the opposite of the expected outcome, so the test fails if query() leaves the
        // flag alone. The next test starts it at true for the same reason.
        bool readable = false;
        const auto read = AvailabilityRequest::query(db, ReportDay(QDate(2026, 3, 30)), &readable);
        QVERIFY(readable);
        // The seven seeded items plus the big lot: an extreme item must neither vanish nor take
        // the others with it.
        QCOMPARE(read.size(), 8);
        const auto *row = findRow(read, QStringLiteral("Big lot (1101)"));
        QVERIFY(row);
        QCOMPARE(row->useRate, useRate);
        QCOMPARE(row->availability, availability);
        QCOMPARE(findRow(read, QStringLiteral("Kenya AA (1001)"))->availability, QStringLiteral("2026-04-14"));
    }

    // A second purchase row of one item fails the statement, as the
    // sub-select always did: no rows, and a page that says so instead of
    // totals.
    void secondPurchaseFailsTheStatement()
    {
        QVERIFY(seed(QStringLiteral("DATE '2026-03-30'")));
        QVERIFY(m_database->exec(QStringLiteral(
            "INSERT INTO purchase (\"time\", item, quantity, cost, vendor) VALUES ('2026-03-01', 1001, 1, 3, 'V')")));
        QSqlDatabase db = m_database->connection();
        bool readable = true;
        // An empty list alone could also mean an empty stock; only the flag tells the two apart.
        QVERIFY(AvailabilityRequest::query(db, ReportDay(QDate(2026, 3, 30)), &readable).isEmpty());
        QVERIFY(!readable);
        // Builds the page straight from a failed read, without a window. In contrast, an empty
        // stock that was read does show a totals row, with zeros.
        const QString html = AvailabilityRequest::tableOf({}, false).html();
        QVERIFY2(html.contains(QLatin1String("The stock could not be read.")), qPrintable(html));
        QVERIFY(!html.contains(QLatin1String("Totals:")));
    }
};

QUIREL_DATABASE_TEST_MAIN(AvailabilityReportTest)

#include "tst_availabilityreport.moc"
