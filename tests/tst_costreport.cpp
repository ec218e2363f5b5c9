/*
 * Checks what the green coffee in each roasted coffee costs, at three levels: the arithmetic for
 * one blend, the rows read from the database, and the finished page in its window. Each test gets
 * its own database from init(), and those that need coffees fill it with the same seed, sometimes
 * adding or breaking something first. Tests with a window must point the storage at that database
 * before creating it, then wait until the request has loaded before reading its html. Costs that
 * are unknown, zero or unreadable have to stay distinguishable throughout.
 */
#include "CostReport.h"
#include "CostRequest.h"
#include "DatabaseTestMain.h"
#include "QuirelReport.h"
#include "ReportTable.h"
#include "ReportTesting.h"
#include "TestDatabase.h"
#include "TextHelpers.h"

#include <QPointer>

#include <cmath>
#include <memory>

namespace {
// Green coffees 5 and 7 at 4.00 and 6.00 a pound; 9 has no purchase.
// "Alpha Blend" was last roasted from {5,7} weighing {10,30} (unapproved);
// its approved roasts of that blend have ratios 1.2, 1.24 and 1.3. A roast of
// {7,5} and one without roasted weight are of no account.
const QStringList Seed = {
    "INSERT INTO coffees (id, name, unit, origin) VALUES (5, 'Kenya', 'lb', 'Kenya'), "
    "(7, 'Brazil', 'lb', 'Brazil'), (9, 'Gift lot', 'lb', 'Peru')",
    "INSERT INTO purchase (\"time\", item, quantity, cost, vendor) VALUES ('2026-01-01', 5, 500, 4.00, 'V'), "
    "('2026-01-01', 7, 500, 6.00, 'V')",
    "INSERT INTO items (id, name, unit) VALUES (201, 'Alpha Blend', 'lb'), (202, 'Zeta Dark', 'lb'), "
    "(203, 'Beta <b>Bold</b> & %1', 'lb'), (204, 'Mid Roast', 'lb'), (205, 'Gift Roast', 'lb'), "
    "(206, 'Retired', 'lb')",
    "INSERT INTO current_items (item) VALUES (202), (204), (201), (203), (205)",
    "INSERT INTO roasting_log (\"time\", unroasted_id, unroasted_quantity, unroasted_total_quantity, "
    "roasted_id, roasted_quantity, transaction_type, machine, approval) VALUES "
    "('2026-02-01 08:00', '{5,7}', '{3,9}', 12, 201, 10, 'ROAST', 1, true), "
    "('2026-02-02 08:00', '{5,7}', '{3.1,9.3}', 12.4, 201, 10, 'ROAST', 1, true), "
    "('2026-02-03 08:00', '{5,7}', '{3.25,9.75}', 13, 201, 10, 'ROAST', 1, true), "
    "('2026-02-04 08:00', '{7,5}', '{9,3}', 24, 201, 12, 'ROAST', 1, true), "
    "('2026-02-05 08:00', '{5,7}', '{3,9}', 12, 201, 0, 'ROAST', 1, true), "
    "('2026-02-06 08:00', '{5,7}', '{10,30}', 40, 201, 32, 'ROAST', 1, false), "
    // Latest roast weighing nothing: no blend cost.
    "('2026-02-01 09:00', '{5}', '{0}', 0, 203, 0, 'ROAST', 1, true), "
    // Approved roasts of another blend only.
    "('2026-02-01 10:00', '{5}', '{12}', 12, 204, 10, 'ROAST', 1, true), "
    "('2026-02-02 10:00', '{7}', '{12}', 12, 204, 10, 'ROAST', 1, false), "
    // A green coffee without purchase cost counts 0: half the blend at 4.
    "('2026-02-01 11:00', '{5,9}', '{6,6}', 12, 205, 10, 'ROAST', 1, true), "
    "('2026-02-01 12:00', '{5}', '{12}', 12, 206, 10, 'ROAST', 1, true)",
};
} // namespace

