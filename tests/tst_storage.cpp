/*
 * Runs a real storage thread against a PostgreSQL test database and checks what each kind of
 * request delivers, how failures are retried, and who frees a request when its window or the
 * storage goes away. A test builds a request, has the recorder watch it and hands it to the
 * storage front; the storage thread serves it, and the result arrives back on the test's thread
 * through the event loop. init() builds a new database, recorder and storage for each test, and
 * cleanup() takes them down with the storage first. Besides the delivered results, tests read the
 * database through m_database's own connection, so they see what was really committed. Later tests
 * swap settings, end sessions or stop servers under the running storage to exercise reconnecting
 * and shutdown.
 */
#include "InMemoryCredentialStore.h"
#include "PrivateTestServer.h"
#include "RequestInfo.h"
#include "RequestRecorder.h"
#include "ResultTable.h"
#include "SilentServer.h"
#include "StorageInterface.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {
// A kind 7 request that notes where it ran and whether its statement worked.
class ProbeRequest : public RequestInfo
{
public:
    ProbeRequest() : RequestInfo(Request_Run) {}
    // Runs on the storage thread, with that thread's connection. The members are plain, without a
    // lock, because the tests read them only after the delivery or once the storage is gone.
    void run(QSqlDatabase &db) override
    {
        thread = QThread::currentThread();
        QSqlQuery query(db);
        // exec() alone shows that the server took the statement; next() also requires that its row
        // can be fetched.
        succeeded = query.exec(QStringLiteral("SELECT 1")) && query.next();
    }
    // Stays null if run() was never called, which is how the shutdown test tells a dropped request
    // from one that was served.
    QThread *thread = nullptr;
    bool succeeded = false;
};

// Builds one entry of a statement list: the text, followed by a flat run of placeholder names and
// values. With the text "SELECT :a::int AS a" and the bindings {":a", 4} the entry has three
// elements. Callers wrap it in a QVariant so that it stays a single element of the request's
// parameters.
QList<QVariant> statement(const QString &text, const QList<QVariant> &bindings = {})
{
    return QList<QVariant>{text} + bindings;
}

// The 14 arguments of a batch save, in the order the storage expects. Tests overwrite some by
// index, so the positions matter: 3 and 4 are the green coffee ids and their weights as PostgreSQL
// array literals, 6 is the roasted item, 7 its weight, 8 the annotation and 13 whether the batch
// is also stored as a plan.
QList<QVariant> saveBatchParameters(const QString &time)
{
    return {QStringLiteral("batch.xml"), QByteArray("<roastlog/>"), time, QStringLiteral("{1,2}"),
            QStringLiteral("{10,5}"), 15.0, 3, 12.5, QStringLiteral("notes"), 1,
            QStringLiteral("00:12:00"), true, QStringLiteral("Ana"), false};
}
}

// Qt Test calls init() and cleanup() around each row of a data-driven test too, so no row sees
// what another one stored.
class StorageTest : public QObject
{
    Q_OBJECT

private:
    // Has to outlive m_storage, whose thread keeps a session open on this database.
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<StorageInterface> m_storage;
    // Owned by hand and freed in cleanup() between the storage and the database. Most requests
    // here also name it as their owner.
    RequestRecorder *m_recorder = nullptr;

    // Kept apart from init() for tests that need other settings in place before the first connect.
    // They reset m_storage beforehand, since the assignment would otherwise build the new storage
    // while the old one is still running.
    void startStorage()
    {
        m_storage = std::make_unique<StorageInterface>();
    }
    // Sends a request owned by the test and waits for its one delivery.
    RequestResult send(RequestInfo *request)
    {
        // The number of results so far is also the index this delivery will get: with two results
        // recorded, the code waits for three and reads index 2. That holds only while no other
        // watched request is outstanding.
        const int before = m_recorder->results.size();
        // Watched before it is sent, so that no delivery can go by unrecorded.
        m_recorder->watch(request);
        m_storage->sendRequest(request);
        if (!m_recorder->waitFor(before + 1))
            qWarning() << "No delivery";
        // If nothing arrived, value() gives a default-constructed result where at() would assert.
        return m_recorder->results.value(before);
    }
    // For tests that only need the result. The request itself is not handed back, so a test that
    // checks retries() builds its own and uses the other overload.
    RequestResult send(int kind, const QList<QVariant> &parameters = {})
    {
        auto *request = new RequestInfo(kind);
        request->setOwner(m_recorder);
        request->setParameters(parameters);
        return send(request);
    }

private Q_SLOTS:
    // Runs once, ahead of the first init(), so the store is in place before any settings are
    // written or a storage connects.
    void initTestCase()
    {
        CredentialStore::install(std::make_shared<InMemoryCredentialStore>());
    }

    // The order matters: old settings are cleared before the new database writes its own, and
    // those must be there when the storage starts, because it connects by them.
    void init()
    {
        // Without a server each test is skipped, not failed. The pointers are then still null,
        // which cleanup() copes with.
        if (!TestDatabaseServer::isAvailable())
            QSKIP("needs the test server (scripts/test-services)");
        TestEnvironment::clearSettings();
        m_database = std::make_unique<TestDatabase>();
        QVERIFY(m_database->isValid());
        m_database->writeSettings();
        m_recorder = new RequestRecorder;
        startStorage();
    }

    // The storage goes first: after that nothing can be delivered to the recorder any more, and no
    // session is left on the database when it goes in turn.
    void cleanup()
    {
        m_storage.reset();
        delete m_recorder;
        m_recorder = nullptr;
        m_database.reset();
    }

