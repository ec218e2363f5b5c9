/*
 * Tests the batch log and the batch details from the stored rows through the requests and their
 * HTML up to the windows that show them. init() opens a database before each test and makes it the
 * storage the windows work on; seedBatches() then adds batches chosen to lie on the edges of the
 * date range, with odd names and weights. Requests answer later through a refresh signal, so the
 * tests create a spy, post or open a window, and wait. Windows a test leaves open are deleted in
 * cleanup() before the database goes.
 */
#include "Application.h"
#include "Batch.h"
#include "BatchDetailsReport.h"
#include "BatchDetailsRequest.h"
#include "BatchLogReport.h"
#include "BatchLogRequest.h"
#include "DatabaseTestMain.h"
#include "DateRangeSelector.h"
#include "FileDialogAnswer.h"
#include "LaunchWindow.h"
#include "NamedDateRange.h"
#include "QuirelReport.h"
#include "ReportTesting.h"
#include "ReportTable.h"
#include "ReportsMenu.h"
#include "Roaster.h"
#include "RoastingWindow.h"
#include "TestDatabase.h"
#include "TestMachine.h"
#include "TestSession.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextTable>
#include <QtTest>

#include <memory>

namespace {
// Closes a cell and a table if put into a page unescaped, and ends in %1, which a later
// QString::arg() on the finished text would replace. Both must come through as plain text.
const QString Hostile = QStringLiteral("<img src=\"/dev/zero\"></td></table> %1");

// Expects yyyy-MM-dd. Other text gives an invalid date, which stands for no limit in these tests.
QDate day(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// A separator becomes "-", so one list comparison covers texts, order and grouping of a menu.
QStringList entryTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Returns an empty array when the resource cannot be opened, so a caller that relies on the
// content has to check for that.
QByteArray roastLog()
{
    QFile file(QStringLiteral(":/roastlog/golden.xml"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QStringList> rowsOf(QSqlDatabase db, const QString &statement, const QDate &start, const QDate &end)
{
    QSqlQuery query(db);
    query.prepare(statement);
    // A statement without a WHERE clause has no placeholders, so the dates are bound only when
    // both are valid.
    if (start.isValid() && end.isValid()) {
        query.bindValue(QStringLiteral(":startDate"), start.toString(Qt::TextDate));
        // The day after the end is bound because the statement compares with "less than": for
        // 2024-03-05 the limit is midnight of 2024-03-06, which takes in the whole day.
        query.bindValue(QStringLiteral(":endDate"), end.addDays(1).toString(Qt::TextDate));
    }
    // A failed statement becomes one row with a single text, so it cannot pass for a range without
    // batches.
    if (!query.exec())
        return {{QStringLiteral("failed")}};
    return ReportTesting::rowTexts(query);
}
} // namespace

class BatchReportsTest : public QObject
{
    Q_OBJECT

private:
    // Opened anew by init() and reset by cleanup(), so no test sees the rows of another.
    std::unique_ptr<TestDatabase> m_database;

    bool exec(const QString &statement) { return m_database->exec(statement); }

    void seedBatches()
    {
        // The dollar quotes take the name literally, with its own quotes and tags. arg() replaces
        // the %1 of the statement once and leaves the %1 inside the inserted name alone.
        QVERIFY(exec(QStringLiteral("INSERT INTO items (id, name, unit) VALUES (201, 'House Blend', 'lb'), "
                                    "(202, $$%1$$, 'lb')").arg(Hostile)));
        // The stored name becomes "Brazil <b>%2</b>": markup and a place marker again, this time
        // for a green coffee.
        QVERIFY(exec(QStringLiteral(
            "INSERT INTO coffees (id, name, unit, quantity, origin) VALUES (101, 'Kenya AA', 'lb', 500, 'Kenya'), "
            "(102, $$Brazil <b>%1</b>$$, 'lb', 500, 'Brazil')").arg(QStringLiteral("%2"))));
        // Around 2024-03-05 there is one batch the day before, one at each midnight, one with
        // milliseconds, one with zero weights and one in the last second of the day whose
        // roasted_id 999 has no item. Only the batch of 14:30 has a file.
        QVERIFY(exec(QStringLiteral(
            "INSERT INTO roasting_log (time, unroasted_id, unroasted_quantity, unroasted_total_quantity, "
            "roasted_id, roasted_quantity, transaction_type, machine, files) VALUES "
            "('2024-03-04 12:00', '{101}', '{10}', 10, 201, 8, 'ROAST', 1, '{}'), "
            "('2024-03-05 00:00:00.000', '{101}', '{10}', 10, 201, 8, 'ROAST', 1, '{}'), "
            "('2024-03-05 14:30:00.123', '{101,102}', '{6,4}', 10, 202, 8.5, 'ROAST', 1, '{7}'), "
            "('2024-03-05 18:00', '{101}', '{0}', 0, 201, 0, 'ROAST', 2, '{}'), "
            "('2024-03-05 23:59:59', '{101}', '{12}', 12, 999, 10, 'ROAST', 1, '{}'), "
            "('2024-03-06 00:00:00', '{101}', '{10}', 10, 201, 9, 'ROAST', 1, '{}')")));
    }

    // The roast log of the batch of 2024-03-05 14:30:00.123 (file 7).
    bool storeRoastLog(const QByteArray &document)
    {
        QSqlQuery insert(m_database->connection());
        // Number 7 is the one the batch of 14:30 lists in its files, which is how the details find
        // this log.
        insert.prepare(QStringLiteral(
            "INSERT INTO files (id, name, type, note, file) VALUES (7, 'Kenya plan', 'profile', NULL, :file)"));
        // Bound as a byte array, so the document is stored byte for byte and can be compared with
        // what is read back.
        insert.bindValue(QStringLiteral(":file"), document);
        return insert.exec();
    }

    // Posts the request of a new window's range and waits for its page.
    QStringList batchTimes(BatchLogRequest &request)
    {
        // Only collects the times of the rows already loaded, in the order the request keeps them.
        // The caller has to post the request and wait for refresh before.
        QStringList times;
        for (const BatchLogRequest::Row &row : request.rows())
            times.append(row.time);
        return times;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function, and cleanup() after it, also when the test
    // failed.
    void init()
    {
        if (ReportTesting::openDatabase(m_database))
            ReportTesting::useForStorage(*m_database);
    }

    void cleanup()
    {
        // Guarded pointers, because deleting one window may delete another in the list. Such an
        // entry turns null, and deleting null does nothing.
        QList<QPointer<QMainWindow>> windows;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<QMainWindow *>(widget))
                windows.append(window);
        }
        for (const QPointer<QMainWindow> &window : windows)
            delete window.data();
        // The database goes last, after the windows whose requests may still use it.
        m_database.reset();
    }

    void batchLogRangeBounds()
    {
        seedBatches();
        BatchLogRequest request;
        // The spy exists before post(), so a quick answer cannot be missed.
        QSignalSpy refreshed(&request, &BatchLogRequest::refresh);
        request.setDateRange(day("2024-03-05"), day("2024-03-05"));
        request.post();
        QVERIFY(refreshed.wait(10000));
        // Strict lower bound, whole end day, newest first.
        QCOMPARE(batchTimes(request), (QStringList{"2024-03-05T23:59:59.000", "2024-03-05T18:00:00.000",
                                                   "2024-03-05T14:30:00.123"}));
        const BatchLogRequest::Row &row = request.rows().at(2);
        QCOMPARE(row.machine, 1);
        QCOMPARE(row.files, QStringLiteral("{7}"));
        QCOMPARE(row.roastedCoffee, Hostile);
        // The batch is listed although its item does not exist, and only the name stays empty. A
        // join that drops such rows would lose the batch.
        QCOMPARE(request.rows().at(0).roastedCoffee, QString()); // no such item

        const QString html = request.html();
        // The second of the three rows carries the "even" class. Its green total is 0, so the loss
        // cell stays empty instead of dividing by zero.
        QVERIFY(html.contains(QStringLiteral(
            "<tr class=\"even\"><td><a href=\"quirel:/batchDetails/2/2024-03-05T18:00:00.000\">"
            "2024-03-05 18:00:00.000</a></td><td>{}</td><td>House Blend</td><td>0</td><td>0</td><td></td></tr>")));
        // The time keeps its T in the link and shows a blank in the text. The name is escaped with
        // its %1 intact, and (10 - 8.5) / 10 gives 15%.
        QVERIFY(html.contains(QStringLiteral(
            "<tr><td><a href=\"quirel:/batchDetails/1/2024-03-05T14:30:00.123\">2024-03-05 14:30:00.123</a></td>"
            "<td>{7}</td><td>&lt;img src=&quot;/dev/zero&quot;&gt;&lt;/td&gt;&lt;/table&gt; %1</td>"
            "<td>10</td><td>8.5</td><td>15%</td></tr>")));
        QVERIFY(html.startsWith(QStringLiteral("<html><div class=\"title\">Batch Log</div><div>&nbsp;</div>"
                                               "<table><thead><tr><th class=\"head\">Time</th>")));
        // (12 - 10) / 12 is shown with six significant digits here, while the details page rounds
        // the same loss to 16.67%.
        QVERIFY(html.contains(QStringLiteral("<td>12</td><td>10</td><td>16.6667%</td>")));

        // The hostile name changes nothing of the page's structure.
        QTextDocument document;
        document.setHtml(html);
        auto *table = qobject_cast<QTextTable *>(document.rootFrame()->childFrames().value(0));
        QVERIFY(table);
        // One heading row and three batches. More rows or a second frame would mean that the name
        // was read as markup.
        QCOMPARE(table->rows(), 4);
        QCOMPARE(table->columns(), 6);
        QCOMPARE(document.rootFrame()->childFrames().size(), 1);
    }

    void batchLogLifetimeListsEverything()
    {
        seedBatches();
        BatchLogRequest request;
        QSignalSpy refreshed(&request, &BatchLogRequest::refresh);
        request.post(); // both dates invalid
        QVERIFY(refreshed.wait(10000));
        // Without dates all six seeded batches come, also the two at midnight that the one-day
        // range leaves out.
        QCOMPARE(request.rows().size(), 6);
        QCOMPARE(request.rows().first().time, QStringLiteral("2024-03-06T00:00:00.000"));
        QCOMPARE(request.rows().last().time, QStringLiteral("2024-03-04T12:00:00.000"));
        QVERIFY(!BatchLogRequest::statement(QDate(), QDate()).contains(QStringLiteral("WHERE")));
        // One valid date is not enough: the range is applied only when both are, otherwise
        // everything is listed.
        QVERIFY(!BatchLogRequest::statement(day("2024-03-05"), QDate()).contains(QStringLiteral("WHERE")));
    }

    // The log reads the weights as stored and works the loss out itself: no
    // weight the record window takes fails it.
    void theLargestWeightsAreListed()
    {
        // The weights are the largest double and 0.001. The loss of the second batch, (0.001 -
        // 1.8e308) / 0.001, is beyond the range of a double, so a calculation inside the statement
        // could fail the whole list.
        QVERIFY(exec(QStringLiteral(
            "INSERT INTO roasting_log (time, unroasted_id, unroasted_quantity, unroasted_total_quantity, "
            "roasted_id, roasted_quantity, transaction_type, machine) VALUES "
            "('2024-03-05 10:00', '{101}', '{1.7976931348623157e308}', 1.7976931348623157e308, 201, 0.001, "
            "'ROAST', 1), "
            "('2024-03-05 11:00', '{101}', '{0.001}', 0.001, 201, 1.7976931348623157e308, 'ROAST', 1)")));
        QSqlDatabase db = m_database->connection();
        // Starts as false, so the check below passes only if query() reports success itself.
        bool readable = false;
        const QList<BatchLogRequest::Row> rows =
            BatchLogRequest::query(db, day("2024-03-05"), day("2024-03-05"), &readable);
        QVERIFY(readable);
        QCOMPARE(rows.size(), 2);
        // Newest first: entry 0 is the batch of 11:00 with the large roasted weight, entry 1 the
        // one of 10:00 with the large green total.
        QCOMPARE(rows.at(0).roastedQuantity, 1.7976931348623157e308);
        QCOMPARE(rows.at(1).greenTotal, 1.7976931348623157e308);
    }

    void joinedStatementGivesTheRowsOfTheSubSelect_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::newRow("lifetime") << QDate() << QDate();
        QTest::newRow("one day") << day("2024-03-05") << day("2024-03-05");
        // A range without batches: both statements must give an empty list, not a failure.
        QTest::newRow("none") << day("2025-01-01") << day("2025-01-31");
    }
    void joinedStatementGivesTheRowsOfTheSubSelect()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        seedBatches();
        // A decaf coffee roasted as itself: a name from a table two levels down.
        QVERIFY(exec(QStringLiteral("INSERT INTO decaf_coffees (id, name, unit, quantity, origin, decaf_method) "
                                    "VALUES (301, 'Decaf Colombia', 'lb', 0, 'Colombia', 'water')")));
        // The second row has no coffee and no weights at all. It must still appear in the log,
        // with empty fields.
        QVERIFY(exec(QStringLiteral("INSERT INTO roasting_log (time, unroasted_id, unroasted_quantity, "
                                    "unroasted_total_quantity, roasted_id, roasted_quantity, transaction_type, "
                                    "machine) VALUES ('2024-03-05 09:00', '{101}', '{5}', 5, 301, 4, 'ROAST', 3), "
                                    "('2024-03-05 10:00', NULL, NULL, NULL, NULL, NULL, 'ROAST', 3)")));
        // The reference: a sub-select for the name keeps each row of the log exactly once and
        // gives NULL where no item is found. The joined statement must do the same, without
        // dropped or doubled rows.
        const QString original = QStringLiteral(
            "SELECT time, machine, files, (SELECT name FROM items WHERE id = roasted_id), "
            "unroasted_total_quantity, roasted_quantity FROM roasting_log %1 ORDER BY time DESC")
            .arg(start.isValid() ? QStringLiteral("WHERE time > :startDate AND time < :endDate") : QString());
        const QList<QStringList> expected = rowsOf(m_database->connection(), original, start, end);
        QCOMPARE(rowsOf(m_database->connection(), BatchLogRequest::statement(start, end), start, end), expected);
        // Six seeded batches and the two added here. The number makes sure that the comparison
        // above was not made between empty or failed results.
        if (!start.isValid())
            QCOMPARE(expected.size(), 8);
    }

    void repostedRequestShowsOnlyTheLatestRange()
    {
        seedBatches();
        BatchLogRequest request;
        QSignalSpy refreshed(&request, &BatchLogRequest::refresh);
        request.setDateRange(QDate(), QDate());
        request.post();
        request.setDateRange(day("2024-03-04"), day("2024-03-04"));
        // Posted while the first request has had no chance to answer, as the event loop has not
        // run since. Only this later range may reach the rows.
        request.post();
        request.setDateRange(day("2024-03-05"), day("2024-03-05")); // kept for a later post only
        QVERIFY(refreshed.wait(10000));
        // Leaves time for an answer of the replaced request to arrive. It would raise the count to
        // 2 or overwrite the rows.
        QTest::qWait(200);
        QCOMPARE(refreshed.count(), 1);
        QCOMPARE(batchTimes(request), QStringList{"2024-03-04T12:00:00.000"});

        // Now the range set after the last post is used. The three rows are those of 2024-03-05.
        request.post();
        QVERIFY(refreshed.wait(10000));
        QCOMPARE(request.rows().size(), 3);
    }

    void batchLogWindow()
    {
        seedBatches();
        auto *window = new BatchLogReport;
        QCOMPARE(window->windowTitle(), QStringLiteral("Batch Log - Quirel"));
        QCOMPARE(window->settingsGroup(), QStringLiteral("BatchLogReport"));
        QCOMPARE(window->view()->title(), QStringLiteral("Batch Log"));
        QCOMPARE(ReportTesting::menuTitles(window), (QStringList{"&File", "Reports"}));
        QCOMPARE(entryTexts(window->menuBar()->actions().first()->menu()), (QStringList{"&Print", "-", "&Quit"}));
        QCOMPARE(entryTexts(window->findChild<ReportsMenu *>()),
                 (QStringList{"Recent Production", "Batch Log", "Inventory and Availability", "Invoices",
                              "Cost of Green Coffee for Roasted Coffee"}));
        QCOMPARE(window->dateRange()->startDate(), QDate::currentDate());

        // The test never posts a request itself: the window starts its first run on its own. The
        // spy is in place before the event loop runs and so sees that run finish.
        QSignalSpy complete(window->view(), &QuirelReport::tableComplete);
        QVERIFY(complete.wait(10000));
        QCOMPARE(window->request()->rows().size(), 0); // today: nothing roasted
        auto *combo = window->dateRange()->findChild<QComboBox *>();
        // Choosing another range is enough to start a new run, which ends in a second
        // tableComplete.
        combo->setCurrentIndex(NamedDateRange::Lifetime);
        QVERIFY(complete.wait(10000));
        QCOMPARE(window->request()->rows().size(), 6);
        QVERIFY(window->view()->document()->toPlainText().contains(QStringLiteral("2024-03-05 14:30:00.123")));
        // The plain text of the page shows the name as it was stored, so it was escaped exactly
        // once.
        QVERIFY(window->view()->document()->toPlainText().contains(Hostile));

        // A clicked batch opens its details; the log stays as it is.
        const QString page = window->view()->document()->toPlainText();
        // Emits the signal a click on the link would give, so no position in the page has to be
        // found.
        Q_EMIT window->view()->anchorClicked(QUrl(QStringLiteral("quirel:/batchDetails/1/2024-03-05T14:30:00.123")));
        BatchDetailsReport *details = nullptr;
        // The log window does not hand out the window it opens, so it is looked up among the
        // top-level widgets by type.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *found = qobject_cast<BatchDetailsReport *>(widget))
                details = found;
        }
        QVERIFY(details);
        QCOMPARE(details->request()->machine(), QStringLiteral("1"));
        QCOMPARE(details->request()->time(), QStringLiteral("2024-03-05T14:30:00.123"));
        QCOMPARE(window->view()->document()->toPlainText(), page);

        // Two windows from the menu, each with its own request.
        const int before = int(QApplication::topLevelWidgets().size());
        // Entry 1 of the menu is "Batch Log", as in the list compared above. With the first window
        // that makes three logs.
        window->findChild<ReportsMenu *>()->actions().at(1)->trigger();
        window->findChild<ReportsMenu *>()->actions().at(1)->trigger();
        QList<BatchLogReport *> logs;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *log = qobject_cast<BatchLogReport *>(widget))
                logs.append(log);
        }
        QCOMPARE(logs.size(), 3);
        QVERIFY(QApplication::topLevelWidgets().size() >= before + 2);
        QVERIFY(logs.at(0)->request() != logs.at(1)->request());
        QVERIFY(logs.at(1)->request() != logs.at(2)->request());
    }

    void reportsMenuInTheLaunchAndRoastingWindows()
    {
        auto *launch = new LaunchWindow;
        TestMachine machine;
        TestSession session(machine.key());
        auto *roasting = new RoastingWindow(session.shared());
        // The casts give both entries the same type, which a braced list in a range-based for
        // needs.
        for (QMainWindow *window : {static_cast<QMainWindow *>(launch), static_cast<QMainWindow *>(roasting)}) {
            auto *menu = window->findChild<ReportsMenu *>();
            QVERIFY(menu);
            QCOMPARE(menu->title(), QStringLiteral("Reports"));
            QVERIFY(ReportTesting::menuTitles(window).contains(QStringLiteral("Reports")));
            QCOMPARE(menu->actions().size(), 5);
        }
        // No log window exists before this, so a count of exactly one shows that a single click
        // opens a single window.
        launch->findChild<ReportsMenu *>()->actions().at(1)->trigger();
        int logs = 0;
        for (QWidget *widget : QApplication::topLevelWidgets())
            logs += qobject_cast<BatchLogReport *>(widget) ? 1 : 0;
        QCOMPARE(logs, 1);
        // Deleted here because it works on the session and machine above, which are gone when the
        // function returns, before cleanup() runs. The launch window can wait for cleanup().
        delete roasting;
    }

    void windowClosedWhileItsRunIsPending()
    {
        seedBatches();
        auto *window = new BatchLogReport;
        // The guarded pointer turns null when the request is destroyed, which is the only thing
        // that can still be seen once the window is gone.
        QPointer<BatchLogRequest> request = window->request();
        window->close(); // deletes itself later; its request is still on its way
        // Waits with a running event loop, because the window's deferred deletion and the pending
        // answer both need it.
        QTRY_VERIFY_WITH_TIMEOUT(request.isNull(), 10000);
    }

    void detailsLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QString>("time");
        QTest::newRow("batch") << "quirel:/batchDetails/1/2024-03-05T14:30:00.123" << "1" << "2024-03-05T14:30:00.123";
        // The first part of the path is not looked at: with three parts, the second is the machine
        // and the third the time.
        QTest::newRow("any second part") << "quirel:/other/12/t" << "12" << "t";
        QTest::newRow("encoded") << "quirel:/batchDetails/1/2024-03-05%2014:30" << "1" << "2024-03-05 14:30";
        // Any other number of parts leaves both fields empty, even the machine that could be read
        // here.
        QTest::newRow("too few") << "quirel:/batchDetails/1" << "" << "";
        QTest::newRow("too many") << "quirel:/batchDetails/1/2/3" << "" << "";
        QTest::newRow("empty") << "" << "" << "";
    }
    void detailsLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, machine);
        QFETCH(QString, time);
        // The braces matter: with parentheses this line would declare a function instead of
        // creating a request.
        BatchDetailsRequest request{QUrl(link)};
        QCOMPARE(request.machine(), machine);
        QCOMPARE(request.time(), time);
    }

    void detailsPage()
    {
        BatchDetailsRequest::Details details;
        details.roastedCoffee = Hostile;
        details.duration = QStringLiteral("00:12:34");
        details.greenNames = QStringLiteral("{\"Kenya AA (101)\",\"Brazil (102)\"}");
        // Three weights for two names. The lists are paired by position, and the weight left over
        // gets a row with an empty name.
        details.greenQuantities = QStringLiteral("{6,4,2}");
        details.greenTotal = QStringLiteral("12");
        details.roastedWeight = QStringLiteral("10");
        details.approval = QStringLiteral("true");
        details.files = QStringLiteral("{7}");
        // Each line gets its own div, the blank line is left out, and markup within a line is
        // escaped.
        details.annotation = QStringLiteral("first\n\n<b>third</b>");
        // page() works from the given values alone, so this test needs no seeded batches.
        const QString page = BatchDetailsRequest::page(QStringLiteral("2024-03-05T14:30:00.123"), details);
        QCOMPARE(page,
                 QStringLiteral(
                     "<html><table><tr><th class=\"alignRight\">Roasted Coffee:</th>"
                     "<td>&lt;img src=&quot;/dev/zero&quot;&gt;&lt;/td&gt;&lt;/table&gt; %1</td>"
                     "<th class=\"alignRight\">Roasted At:</th><td>2024-03-05 14:30:00.123</td></tr>"
                     "<tr><td></td><td></td><th class=\"alignRight\">Batch Duration:</th><td>00:12:34</td></tr>"
                     "</table><p></p><table><thead><tr><th>Green Coffee</th><th>Weight</th></tr></thead><tbody>"
                     "<tr><td>Kenya AA (101)</td><td>6</td></tr><tr><td>Brazil (102)</td><td>4</td></tr>"
                     "<tr><td></td><td>2</td></tr></tbody><tfoot><tr><th>Green Total:</th><td>12</td></tr>"
                     "<tr><th>Roasted Weight:</th><td>10</td></tr><tr><th>Weight Loss:</th><td>16.67%</td></tr>"
                     "</tfoot></table><p></p><table><tr><th class=\"alignRight\">Approved:</th><td>true</td></tr>"
                     "<tr><th class=\"alignRight\">Files:</th><td>{7}</td></tr>"
                     "<tr><th class=\"alignRight\">Annotations:</th><td><div>first</div>"
                     "<div>&lt;b&gt;third&lt;/b&gt;</div></td></tr></table></html>"));

        details.greenTotal = QStringLiteral("10");
        details.roastedWeight = QStringLiteral("8.5");
        QVERIFY(BatchDetailsRequest::page(QString(), details).contains(QStringLiteral("<td>15%</td>")));
        // Without a green total, or with 0, there is nothing to divide by, and the loss cell stays
        // empty.
        for (const QString &green : {QStringLiteral("0"), QString()}) {
            details.greenTotal = green;
            QVERIFY(BatchDetailsRequest::page(QString(), details)
                        .contains(QStringLiteral("<tr><th>Weight Loss:</th><td></td></tr>")));
        }
    }

    void detailsWindowLoadsAndSavesTheRoastLog()
    {
        seedBatches();
        const QByteArray document = roastLog();
        QVERIFY(!document.isEmpty());
        QVERIFY(storeRoastLog(document));

        TestMachine machineA(QStringLiteral("A"));
        TestMachine machineB(QStringLiteral("B"));
        TestSession sessionA(machineA.key());
        TestSession sessionB(machineB.key());
        auto *windowA = new RoastingWindow(sessionA.shared());
        auto *windowB = new RoastingWindow(sessionB.shared());
        windowA->show();
        windowB->show();
        // The plan goes to the roasting window that was active last. Activating A in between makes
        // sure the order of activation is tracked beyond the first one.
        QApplication::setActiveWindow(windowB);
        QApplication::setActiveWindow(windowA);
        QApplication::setActiveWindow(windowB); // the operator works at B last

        auto *details = new BatchDetailsReport(QUrl(QStringLiteral("quirel:/batchDetails/1/2024-03-05T14:30:00.123")));
        QCOMPARE(details->windowTitle(), QStringLiteral("Batch Details - Quirel"));
        QCOMPARE(details->view()->title(), QStringLiteral("Batch Details"));
        QCOMPARE(ReportTesting::menuTitles(details), QStringList{"&File"});
        QCOMPARE(entryTexts(details->menuBar()->actions().first()->menu()),
                 (QStringList{"&Save Profile", "&Print", "-", "&Quit"}));
        auto *button = details->findChild<QPushButton *>(QStringLiteral("loadAsRoastingPlan"));
        QAction *save = details->findChild<QAction *>(QStringLiteral("saveProfile"));
        QVERIFY(button && save);
        // Both stay disabled until the answer brings a roast log, so nothing empty can be loaded
        // or saved in the meantime.
        QVERIFY(!button->isEnabled());
        QVERIFY(!save->isEnabled());

        QSignalSpy refreshed(details->request(), &BatchDetailsRequest::refresh);
        QVERIFY(refreshed.wait(10000));
        QVERIFY(button->isEnabled());
        QVERIFY(save->isEnabled());
        QCOMPARE(details->request()->profileXml(), document);
        QCOMPARE(details->request()->fileName(), QStringLiteral("Kenya plan"));
        const BatchDetailsRequest::Details &found = details->request()->details();
        // Names and weights follow the order of the ids stored with the batch, each name with its
        // id in brackets. The page pairs the two lists by position.
        QCOMPARE(found.greenNames, QStringLiteral("{\"Kenya AA (101)\",\"Brazil <b>%2</b> (102)\"}"));
        QCOMPARE(found.greenQuantities, QStringLiteral("{6,4}"));
        const QString shown = details->view()->document()->toPlainText();
        QVERIFY(shown.contains(QStringLiteral("Brazil <b>%2</b> (102)")));
        QVERIFY(shown.contains(Hostile));
        QVERIFY(shown.contains(QStringLiteral("2024-03-05 14:30:00.123")));
        QVERIFY(shown.contains(QStringLiteral("15%")));

        // Noted before the click, to show below that the reference batch of the other session has
        // not changed.
        const qint64 untouched = sessionA.roaster()->referenceBatch()->maxTime();
        button->click();
        QCOMPARE(sessionB.roaster()->title(), QStringLiteral("Kenya plan"));
        QVERIFY(sessionB.roaster()->referenceBatch()->maxTime() > 0);
        QCOMPARE(sessionA.roaster()->referenceBatch()->maxTime(), untouched);
        QVERIFY(sessionA.roaster()->title() != QStringLiteral("Kenya plan"));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("saved.xml"));
        // The answer is meant for the next file dialog, so it has to be given before the action
        // opens one.
        answerNextFileDialog(path);
        save->trigger();
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), document);
        // Read back as a roast log.
        saved.seek(0);
        // Loading the saved file into a separate batch must give the same length as the plan in
        // window B: both come from the same bytes.
        Batch batch;
        batch.loadBatch(&saved);
        QCOMPARE(batch.maxTime(), sessionB.roaster()->referenceBatch()->maxTime());

        // The folder does not exist, so the file cannot be opened. That has to end in a message in
        // the status bar.
        answerNextFileDialog(dir.filePath(QStringLiteral("missing/folder/x.xml")));
        save->trigger();
        QVERIFY(details->statusBar()->currentMessage().contains(QStringLiteral("could not be saved")));

        // With both windows gone the button is still enabled, but there is no roasting window to
        // take the plan.
        delete windowA;
        delete windowB;
        button->click();
        QVERIFY(details->statusBar()->currentMessage().contains(QStringLiteral("No roasting window")));
    }

    // A stored roast log goes through the reader a file does: one that
    // declares entities loads nothing and says why.
    void aStoredRoastLogThatDeclaresEntitiesLoadsNothing()
    {
        seedBatches();
        QByteArray document = roastLog();
        // Each replacement works only where the log contains exactly this text. If golden.xml is
        // changed there, no entity is declared and the checks below fail.
        document.replace("<!DOCTYPE roastlog3.0>", "<!DOCTYPE roastlog3.0 [<!ENTITY e \"Gas\">]>");
        // Puts an annotation at time zero that refers to the entity 1000 times, so that the
        // document would use it if it were read on.
        document.replace("<roast>", "<roast><tuple><time>00:00.000</time><annotation>"
                                        + QByteArray("&e;").repeated(1000) + "</annotation></tuple>");
        QVERIFY(storeRoastLog(document));
        TestMachine machine(QStringLiteral("A"));
        TestSession session(machine.key());
        auto *window = new RoastingWindow(session.shared());
        window->show();
        QApplication::setActiveWindow(window);

        auto *details = new BatchDetailsReport(QUrl(QStringLiteral("quirel:/batchDetails/1/2024-03-05T14:30:00.123")));
        QSignalSpy refreshed(details->request(), &BatchDetailsRequest::refresh);
        QVERIFY(refreshed.wait(10000));
        // Has to be registered before the click. Qt Test also fails the test when the announced
        // warning does not come, so the line checks the message as well.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Roast log read stopped at .*declares entities"));
        details->findChild<QPushButton *>(QStringLiteral("loadAsRoastingPlan"))->click();
        Roaster *roaster = session.roaster();
        // Nothing is kept of a log that was stopped halfway: the reference batch has no columns at
        // all.
        QCOMPARE(roaster->referenceBatch()->columns(), 0);
        QVERIFY2(roaster->referenceProblem().contains(QStringLiteral("declares entities")),
                 qPrintable(roaster->referenceProblem()));
        // The reason reaches the user in the window where the button was clicked, behind a fixed
        // opening.
        const QString told = details->statusBar()->currentMessage();
        QVERIFY2(told.startsWith(QStringLiteral("The plan was not loaded: ")) && told.contains(QStringLiteral("declares entities")),
                 qPrintable(told));
        delete window;
    }

    void detailsOfAMissingBatchPassOnNothing()
    {
        seedBatches();
        // This batch exists and its link works without milliseconds, but its list of files is
        // empty.
        auto *details = new BatchDetailsReport(QUrl(QStringLiteral("quirel:/batchDetails/1/2024-03-04T12:00:00")));
        QSignalSpy refreshed(details->request(), &BatchDetailsRequest::refresh);
        QVERIFY(refreshed.wait(10000));
        // Found, but without files: nothing to load or save.
        QVERIFY(details->request()->details().roastedCoffee == QStringLiteral("House Blend"));
        QVERIFY(!details->findChild<QPushButton *>(QStringLiteral("loadAsRoastingPlan"))->isEnabled());
        QVERIFY(!details->findChild<QAction *>(QStringLiteral("saveProfile"))->isEnabled());
    }

    // Last: it ends the application's event loop.
    void quitEndsTheProgram()
    {
        auto *window = new BatchLogReport;
        QAction *quit = window->findChild<QAction *>(QStringLiteral("quit"));
        QVERIFY(quit);
        // Compared with the platform's standard key for quitting, so no fixed key combination is
        // assumed.
        QCOMPARE(quit->shortcut(), QKeySequence(QKeySequence::Quit));
        // The program's own event loop ends with code 0, not by the fallback.
        QTimer::singleShot(0, quit, &QAction::trigger);
        // If the action did not end the loop, this would do so after 5 s with code 1, and the test
        // would fail instead of hanging.
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
        QCOMPARE(QCoreApplication::exec(), 0);
    }
};

// Supplies the main function for these tests. The moc include has to follow, since the class with
// Q_OBJECT is defined in this source file.
QUIREL_DATABASE_TEST_MAIN(BatchReportsTest)
#include "tst_batchreports.moc"
