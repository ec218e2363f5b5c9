/*
 * Checks which invoices a date range yields, first by calling the query directly and then through
 * the report window. The query tests hand the test database's connection to InvoicesRequest::query
 * and read the rows at once. The window tests set a range, wait for the request to finish, and
 * then compare its rows and page. Every test starts from the same seeded invoices, and a window
 * test must point the storage at that database before it creates a window.
 */
#include "DatabaseTestMain.h"
#include "DateRangeSelector.h"
#include "InvoicesReport.h"
#include "InvoicesRequest.h"
#include "LogCapture.h"
#include "QuirelReport.h"
#include "ReportTesting.h"
#include "TestDatabase.h"

#include <QComboBox>
#include <QPointer>

#include <memory>

namespace {
// Three invoices on 2024-03-05 (one at midnight), one a second before and one
// at midnight after that day.
const QStringList Seed = {
    "INSERT INTO invoices (id, invoice, vendor, \"time\") VALUES "
    "(1, 'A-1', 'Greenway', '2024-03-05 00:00:00'), "
    "(2, 'A-2', 'Greenway', '2024-03-06 00:00:00'), "
    "(3, 'B-7', 'Harbor & <Sons>', '2024-03-04 23:59:59'), "
    "(4, 'C-1', 'Origin', '2024-03-05 15:00:00'), "
    "(5, 'C-2', 'Origin', '2024-03-05 09:00:00'), "
    "(42, 'Z-42', 'Origin', '2023-01-10 12:00:00')",
    "INSERT INTO invoice_items (invoice_id, record_type, item_id, description, cost) VALUES "
    "(1, 'FEE', NULL, 'Shipping', 12.345), (1, 'FEE', NULL, 'Handling', 10), "
    "(2, 'FEE', NULL, 'Shipping', 20), (3, 'FEE', NULL, 'Shipping', 7.5), "
    "(5, 'FEE', NULL, 'Shipping', 1), (42, 'FEE', NULL, 'Shipping', 3)",
};

// Keeps the order of the rows, so one comparison checks both which invoices came back and how they
// were sorted.
QList<int> idsOf(const QList<InvoicesRequest::InvoiceRow> &rows)
{
    QList<int> ids;
    for (const auto &row : rows)
        ids.append(row.id);
    return ids;
}
} // namespace

class InvoicesReportTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_database;

    void startStorage() { ReportTesting::useForStorage(*m_database); }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so a renamed table does not
    // carry over to the next test.
    void init() { ReportTesting::openDatabase(m_database, Seed); }

    void cleanup() { m_database.reset(); }

    void ranges_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QList<int>>("ids");
        // Both days inclusive; same-day invoices newest first.
        QTest::newRow("one day") << QDate(2024, 3, 5) << QDate(2024, 3, 5) << QList<int>{4, 5, 1};
        // Id 3, one second before midnight on the 4th, is in; id 2, at midnight on the 6th, is
        // out.
        QTest::newRow("two days") << QDate(2024, 3, 4) << QDate(2024, 3, 5) << QList<int>{4, 5, 1, 3};
        QTest::newRow("the day after") << QDate(2024, 3, 6) << QDate(2024, 3, 6) << QList<int>{2};
        // Two null dates set no limits, so even id 42 from 2023 is expected.
        QTest::newRow("lifetime") << QDate() << QDate() << QList<int>{2, 4, 5, 1, 3, 42};
        // A null start lifts the end as well: id 2 is dated the 6th and still expected, although
        // the end is the 5th.
        QTest::newRow("open start") << QDate() << QDate(2024, 3, 5) << QList<int>{2, 4, 5, 1, 3, 42};
        // A reversed range is an empty result, not an error: ranges() still requires the query to
        // return true.
        QTest::newRow("from after to") << QDate(2024, 3, 6) << QDate(2024, 3, 5) << QList<int>{};
    }

    void ranges()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QList<int>, ids);
        QSqlDatabase db = m_database->connection();
        QList<InvoicesRequest::InvoiceRow> rows;
        QVERIFY(InvoicesRequest::query(db, start, end, &rows));
        QCOMPARE(idsOf(rows), ids);
    }

    void rowValues()
    {
        QSqlDatabase db = m_database->connection();
        QList<InvoicesRequest::InvoiceRow> rows;
        QVERIFY(InvoicesRequest::query(db, QDate(2024, 3, 4), QDate(2024, 3, 6), &rows));
        QCOMPARE(rows.size(), 5);
        // The order is 2, 4, 5, 1, 3, so index 3 is id 1, the invoice with two fee lines.
        const InvoicesRequest::InvoiceRow &first = rows.at(3);
        QCOMPARE(first.id, 1);
        QCOMPARE(first.date, QStringLiteral("2024-03-05"));
        QCOMPARE(first.vendor, QStringLiteral("Greenway"));
        QCOMPARE(first.invoice, QStringLiteral("A-1"));
        QCOMPARE(first.cost, QStringLiteral("22.35")); // 12.345 + 10, rounded by the database
        QCOMPARE(rows.at(0).cost, QStringLiteral("20.00"));
        // Row 1 is id 4. Its missing cost stays an empty text and does not become 0.00.
        QCOMPARE(rows.at(1).cost, QString()); // no lines
    }

    void windowFollowsTheRange()
    {
        startStorage();
        // The QPointer turns null when the window is destroyed, which is how the end of the test
        // sees that closing the window deletes it.
        QPointer<InvoicesReport> window = new InvoicesReport;
        window->show();
        QCOMPARE(window->windowTitle(), QStringLiteral("Invoices Report - Quirel"));
        QCOMPARE(window->view()->title(), QStringLiteral("Invoices"));
        QCOMPARE(ReportTesting::menuTitles(window), QStringList({QStringLiteral("&File"), QStringLiteral("Reports")}));
        // A new window shows today's invoices: none here.
        QCOMPARE(window->request()->startDate(), QDate::currentDate());
        // An empty list alone could also mean that no answer has come yet, so loading is awaited
        // before the rows are checked.
        QTRY_VERIFY_WITH_TIMEOUT(window->request()->isLoaded(), 20000);
        QVERIFY(window->request()->rows().isEmpty());

        window->dateRange()->setRange(QDate(2024, 3, 4), QDate(2024, 3, 5));
        QTRY_COMPARE_WITH_TIMEOUT(window->request()->rows().size(), 4, 20000);
        const QString html = window->request()->html();
        // The link target is the bare invoice id, the vendor's markup characters are escaped, and
        // id 4 without lines gets an empty cost cell.
        QVERIFY2(html.startsWith(QLatin1String(
                     "<html><div class=\"title\">Invoices</div><div>&nbsp;</div><table><thead><tr>"
                     "<th class=\"head\">Date</th><th class=\"head\">Vendor</th><th class=\"head\">Invoice</th>"
                     "<th class=\"head\">Cost</th></tr></thead><tbody>"
                     "<tr><td><a href=\"4\">2024-03-05</a></td><td>Origin</td><td>C-1</td><td></td></tr>"
                     "<tr><td><a href=\"5\">2024-03-05</a></td><td>Origin</td><td>C-2</td><td>1.00</td></tr>"
                     "<tr><td><a href=\"1\">2024-03-05</a></td><td>Greenway</td><td>A-1</td><td>22.35</td></tr>"
                     "<tr><td><a href=\"3\">2024-03-04</a></td><td>Harbor &amp; &lt;Sons&gt;</td><td>B-7</td>"
                     "<td>7.50</td></tr></tbody></table></html>")),
                 qPrintable(html));

        // "Lifetime": every invoice, newest first.
        auto *names = window->dateRange()->findChild<QComboBox *>();
        QVERIFY(names);
        // The index depends on the order of the selector's entries; adding one before "Lifetime"
        // means changing this number.
        names->setCurrentIndex(20);
        QTRY_COMPARE_WITH_TIMEOUT(idsOf(window->request()->rows()), (QList<int>{2, 4, 5, 1, 3, 42}), 20000);
        window->view()->completeTable();
        QVERIFY(window->view()->toPlainText().contains(QLatin1String("Harbor & <Sons>")));

        // A clicked invoice only logs its id.
        const QString before = window->view()->toHtml();
        LogCapture log;
        // Emitting the signal replaces a mouse click, with a URL shaped like the links in the
        // page. The unchanged HTML below shows that the view did not navigate.
        Q_EMIT window->view()->anchorClicked(QUrl(QStringLiteral("42")));
        QVERIFY(log.contains(QStringLiteral("42")));
        QCOMPARE(window->view()->toHtml(), before);
        window->close();
        QTRY_VERIFY(!window);
    }

    // A range whose invoices cannot be read does not show another range's.
    void failedRunSaysSo()
    {
        startStorage();
        QPointer<InvoicesReport> window = new InvoicesReport;
        window->dateRange()->setRange(QDate(2024, 3, 4), QDate(2024, 3, 5));
        QTRY_COMPARE_WITH_TIMEOUT(window->request()->rows().size(), 4, 20000);
        // Renaming the table makes the next query fail while the connection itself keeps working,
        // and it can be undone further down.
        QVERIFY(m_database->exec(QStringLiteral("ALTER TABLE invoices RENAME TO invoices_gone")));
        LogCapture log;
        window->dateRange()->setRange(QDate(2024, 3, 6), QDate(2024, 3, 6));
        QTRY_VERIFY_WITH_TIMEOUT(!window->request()->isReadable(), 20000);
        QVERIFY(window->request()->rows().isEmpty());
        QVERIFY(window->request()->html().contains(QLatin1String("<td>The invoices could not be read.</td>")));
        // Greenway was on the page of the previous range, so finding it here would mean that old
        // rows were kept.
        QVERIFY(!window->request()->html().contains(QLatin1String("Greenway")));
        QVERIFY(!log.messages().isEmpty()); // the database's error

        QVERIFY(m_database->exec(QStringLiteral("ALTER TABLE invoices_gone RENAME TO invoices")));
        window->dateRange()->setRange(QDate(2024, 3, 5), QDate(2024, 3, 6));
        QTRY_VERIFY_WITH_TIMEOUT(window->request()->isReadable(), 20000);
        // This range has four invoices, as the first one did, so the ids are compared and not just
        // the count.
        QCOMPARE(idsOf(window->request()->rows()), (QList<int>{2, 4, 5, 1}));
        window->close();
        QTRY_VERIFY(!window);
    }

    // Ranges posted one after another while runs are pending: the page is
    // the latest range's.
    void latestRangeWins()
    {
        startStorage();
        QPointer<InvoicesReport> window = new InvoicesReport;
        // The three ranges hold five invoices, invoice 2 and invoice 42, so the rows show which
        // run they came from.
        window->dateRange()->setRange(QDate(2024, 3, 4), QDate(2024, 3, 6));
        window->dateRange()->setRange(QDate(2024, 3, 6), QDate(2024, 3, 6));
        window->dateRange()->setRange(QDate(2023, 1, 10), QDate(2023, 1, 10));
        QTRY_COMPARE_WITH_TIMEOUT(idsOf(window->request()->rows()), QList<int>{42}, 20000);
        // Nothing older follows.
        QTRY_VERIFY_WITH_TIMEOUT(!window->request()->isInFlight(), 20000);
        // Checked again once no run is pending, because a late answer for an older range could
        // have replaced the right rows after the first match.
        QCOMPARE(idsOf(window->request()->rows()), QList<int>{42});
        window->close();
        QTRY_VERIFY(!window);
    }
};

QUIREL_DATABASE_TEST_MAIN(InvoicesReportTest)

#include "tst_invoicesreport.moc"