    // Each row pairs a request kind and its parameters with the error fields and the number of
    // result tables expected. An error type of 0 with empty texts stands for success.
    void kindDispatch_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<QVariant>>("parameters");
        QTest::addColumn<int>("errorType");
        QTest::addColumn<QString>("errorCode");
        QTest::addColumn<QString>("errorDetail");
        QTest::addColumn<int>("tables");
        const QList<QVariant> none;
        QTest::newRow("0 none") << 0 << none << 0 << QString() << QString() << 0;
        QTest::newRow("1 connection test") << 1 << none << 0 << QString() << QString() << 0;
        // Three entries but two tables: the empty entry in the middle is passed over without an
        // error, while a query that finds no rows still gives its table.
        QTest::newRow("2 statement lists")
            << 2
            << QList<QVariant>{QVariant(statement(QStringLiteral("SELECT :a::int AS a"),
                                                  {QStringLiteral(":a"), 4})),
                               QVariant(QList<QVariant>()),
                               QVariant(statement(QStringLiteral("SELECT 1 WHERE false")))}
            << 0 << QString() << QString() << 2;
        // Both lists are delivered even when the database has nothing to put in them.
        QTest::newRow("3 new batch lists") << 3 << none << 0 << QString() << QString() << 2;
        // mid(1) drops the first argument and leaves 13; the next row appends one to make 15.
        // Together they pin the check to exactly 14, not to a minimum.
        QTest::newRow("4 save batch with 13") << 4 << saveBatchParameters(QStringLiteral("2024-01-01")).mid(1)
                                              << 4 << QStringLiteral("QUIREL_ARGUMENT_ERROR")
                                              << QStringLiteral("Request_SaveBatch requires 14 arguments") << 0;
        QTest::newRow("4 save batch with 15")
            << 4 << (saveBatchParameters(QStringLiteral("2024-01-01")) << QVariant(1)) << 4
            << QStringLiteral("QUIREL_ARGUMENT_ERROR") << QStringLiteral("Request_SaveBatch requires 14 arguments")
            << 0;
        // No id at all succeeds without a table, whereas an id that matches no file succeeds with
        // one. The caller can tell the two apart by the number of tables, not by an error.
        QTest::newRow("5 load without id") << 5 << none << 0 << QString() << QString() << 0;
        QTest::newRow("5 load missing id") << 5 << QList<QVariant>{12345} << 0 << QString() << QString() << 1;
        // As with the file id, an incomplete date range is no error; it just gives no table.
        QTest::newRow("6 one date") << 6 << QList<QVariant>{QStringLiteral("2024-01-01")} << 0 << QString()
                                    << QString() << 0;
        QTest::newRow("6 two dates") << 6
                                     << QList<QVariant>{QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31")}
                                     << 0 << QString() << QString() << 1;
        QTest::newRow("7 run") << 7 << none << 0 << QString() << QString() << 0;
        // 8 and -1 lie directly outside the known kinds 0 to 7, so both ends of the range are
        // covered.
        QTest::newRow("8 unknown") << 8 << none << 5 << QStringLiteral("QUIREL_INVALID_REQUEST")
                                   << QStringLiteral("Invalid request failed successfully.") << 0;
        QTest::newRow("-1 unknown") << -1 << none << 5 << QStringLiteral("QUIREL_INVALID_REQUEST")
                                    << QStringLiteral("Invalid request failed successfully.") << 0;
    }
    void kindDispatch()
    {
        QFETCH(int, kind);
        QFETCH(QList<QVariant>, parameters);
        QFETCH(int, errorType);
        QFETCH(QString, errorCode);
        QFETCH(QString, errorDetail);
        QFETCH(int, tables);
        const RequestResult result = send(kind, parameters);
        QCOMPARE(result.errorType, errorType);
        QCOMPARE(result.errorCode, errorCode);
        QCOMPARE(result.errorDetail, errorDetail);
        QCOMPARE(result.tables.size(), tables);
        // Whatever the outcome, one request leads to one delivery.
        QCOMPARE(m_recorder->results.size(), 1);
        if (errorType == 5)
            QCOMPARE(result.errorText, QStringLiteral("Invalid request type"));
        // The kind 4 rows all have a wrong number of arguments, so the save must be refused before
        // its first insert.
        if (kind == 4)
            QCOMPARE(m_database->scalar(QStringLiteral("SELECT count(*) FROM files")).toInt(), 0);
    }

    // The query reads a table that the schema check has to have created in the empty database.
    // Were the request served ahead of that check, it would fail for want of the table.
    void requestBeforeTheFirstConnectWaitsForTheSchemaCheck()
    {
        // The storage from init() is already connected to the other database, so it has to go
        // before the settings change.
        m_storage.reset();
        TestDatabase fresh(TestDatabase::Empty);
        fresh.writeSettings();
        startStorage();
        const RequestResult result = send(
            2, {QVariant(statement(QStringLiteral(
                   "SELECT version FROM QuirelFeatures WHERE feature = 'base-features'")))});
        QVERIFY2(result.succeeded(), qPrintable(result.errorText));
        QCOMPARE(result.value(0, 0, 0).toInt(), 8);
        // The local database is destroyed when this function returns, which is before cleanup()
        // runs, so the storage must let go of it here.
        m_storage.reset();
    }

    // The five bindings make two pairs, 2 and 5, giving the total of 7, and a last name without a
    // value, which must be ignored. The third column has no alias, so it carries the name
    // PostgreSQL gives such columns.
    void statementListsBindAndRead()
    {
        const RequestResult result = send(
            2, {QVariant(statement(QStringLiteral("SELECT :a::int + :b::int AS total, 'x' AS name, 3"),
                                   {QStringLiteral(":a"), 2, QStringLiteral(":b"), 5, QStringLiteral(":lonely")}))});
        QVERIFY(result.succeeded());
        QCOMPARE(result.tables.at(0).columns,
                 QStringList({QStringLiteral("total"), QStringLiteral("name"), QStringLiteral("?column?")}));
        QCOMPARE(result.value(0, 0, 0).toInt(), 7);
        QCOMPARE(result.value(0, 0, 1).toString(), QStringLiteral("x"));
    }