// The database is replaced for each test, which the tests rely on: some rename a table or a
// column, and one expects no coffees at all.
class CostReportTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_database;

    // False if a statement fails, so callers wrap it in QVERIFY and stop before checking results
    // against a half-filled database.
    bool seed() { return ReportTesting::execAll(*m_database, Seed); }

private Q_SLOTS:
    void init() { ReportTesting::openDatabase(m_database); }

    void cleanup() { m_database.reset(); }

    void blendCost_data()
    {
        QTest::addColumn<QString>("ids");
        QTest::addColumn<QString>("weights");
        QTest::addColumn<double>("cost");
        // Each cost counts by its share of the weight: 4 x 10/40 + 6 x 30/40 = 5.5.
        QTest::newRow("shares") << "{5,7}" << "{10,30}" << 5.5;
        QTest::newRow("one coffee") << "{7}" << "{12}" << 6.0;
        // Coffee 9 is not in the cost table and counts 0, yet its weight still counts: (4 x 6 + 0
        // x 6) / 12 = 2.
        QTest::newRow("no cost known") << "{5,9}" << "{6,6}" << 2.0;
        // The weight without an id adds to the total but brings no cost: 4 x 5 / 10 = 2.
        QTest::newRow("fewer ids than weights") << "{5}" << "{5,5}" << 2.0;
        // With no weight there are no shares, so NaN stands here for "no finite result".
        QTest::newRow("weights sum to 0") << "{5,7}" << "{0,0}" << qQNaN();
        QTest::newRow("never roasted") << "" << "" << qQNaN();
    }

    void blendCost()
    {
        QFETCH(QString, ids);
        QFETCH(QString, weights);
        QFETCH(double, cost);
        const QHash<int, double> costs = {{5, 4.0}, {7, 6.0}};
        const double result = CostRequest::blendCost(sqlArrayToList(ids), sqlArrayToList(weights), costs);
        // NaN equals nothing, itself included, so it cannot be compared as an expected value. The
        // check accepts an infinite result as well as NaN.
        if (std::isnan(cost))
            QVERIFY(!std::isfinite(result));
        else
            QCOMPARE(result, cost);
    }

    void costsPerRoastedCoffee()
    {
        QVERIFY(seed());
        QSqlDatabase db = m_database->connection();
        // The seed makes the coffees current in the order 202, 204, 201, 203, 205, which matches
        // neither their ids nor their names, so the sorted names below cannot come about by
        // chance.
        const QList<CostRequest::CostRow> rows = CostRequest::query(db);
        QStringList names;
        for (const auto &row : rows)
            names.append(row.name);
        // By name, from the outer statement; the retired coffee not listed.
        QCOMPARE(names, QStringList({"Alpha Blend", "Beta <b>Bold</b> & %1", "Gift Roast", "Mid Roast", "Zeta Dark"}));

        QCOMPARE(rows.at(0).id, 201);
        QVERIFY(rows.at(0).hasCost);
        // The blend costs 5.5 and the lowest approved ratio is 12 / 10, giving 6.60.
        QCOMPARE(QString::number(rows.at(0).minCost, 'f', 2), QStringLiteral("6.60"));
        // 13 / 10 x 5.5 = 7.15. If the {7,5} roast counted, its ratio 24 / 12 would make this
        // 11.00.
        QCOMPARE(QString::number(rows.at(0).maxCost, 'f', 2), QStringLiteral("7.15"));
        // The ratios 1.2, 1.24 and 1.3 average 1.2467, times 5.5 gives 6.86.
        QCOMPARE(QString::number(rows.at(0).meanCost, 'f', 2), QStringLiteral("6.86"));
        QVERIFY(!rows.at(1).hasCost); // weighs nothing
        QVERIFY(rows.at(2).hasCost);
        QCOMPARE(QString::number(rows.at(2).meanCost, 'f', 2), QStringLiteral("2.40")); // 1.2 x 2.00
        QVERIFY(rows.at(3).hasCost);
        // The latest roast is of {7}, so the blend has a cost and hasCost holds; the approved
        // roast is of {5} and gives no ratio. This differs from Zeta Dark, which has no blend to
        // cost.
        QCOMPARE(rows.at(3).minCost, 0.0); // no approved roast of its latest blend
        QVERIFY(!rows.at(4).hasCost); // never roasted
    }

    // Neither a second roast at the same time as the latest, on another
    // machine and of the same blend, nor a coffee current twice over
    // changes the page.
    void page_data()
    {
        QTest::addColumn<QString>("extra");
        // The null string tells page() to add nothing to the seed.
        QTest::newRow("latest roasts on one machine") << QString();
        // Picking the latest roast by its time alone would match two rows here and could list
        // Alpha Blend twice or count its ratios double.
        QTest::newRow("latest roast tied on two machines")
            << QStringLiteral("INSERT INTO roasting_log (\"time\", unroasted_id, unroasted_quantity, "
                              "unroasted_total_quantity, roasted_id, roasted_quantity, transaction_type, "
                              "machine, approval) VALUES "
                              "('2026-02-06 08:00', '{5,7}', '{10,30}', 40, 201, 32, 'ROAST', 2, false)");
        QTest::newRow("a coffee current twice") << QStringLiteral("INSERT INTO current_items (item) VALUES (201)");
    }
    void page()
    {
        QFETCH(QString, extra);
        QVERIFY(seed());
        if (!extra.isEmpty())
            QVERIFY(m_database->exec(extra));
        // Has to come before the window is created, as the report takes its data from the storage
        // and not from a connection passed in.
        ReportTesting::useForStorage(*m_database);
        // The QPointer turns null when the window is deleted, which is how the end of the test
        // sees that closing it also frees it.
        QPointer<CostReport> window = new CostReport;
        window->show();
        QCOMPARE(window->windowTitle(), QStringLiteral("Cost of Green Coffee for Roasted Coffee - Quirel"));
        QCOMPARE(window->view()->title(), QStringLiteral("Cost of Green Coffee for Roasted Coffee"));
        QCOMPARE(ReportTesting::menuTitles(window), QStringList({QStringLiteral("&File"), QStringLiteral("Reports")}));
        QTRY_VERIFY_WITH_TIMEOUT(window->request()->isLoaded(), 20000);
        // Compared whole, so order, row classes and empty cells all count. The markup in Beta's
        // name must come out escaped and its %1 untouched, which would fail if the name went
        // through a further arg() call.
        QCOMPARE(window->request()->html(),
                 QStringLiteral("<html><div class=\"title\">Cost of Green Coffee for Roasted Coffee</div>"
                                "<div>&nbsp;</div><table><thead><tr><th class=\"head\">Coffee</th>"
                                "<th class=\"head\">Min Cost</th><th class=\"head\">Max Cost</th>"
                                "<th class=\"head\">Mean Cost</th></tr></thead><tbody>"
                                "<tr><td>Alpha Blend</td><td>6.60</td><td>7.15</td><td>6.86</td></tr>"
                                "<tr class=\"even\"><td>Beta &lt;b&gt;Bold&lt;/b&gt; &amp; %1</td><td></td><td></td>"
                                "<td></td></tr>"
                                "<tr><td>Gift Roast</td><td>2.40</td><td>2.40</td><td>2.40</td></tr>"
                                "<tr class=\"even\"><td>Mid Roast</td><td>0.00</td><td>0.00</td><td>0.00</td></tr>"
                                "<tr><td>Zeta Dark</td><td></td><td></td><td></td></tr>"
                                "</tbody></table></html>"));
        window->view()->completeTable();
        // Once rendered, the escaped name has to read as it was stored.
        QVERIFY(window->view()->toPlainText().contains(QLatin1String("Beta <b>Bold</b> & %1")));
        window->close();
        QTRY_VERIFY(!window);
    }

    // A numeric NaN stored as a weight counts as above 0 in the database;
    // its ratio shows as an empty cell, never as "nan".
    void notANumberFromTheDatabase()
    {
        QVERIFY(ReportTesting::execAll(*m_database, Seed));
        // This roast is now the latest, with the same blend at 5.5. PostgreSQL sorts NaN above all
        // numbers, so the minimum stays 1.2 x 5.5 = 6.60 while the maximum and the mean become
        // NaN.
        QVERIFY(m_database->exec(QStringLiteral(
            "INSERT INTO roasting_log (\"time\", unroasted_id, unroasted_quantity, unroasted_total_quantity, "
            "roasted_id, roasted_quantity, transaction_type, machine, approval) VALUES "
            "('2026-02-07 08:00', '{5,7}', '{10,30}', 40, 201, 'NaN', 'ROAST', 1, true)")));
        QSqlDatabase db = m_database->connection();
        const QList<CostRequest::CostRow> rows = CostRequest::query(db);
        QCOMPARE(rows.size(), 5);
        const QString html = CostRequest::tableOf(rows).html();
        QVERIFY2(html.contains(QLatin1String("<td>Alpha Blend</td><td>6.60</td><td></td><td></td></tr>")),
                 qPrintable(html));
        QVERIFY(!html.contains(QLatin1String("nan")));
    }

    // A statement that fails gives a page that says so, never costs of 0.
    void costsThatCannotBeReadAreNotShownAsZeros_data()
    {
        QTest::addColumn<QString>("breaking");
        QTest::newRow("green costs") << QStringLiteral("ALTER TABLE purchase RENAME TO purchase_gone");
        QTest::newRow("current coffees")
            << QStringLiteral("ALTER TABLE roasting_log RENAME COLUMN approval TO approval_gone");
        // The schema allows it; the green costs' sub-select then fails on
        // that coffee's row, after the rows before it came.
        QTest::newRow("a green coffee bought twice")
            << QStringLiteral("INSERT INTO purchase (\"time\", item, quantity, cost, vendor) "
                              "VALUES ('2026-01-02', 7, 100, 6.50, 'V')");
    }
    void costsThatCannotBeReadAreNotShownAsZeros()
    {
        QFETCH(QString, breaking);
        QVERIFY(seed());
        QVERIFY(m_database->exec(breaking));
        QSqlDatabase db = m_database->connection();
        // Starts as true, so the check below shows that query() itself reported the failure.
        bool readable = true;
        // Empty even where some rows were read before the error. An empty list alone is no sign of
        // failure, since a database without current coffees gives one too.
        QVERIFY(CostRequest::query(db, &readable).isEmpty());
        QVERIFY(!readable);

        ReportTesting::useForStorage(*m_database);
        QPointer<CostReport> window = new CostReport;
        QTRY_VERIFY_WITH_TIMEOUT(window->request()->isLoaded(), 20000);
        const QString html = window->request()->html();
        QVERIFY2(html.contains(QLatin1String("The costs could not be read.")), qPrintable(html));
        // "0.00" is a proper cell on a good page, as for Mid Roast, so here it would pass off a
        // failed read as a cost.
        QVERIFY2(!html.contains(QLatin1String("0.00")), qPrintable(html));
        window->close();
        QTRY_VERIFY(!window);
    }

    // Runs without the seed: no current coffees is a valid state and gives the table's head with
    // an empty body, not the failure message.
    void noCurrentCoffees()
    {
        ReportTesting::useForStorage(*m_database);
        QPointer<CostReport> window = new CostReport;
        QTRY_VERIFY_WITH_TIMEOUT(window->request()->isLoaded(), 20000);
        QVERIFY(window->request()->rows().isEmpty());
        QVERIFY(window->request()->html().endsWith(QLatin1String("</tr></thead><tbody></tbody></table></html>")));
        window->close();
        QTRY_VERIFY(!window);
    }
};

QUIREL_DATABASE_TEST_MAIN(CostReportTest)

#include "tst_costreport.moc"