    void kindSevenRunsOnTheStorageThread()
    {
        auto *probe = new ProbeRequest;
        probe->setOwner(m_recorder);
        const RequestResult result = send(probe);
        QVERIFY(result.succeeded());
        QVERIFY(probe->succeeded);
        // The null check comes first because a probe that never ran would otherwise pass: null
        // also differs from the current thread.
        QVERIFY(probe->thread && probe->thread != QThread::currentThread());
    }

    // A statement list is not one transaction: what its earlier statements wrote stays when a
    // later one fails, and each retry writes it again. The row count in the runs table therefore
    // tells how often the list was started.
    void failingListIsRetriedThreeTimes()
    {
        QVERIFY(m_database->exec(QStringLiteral("CREATE TABLE runs (n int)")));
        const QString missing = QStringLiteral("SELECT * FROM no_such_table");
        auto *request = new RequestInfo(Request_CustomQuery);
        request->setOwner(m_recorder);
        request->setParameters({QVariant(statement(QStringLiteral("INSERT INTO runs VALUES (1) RETURNING n"))),
                                QVariant(statement(missing))});
        const RequestResult result = send(request);
        // One first attempt and three retries, each adding a row before the second statement
        // fails.
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT count(*) FROM runs")).toInt(), 4);
        QCOMPARE(result.errorType, int(RequestResult::StatementError));
        // PostgreSQL's code for an undefined table.
        QCOMPARE(result.errorCode, QStringLiteral("42P01"));
        QCOMPARE(result.errorDetail, QStringLiteral("Custom query failed: ") + missing);
        // Only one attempt's table is delivered; tables from the four attempts do not pile up.
        QCOMPARE(result.tables.size(), 1);
        QCOMPARE(request->retries(), 3);
        // Leaves time for a stray second delivery to arrive before the results are counted.
        QTest::qWait(200);
        QCOMPARE(m_recorder->results.size(), 1);

        // Sent again: its retries are used up, so it runs once.
        send(request);
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT count(*) FROM runs")).toInt(), 5);
        QCOMPARE(request->retries(), 3);
        QCOMPARE(m_recorder->results.size(), 2);
    }

    // All 50 requests are sent without waiting in between, so they queue up behind one another.
    // Alternating two kinds shows that neither overtakes the other.
    void requestsAreServedInArrivalOrder()
    {
        QList<RequestInfo *> sent;
        for (int i = 0; i < 50; ++i) {
            auto *request = new RequestInfo(i % 2 ? Request_ConnectionTest : Request_Run);
            request->setOwner(m_recorder);
            m_recorder->watch(request);
            m_storage->sendRequest(request);
            sent.append(request);
        }
        QVERIFY(m_recorder->waitFor(50));
        QCOMPARE(m_recorder->senders, sent);
    }

    // The driver writes bound values into the statement's text, which a NUL
    // would end: texts are stored without it, in a batch save and in a
    // statement list alike.
    void textsWithNulAreStoredWithoutIt()
    {
        const QString withNul = QStringLiteral("first") + QChar::Null + QStringLiteral("second");
        QList<QVariant> batch = saveBatchParameters(QStringLiteral("2024-06-01 08:00"));
        // Index 8 is the annotation read back below.
        batch[8] = withNul;
        const RequestResult saved = send(Request_SaveBatch, batch);
        QVERIFY2(saved.succeeded(), qPrintable(saved.errorText));
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT annotation FROM roasting_log")).toString(),
                 QStringLiteral("firstsecond"));

        // The second bound value comes after the NUL in the finished statement, so the trailing
        // exclamation mark shows that nothing behind it was cut off.
        const RequestResult listed = send(
            Request_CustomQuery,
            {QVariant(statement(QStringLiteral("SELECT :a::text || :b::text AS joined"),
                                {QStringLiteral(":a"), withNul, QStringLiteral(":b"), QStringLiteral("!")}))});
        QVERIFY2(listed.succeeded(), qPrintable(listed.errorText));
        QCOMPARE(listed.value(0, 0, 0).toString(), QStringLiteral("firstsecond!"));
    }

    // A forward-only statement that fails after its first rows came says
    // so only in next(): the read is a failure, not a shorter table.
    void aStatementFailingWhileItsRowsAreReadIsAFailure()
    {
        QSqlQuery query(m_database->connection());
        // Without this the driver fetches all rows within exec(), which would then report the
        // failure itself, and read() would not be put to the test.
        query.setForwardOnly(true);
        // The inner query returns x rows where only one is allowed. For x = 1 a good row comes
        // through; x = 2 then makes the server raise the error while rows are being read.
        QVERIFY(query.exec(QStringLiteral(
            "SELECT x, (SELECT 1 FROM generate_series(1, x)) FROM generate_series(1, 3) AS x")));
        ResultTable table;
        QVERIFY(!ResultTable::read(query, table));
        QVERIFY2(query.lastError().databaseText().contains(QLatin1String("more than one row")),
                 qPrintable(query.lastError().text()));
    }

    // House Blend is current twice, as databases written before activation
    // checked for it may hold: it is offered once.
    void newBatchLists()
    {
        // The data holds one competing entry for each rule checked below: an item listed twice,
        // two plans and two batches of different dates for it, and a coffee with no stock.
        QVERIFY(m_database->exec(QStringLiteral(
            "INSERT INTO items (id, name, unit) VALUES (3, 'House Blend', 'lb');"
            "INSERT INTO coffees (id, name, unit, quantity, origin) VALUES (1, 'Kenya', 'lb', 40, 'Kenya'),"
            " (2, 'Brazil', 'lb', 0, 'Brazil'), (4, 'Aceh', 'lb', 12, 'Sumatra');"
            "INSERT INTO lb_bag_conversion VALUES (1, 132);"
            "INSERT INTO current_items VALUES (3), (3);"
            "INSERT INTO item_files VALUES ('2024-01-01', 3, '{7}'), ('2024-02-01', 3, '{9}');"
            "INSERT INTO roasting_log (time, unroasted_id, unroasted_quantity, roasted_id, transaction_type, machine)"
            " VALUES ('2024-01-05', '{1}', '{10}', 3, 'ROAST', 1), ('2024-03-05', '{1,4}', '{6,4}', 3, 'ROAST', 1)")));
        const RequestResult result = send(Request_NewBatchLists);
        QVERIFY(result.succeeded());
        QCOMPARE(result.tables.size(), 2);
        const ResultTable roasted = result.tables.at(0);
        QCOMPARE(roasted.columns, QStringList({"item", "name", "plan", "unroasted_id", "unroasted_quantity"}));
        QCOMPARE(roasted.rowCount(), 1);
        QCOMPARE(roasted.value(0, 1).toString(), QStringLiteral("House Blend"));
        // Of the two plans, file 7 from January and file 9 from February, the later one is
        // offered.
        QCOMPARE(roasted.value(0, 2).toInt(), 9);
        // Likewise the green coffees come from the March batch, not from the one in January.
        QCOMPARE(roasted.value(0, 3).toString(), QStringLiteral("{1,4}"));
        const ResultTable green = result.tables.at(1);
        // Three coffees exist, but Brazil has a quantity of 0 and is left out.
        QCOMPARE(green.rowCount(), 2);
        // Aceh comes before Kenya although its id is the higher one. The id is part of the label.
        QCOMPARE(green.value(0, 1).toString(), QStringLiteral("Aceh (4)"));
        QCOMPARE(green.value(1, 1).toString(), QStringLiteral("Kenya (1)"));
        QCOMPARE(green.value(1, 3).toInt(), 132);
    }

    // With its table dropped the roasted query fails on each attempt. The request ends as a
    // statement error after its retries, yet the green coffee list is still delivered with it.
    void newBatchListsKeepGreenCoffeesWhenRoastedFail()
    {
        QVERIFY(m_database->exec(QStringLiteral("DROP TABLE current_items")));
        QVERIFY(m_database->exec(QStringLiteral(
            "INSERT INTO coffees (id, name, unit, quantity, origin) VALUES (1, 'Kenya', 'lb', 40, 'Kenya')")));
        auto *request = new RequestInfo(Request_NewBatchLists);
        request->setOwner(m_recorder);
        const RequestResult result = send(request);
        QCOMPARE(result.errorType, int(RequestResult::StatementError));
        QCOMPARE(result.tables.size(), 1);
        // The green list is the first table here, not the second, because the failed roasted query
        // leaves no placeholder. Code that reads a partial result cannot rely on the position.
        QCOMPARE(result.value(0, 0, 1).toString(), QStringLiteral("Kenya (1)"));
        QCOMPARE(request->retries(), 3);
    }

    void saveBatchStoresFileRecordAndPlan()
    {
        QVERIFY(m_database->exec(QStringLiteral("INSERT INTO items (id, name, unit) VALUES (3, 'House Blend', 'lb')")));
        QList<QVariant> parameters = saveBatchParameters(QStringLiteral("2024-05-01T10:00:00"));
        // Asks for the plan row as well, which is checked in item_files below.
        parameters[13] = true;
        const RequestResult result = send(Request_SaveBatch, parameters);
        QVERIFY2(result.succeeded(), qPrintable(result.errorText));
        const int fileId = m_database->scalar(QStringLiteral("SELECT id FROM files")).toInt();
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT file FROM files")).toByteArray(), QByteArray("<roastlog/>"));
        // PostgreSQL arrays count from 1, so this is the first file of the batch, and
        // unroasted_quantity[2] further down is the second weight of {10,5}.
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT files[1] FROM roasting_log")).toInt(), fileId);
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT person FROM roasting_log")).toString(), QStringLiteral("Ana"));
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT unroasted_quantity[2] FROM roasting_log")).toInt(), 5);
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT files[1] FROM item_files WHERE item = 3")).toInt(), fileId);

        // Loads the file back through the storage by the id just found, so saving and loading are
        // checked against each other.
        const RequestResult loaded = send(Request_LoadFile, {fileId});
        QVERIFY(loaded.succeeded());
        QCOMPARE(loaded.tables.at(0).columns, QStringList({"file", "name"}));
        QCOMPARE(loaded.value(0, 0, 0).toByteArray(), QByteArray("<roastlog/>"));
        QCOMPARE(loaded.value(0, 0, 1).toString(), QStringLiteral("batch.xml"));

        // The batch of 1 May at 10:00 lies between the two dates. The 12.5 expected below is
        // argument 7 of the save.
        const RequestResult production = send(Request_ProductionSummary,
                                              {QStringLiteral("2024-05-01"), QStringLiteral("2024-05-02")});
        QCOMPARE(production.tables.at(0).rowCount(), 1);
        QCOMPARE(production.value(0, 0, 1).toDouble(), 12.5);
    }

    void savedBatchLowersGreenStock_data()
    {
        QTest::addColumn<QString>("ids");
        QTest::addColumn<QString>("weights");
        QTest::addColumn<QString>("stocks");
        QTest::addColumn<int>("useRows");
        // Stock starts at 40 and 20; taking off 10 and 5 leaves 30 and 15, with one use row for
        // each coffee.
        QTest::newRow("two green coffees") << "{1,2}" << "{10,5}" << "30,15" << 2;
        // Empty arrays are a valid save: the batch is stored, stock stays as it was and no use row
        // is written.
        QTest::newRow("no green coffee") << "{}" << "{}" << "40,20" << 0;
    }
    void savedBatchLowersGreenStock()
    {
        QFETCH(QString, ids);
        QFETCH(QString, weights);
        QFETCH(QString, stocks);
        QFETCH(int, useRows);
        QVERIFY(m_database->exec(QStringLiteral(
            "INSERT INTO coffees (id, name, unit, quantity, origin) VALUES (1, 'Kenya', 'lb', 40, 'Kenya'),"
            " (2, 'Aceh', 'lb', 20, 'Sumatra')")));
        QList<QVariant> parameters = saveBatchParameters(QStringLiteral("2024-05-01T10:00:00"));
        parameters[3] = ids;
        parameters[4] = weights;
        const RequestResult result = send(Request_SaveBatch, parameters);
        QVERIFY2(result.succeeded(), qPrintable(result.errorText));
        // The ORDER BY inside the aggregate fixes the sequence, so the text can be compared as a
        // whole.
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT string_agg(quantity::text, ',' ORDER BY id) FROM coffees"))
                     .toString(),
                 stocks);
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT count(*) FROM use WHERE person = 'Ana'")).toInt(), useRows);
    }

    // Saves the same batch twice. The second is refused as a duplicate, and the counts of 1 show
    // that the file it brought along was not kept either.
    void refusedRoastingRecordLeavesNothing()
    {
        const QList<QVariant> parameters = saveBatchParameters(QStringLiteral("2024-05-01T10:00:00"));
        QVERIFY(send(Request_SaveBatch, parameters).succeeded());
        auto *duplicate = new RequestInfo(Request_SaveBatch);
        duplicate->setOwner(m_recorder);
        duplicate->setParameters(parameters);
        const RequestResult result = send(duplicate);
        QCOMPARE(result.errorType, int(RequestResult::StatementError));
        // PostgreSQL's code for a unique violation.
        QCOMPARE(result.errorCode, QStringLiteral("23505"));
        // Unlike a failing statement list, a save the server refuses is not tried again.
        QCOMPARE(duplicate->retries(), 0);
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT count(*) FROM files")).toInt(), 1);
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT count(*) FROM roasting_log")).toInt(), 1);
    }

    // A save reported failed leaves no file, batch, plan or green use behind,
    // whichever of its rows is refused.
    void failedSaveLeavesNothing_data()
    {
        // The two rows make the save fail at different points, so rolling back is checked with
        // more or less already written.
        QTest::addColumn<QString>("refusedTable");
        QTest::newRow("batch row refused") << QStringLiteral("roasting_log");
        QTest::newRow("plan row refused") << QStringLiteral("item_files");
    }
    void failedSaveLeavesNothing()
    {
        QFETCH(QString, refusedTable);
        QVERIFY(m_database->exec(QStringLiteral(
            "INSERT INTO items (id, name, unit) VALUES (3, 'House Blend', 'lb');"
            "INSERT INTO coffees (id, name, unit, quantity, origin) VALUES (1, 'Kenya', 'lb', 40, 'Kenya'),"
            " (2, 'Aceh', 'lb', 20, 'Sumatra');"
            "CREATE FUNCTION refuse_row() RETURNS trigger LANGUAGE plpgsql AS"
            " $$ BEGIN RAISE EXCEPTION 'refused for the test'; END $$;")));
        // A table name cannot be a bound value, hence arg(). The trigger fires before the insert
        // and raises an error, so the table refuses each new row.
        QVERIFY(m_database->exec(QStringLiteral("CREATE TRIGGER refuse_row BEFORE INSERT ON %1 "
                                                "FOR EACH ROW EXECUTE FUNCTION refuse_row()")
                                     .arg(refusedTable)));
        QList<QVariant> parameters = saveBatchParameters(QStringLiteral("2024-05-01T10:00:00"));
        parameters[13] = true; // saved as plan
        auto *request = new RequestInfo(Request_SaveBatch);
        request->setOwner(m_recorder);
        request->setParameters(parameters);
        const RequestResult result = send(request);
        QCOMPARE(result.errorType, int(RequestResult::StatementError));
        QVERIFY2(result.errorText.contains(QStringLiteral("refused for the test")), qPrintable(result.errorText));
        QCOMPARE(request->retries(), 0);
        // Read through the test's own connection, which sees only committed rows, so anything the
        // failed save had committed would show up here.
        for (const char *table : {"files", "roasting_log", "item_files", "use"})
            QCOMPARE(m_database->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt(), 0);
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT string_agg(quantity::text, ',' ORDER BY id) FROM coffees"))
                     .toString(),
                 QStringLiteral("40,20"));

        // Once the refusal is gone, the same save stores everything once.
        QVERIFY(m_database->exec(QStringLiteral("DROP TRIGGER refuse_row ON %1").arg(refusedTable)));
        // The same request object is sent again, so a failed save must leave its parameters intact
        // and the request fit for another round.
        QVERIFY2(send(request).succeeded(), qPrintable(m_recorder->results.last().errorText));
        for (const char *table : {"files", "roasting_log", "item_files"})
            QCOMPARE(m_database->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt(), 1);
        // 40 - 10 and 20 - 5: the stock was lowered by the second save alone, and not a second
        // time for the failed one.
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT string_agg(quantity::text, ',' ORDER BY id) FROM coffees"))
                     .toString(),
                 QStringLiteral("30,15"));
    }

    // The connection breaks in the middle of a save: the whole save is
    // served again, and stored once.
    void saveBrokenMidwayIsRetriedWhole()
    {
        // The trigger ends its own session the first time it fires and lets the row through
        // afterwards. It counts with a sequence because nextval() is not undone by a rollback; a
        // counter in a table would fall back with the broken save, and the retry would break
        // again.
        QVERIFY(m_database->exec(QStringLiteral(
            "CREATE SEQUENCE breaks;"
            "CREATE FUNCTION break_once() RETURNS trigger LANGUAGE plpgsql AS"
            " $$ BEGIN IF nextval('breaks') = 1 THEN PERFORM pg_terminate_backend(pg_backend_pid()); END IF;"
            " RETURN NEW; END $$;"
            "CREATE TRIGGER break_once BEFORE INSERT ON roasting_log FOR EACH ROW EXECUTE FUNCTION break_once()")));
        auto *request = new RequestInfo(Request_SaveBatch);
        request->setOwner(m_recorder);
        request->setParameters(saveBatchParameters(QStringLiteral("2024-05-01T10:00:00")));
        const RequestResult result = send(request);
        QVERIFY2(result.succeeded(), qPrintable(result.errorText));
        QCOMPARE(request->retries(), 1);
        // The broken attempt drew 1 and the retry drew 2, so this call draws 3. A higher number
        // would mean the batch insert ran more often.
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT nextval('breaks')")).toInt(), 3);
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT count(*) FROM files")).toInt(), 1);
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT count(*) FROM roasting_log")).toInt(), 1);
        // The batch must point to the file stored by the retry, since the file of the broken
        // attempt was rolled back.
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT files[1] FROM roasting_log")).toInt(),
                 m_database->scalar(QStringLiteral("SELECT id FROM files")).toInt());
    }

    void requestOfAClosedWindowIsReleased()
    {
        // A slow request keeps the worker busy while the owner goes away.
        auto *owner = new QObject;
        auto *slow = new RequestInfo(Request_CustomQuery);
        slow->setOwner(owner);
        slow->setParameters({QVariant(statement(QStringLiteral("SELECT pg_sleep(0.3)")))});
        // QPointer turns null when the object is destroyed, so the test can watch the release
        // without owning the request.
        QPointer<RequestInfo> queued = new ProbeRequest;
        queued->setOwner(owner);
        m_storage->sendRequest(slow);
        m_storage->sendRequest(queued);
        delete owner;
        // Deferred deletions wait for the event loop. Running them now gives a premature release
        // the chance to happen, so that the check on the next line would catch it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(queued);
        // Once the worker has finished with the request it has to be freed. The macro keeps
        // processing events while it waits, which the release depends on.
        QTRY_VERIFY_WITH_TIMEOUT(!queued, 10000);
    }

    // Windows closed at once while their requests are in flight: every
    // request is read by its receiver on this thread, then released.
    void requestsOfManyClosedWindowsAreReleasedSafely()
    {
        const int count = 2000;
        QList<QObject *> owners;
        QList<QPointer<RequestInfo>> requests;
        QMutex mutex;
        QSet<QThread *> deliveryThreads;
        int delivered = 0;
        for (int i = 0; i < count; ++i) {
            auto *owner = new QObject;
            auto *request = new RequestInfo(i % 3 ? Request_None : Request_ConnectionTest);
            request->setOwner(owner);
            // One request in 20, so 100 of the 2000, sleeps for 2 ms in its receiver.
            const bool slowReader = i % 20 == 0;
            // A direct connection runs the lambda on whichever thread emits the signal, which is
            // what the test records. A queued one would run on this thread in any case and prove
            // nothing.
            connect(request, &RequestInfo::requestFinished, request, [&, request, slowReader](const RequestResult &result) {
                // A slow receiver: were it called on the storage thread, the
                // request would be freed meanwhile.
                if (slowReader)
                    QThread::msleep(2);
                // Needed for the very case the test is looking for: deliveries from another thread
                // would touch the set and the counter at the same time as this one.
                QMutexLocker lock(&mutex);
                deliveryThreads.insert(QThread::currentThread());
                // The sum of two lengths is at least 0, so this adds 1 each time. What counts is
                // that both texts are read, which touches the request's memory while it must still
                // be alive.
                delivered += int(request->result().errorText.size() + result.errorText.size()) >= 0;
            }, Qt::DirectConnection);
            owners.append(owner);
            requests.append(request);
            m_storage->sendRequest(request);
        }
        // Nothing has been waited for, so the owners go while their requests are queued, being
        // served or about to be delivered.
        qDeleteAll(owners);
        QTRY_VERIFY_WITH_TIMEOUT(std::none_of(requests.cbegin(), requests.cend(),
                                              [](const QPointer<RequestInfo> &r) { return bool(r); }),
                                 30000);
        QMutexLocker lock(&mutex);
        // Losing its owner does not cancel a request: each one is still delivered once before it
        // is freed.
        QCOMPARE(delivered, count);
        QCOMPARE(deliveryThreads, QSet<QThread *>{QThread::currentThread()});
    }

    void resetFollowsNewSettings()
    {
        TestDatabase other;
        QVERIFY(other.exec(QStringLiteral("CREATE TABLE marker (n int); INSERT INTO marker VALUES (42)")));
        other.writeSettings();
        // The reset is sent ahead of the request and takes effect first. The marker table exists
        // only in the other database, so reading 42 proves the new connection was used.
        m_storage->sendReset();
        const RequestResult result = send(2, {QVariant(statement(QStringLiteral("SELECT n FROM marker")))});
        QCOMPARE(result.value(0, 0, 0).toInt(), 42);
        m_storage.reset(); // before the database goes
    }

    void wrongDatabaseFailsAndRecovers()
    {
        QSettings().setValue(QStringLiteral("database/databaseName"), QStringLiteral("no_such_database"));
        // Each ignoreMessage() call covers one message and fails the test if it never comes. This
        // one is for the connect made by the reset, the one below for the reconnect tried before
        // the request is served.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Database connection failed:")));
        m_storage->sendReset();
        auto *request = new RequestInfo(Request_ConnectionTest);
        request->setOwner(m_recorder);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Database connection failed:")));
        const RequestResult failed = send(request);
        QCOMPARE(failed.errorType, int(RequestResult::ConnectionError));
        QCOMPARE(failed.errorDetail, QStringLiteral("Connection test failed."));

        m_database->writeSettings();
        // No reset is sent this time: with the connection down, the next request connects by the
        // current settings on its own.
        QVERIFY(send(Request_ConnectionTest).succeeded());
    }

    // The server ends the session between two requests: each kind reconnects
    // before it is served, so none of them fails.
    void terminatedSessionIsMendedForEveryKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<QVariant>>("parameters");
        QTest::newRow("1") << 1 << QList<QVariant>();
        QTest::newRow("2") << 2 << QList<QVariant>{QVariant(statement(QStringLiteral("SELECT 1")))};
        QTest::newRow("3") << 3 << QList<QVariant>();
        // A full set of arguments, so the save really writes through the mended connection.
        QTest::newRow("4") << 4 << saveBatchParameters(QStringLiteral("2024-06-01"));
        QTest::newRow("5") << 5 << QList<QVariant>{1};
        QTest::newRow("6") << 6 << QList<QVariant>{QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31")};
        QTest::newRow("7") << 7 << QList<QVariant>();
    }
    void terminatedSessionIsMendedForEveryKind()
    {
        QFETCH(int, kind);
        QFETCH(QList<QVariant>, parameters);
        // Makes sure the storage has a live session to lose; otherwise the count of ended sessions
        // below could be 0.
        QVERIFY(send(Request_ConnectionTest).succeeded());
        // Exactly one, as the storage keeps a single session for all its requests.
        QCOMPARE(m_database->terminateOtherSessions(), 1);
        QTest::qWait(100); // the session's end reaches the client socket

        // A plain request of this kind would succeed without touching the database. The probe runs
        // a statement, and the cast at the end relies on the same condition as this line.
        RequestInfo *request = kind == Request_Run ? new ProbeRequest : new RequestInfo(kind);
        request->setOwner(m_recorder);
        request->setParameters(parameters);
        const RequestResult result = send(request);
        QVERIFY2(result.succeeded(), qPrintable(result.errorText));
        // The lost session was noticed before serving. Had the request failed first and then been
        // repeated, the count would be 1.
        QCOMPARE(request->retries(), 0);
        if (kind == Request_Run)
            QVERIFY(static_cast<ProbeRequest *>(request)->succeeded);
    }

    void shutdownLetsTheRunningStatementFinish()
    {
        QVERIFY(m_database->exec(QStringLiteral("CREATE TABLE slept (n int)")));
        // The insert happens only after pg_sleep() returns, so a row in the table proves that the
        // statement ran to its end.
        const QList<QVariant> sleepAndInsert{QVariant(statement(QStringLiteral(
            "INSERT INTO slept SELECT 1 FROM pg_sleep(1) RETURNING n")))};
        auto *slow = new RequestInfo(Request_CustomQuery);
        slow->setOwner(m_recorder);
        slow->setParameters(sleepAndInsert);
        m_storage->sendRequest(slow);
        // Requests are served in order, so the first of these returns only after the slow
        // statement is done. That one is not watched and does not disturb the count send() relies
        // on.
        for (int i = 0; i < 20; ++i)
            send(Request_None); // warm: the worker is serving by now
        auto *running = new RequestInfo(Request_CustomQuery);
        running->setOwner(m_recorder);
        running->setParameters(sleepAndInsert);
        m_recorder->watch(running);
        m_storage->sendRequest(running);
        // Queued behind the running one: neither run nor delivered.
        RequestInfo dropped(Request_CustomQuery);
        // Lives on the stack and has no owner, so the storage must neither free it nor touch it
        // after it has stopped.
        dropped.setParameters({QVariant(statement(QStringLiteral("INSERT INTO slept VALUES (2) RETURNING n")))});
        m_recorder->watch(&dropped);
        m_storage->sendRequest(&dropped);
        QPointer<ProbeRequest> droppedRun = new ProbeRequest;
        m_recorder->watch(droppedRun);
        m_storage->sendRequest(droppedRun);
        // Long enough for the second sleep to be under way, so the stop falls into a running
        // statement and not before it.
        QTest::qWait(200);
        QElapsedTimer timer;
        timer.start();
        m_storage.reset();
        // About 0.8 s of the sleep are left at this point; the bound leaves room for a slow
        // machine but not for a hang.
        QVERIFY(timer.elapsed() < 5000);
        // A result posted before the thread ended still waits in this thread's event queue and has
        // to be handed out before the senders are checked.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        // Two rows from the two sleeping statements. A 2 in the list would mean that the dropped
        // insert had been run.
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT string_agg(n::text, ',') FROM slept")).toString(),
                 QStringLiteral("1,1"));
        QVERIFY(m_recorder->senders.contains(running));
        QVERIFY(!m_recorder->senders.contains(&dropped));
        QVERIFY(!m_recorder->senders.contains(droppedRun.data()));
        QVERIFY(!droppedRun->thread);
        // Never having been delivered, the request still counts as in flight.
        QVERIFY(dropped.isInFlight());
        delete droppedRun;
    }

    // A closed window's request that the stopping storage thread dropped is
    // freed with the storage front, not leaked.
    void droppedRequestOfAClosedWindowGoesWithTheFront()
    {
        auto *owner = new QObject;
        auto *slow = new RequestInfo(Request_CustomQuery);
        slow->setOwner(owner);
        slow->setParameters({QVariant(statement(QStringLiteral("SELECT pg_sleep(0.5)")))});
        QPointer<RequestInfo> running = slow;
        QPointer<RequestInfo> queued = new ProbeRequest;
        queued->setOwner(owner);
        m_storage->sendRequest(slow);
        m_storage->sendRequest(queued);
        // Time for the worker to start on the sleep, so that one request is running and the other
        // still queued when the owner goes.
        QTest::qWait(100);
        delete owner;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Both outlive their owner: the worker is using the first, and the second is still in its
        // queue.
        QVERIFY(queued && running);
        m_storage.reset();
        // The dropped request is freed by the reset itself, without any event processing in
        // between.
        QVERIFY(!queued);
        // The one that was running finished normally, and its release is a deferred deletion that
        // needs this call.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!running);
    }

    // Requests whose senders let go of them (the inventory windows' posted
    // requests) are freed once delivered, and those still in flight when
    // the storage stops are freed with the front.
    void postedRequestsGoWithTheStoppingFront()
    {
        // None of these requests has an owner, and the test deletes none of them: once posted,
        // freeing them is up to the storage.
        QList<QPointer<RequestInfo>> posted;
        auto *slow = new RequestInfo(Request_CustomQuery);
        slow->setParameters({QVariant(statement(QStringLiteral("SELECT pg_sleep(0.5)")))});
        posted.append(slow);
        m_storage->postRequest(slow);
        // The sleep in front keeps these 50 waiting, so most of them are still queued when the
        // storage stops.
        for (int i = 0; i < 50; ++i) {
            auto *queued = i % 2 ? new RequestInfo(Request_ConnectionTest) : new ProbeRequest;
            posted.append(queued);
            m_storage->postRequest(queued);
        }
        QTest::qWait(100);
        m_storage.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Compares a count, not a flag, so a failure shows how many requests were left over.
        QCOMPARE(std::count_if(posted.cbegin(), posted.cend(), [](const QPointer<RequestInfo> &r) { return bool(r); }),
                 0);

        startStorage();
        QPointer<RequestInfo> delivered = new RequestInfo(Request_ConnectionTest);
        // The spy is attached before posting, so the signal cannot come and go unseen.
        QSignalSpy finished(delivered.data(), &RequestInfo::requestFinished);
        m_storage->postRequest(delivered);
        QVERIFY(finished.wait(10000));
        // The request is still alive while its signal is being handled and is freed afterwards,
        // hence the wait.
        QTRY_VERIFY(!delivered);
    }

    void hangingServerIsBoundedByTheConnectTimeout()
    {
        // Its result takes index 0, which is why two results are awaited and index 1 is read
        // below.
        QVERIFY(send(Request_ConnectionTest).succeeded()); // the first connect is done
        SilentServer server;
        QVERIFY(server.isValid());
        QSettings().setValue(QStringLiteral("database/hostName"), QStringLiteral("127.0.0.1"));
        // libpq falls back on this variable when the connection names no port, which leads the
        // storage to the silent server.
        qputenv("PGPORT", QByteArray::number(server.port()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Database connection failed:.*timeout")));
        m_storage->sendReset();
        auto *request = new RequestInfo(Request_ConnectionTest);
        request->setOwner(m_recorder);
        m_recorder->watch(request);
        m_storage->sendRequest(request);
        // Served once the reset's connect and its own reconnect gave up.
        QVERIFY(m_recorder->waitFor(2, 15000));
        QCOMPARE(m_recorder->results.at(1).errorType, int(RequestResult::ConnectionError));
        m_database->writeSettings();
    }

    void serverDownAtStartIsFoundOnceItIsUp()
    {
        PrivateTestServer server;
        if (!server.isValid())
            QSKIP("needs QUIREL_TEST_PGBIN");
        QVERIFY(server.createDatabase(QStringLiteral("roastery")));
        // The database is created while the server is up; the storage is then started against a
        // server that is down.
        QVERIFY(server.stop());
        m_storage.reset();
        server.writeSettings(QStringLiteral("roastery"));
        // The first connect and the one before serving a request both fail.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Database connection failed:")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Database connection failed:")));
        startStorage();
        // This kind succeeds without a connection. Its answer also marks the point where both
        // failed connects are over, so the server comes up only after them.
        QVERIFY(send(Request_None).succeeded());
        QVERIFY(server.start());
        // Reconnects before serving, and checks the schema first.
        const RequestResult result = send(
            2, {QVariant(statement(QStringLiteral("SELECT count(*) FROM QuirelFeatures")))});
        QVERIFY2(result.succeeded(), qPrintable(result.errorText));
        QCOMPARE(result.value(0, 0, 0).toInt(), 2);
        // Stops the storage while the private server still exists; that server is destroyed when
        // this function returns.
        m_storage.reset();
    }

    void unreachableServerDeliversOnceAfterRetries()
    {
        PrivateTestServer server;
        if (!server.isValid())
            QSKIP("needs QUIREL_TEST_PGBIN");
        QVERIFY(server.createDatabase(QStringLiteral("roastery")));
        server.writeSettings(QStringLiteral("roastery"));
        m_storage->sendReset();
        // Connects once while the server is up, so that the request below loses a working
        // connection.
        QVERIFY(send(Request_ConnectionTest).succeeded());

        QVERIFY(server.stop());
        auto *request = new RequestInfo(Request_NewBatchLists);
        request->setOwner(m_recorder);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Database connection failed:")));
        // With the line above, five failed connects are expected for one request that is tried
        // four times, the first attempt and three retries.
        for (int i = 0; i < 4; ++i)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Database connection failed:")));
        const RequestResult result = send(request);
        QCOMPARE(result.errorType, int(RequestResult::ConnectionError));
        QVERIFY(result.tables.isEmpty());
        QCOMPARE(request->retries(), 3);
        QTest::qWait(200);
        // One result for the connection test and one for the failed request: the retries bring no
        // deliveries of their own.
        QCOMPARE(m_recorder->results.size(), 2);

        // Back again: the next request finds it without a reset.
        QVERIFY(server.start());
        auto *probe = new ProbeRequest;
        probe->setOwner(m_recorder);
        QVERIFY(send(probe).succeeded());
        QVERIFY(probe->succeeded);

        // Stopped while requests are queued: the quit is prompt.
        QVERIFY(server.stop());
        // Worked off in full, each of these would go through its own failing reconnects and
        // retries. The limit below holds only if stopping drops what is still queued.
        for (int i = 0; i < 20; ++i) {
            auto *queued = new RequestInfo(Request_NewBatchLists);
            queued->setOwner(m_recorder);
            m_storage->sendRequest(queued);
        }
        QTest::qWait(100);
        QElapsedTimer timer;
        timer.start();
        m_storage.reset();
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    }
};

// Written out because the environment has to exist before the application object and outlive it,
// for which the ready-made Qt Test main macros leave no room.
int main(int argc, char **argv)
{
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    StorageTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_storage.moc"
