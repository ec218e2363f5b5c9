#include "AnswerDroppingProxy.h"
#include "CheckDatabase.h"
#include "CoffeePurchaseRequest.h"
#include "CredentialStore.h"
#include "InMemoryCredentialStore.h"
#include "LogCapture.h"
#include "NewOperatorRequest.h"
#include "PrivateTestServer.h"
#include "RequestInfo.h"
#include "SchemaStatementRunner.h"
#include "StorageInterface.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "UpdateInventoryRequest.h"
#include "WriteRequest.h"

#include <QScopeGuard>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

#include <signal.h>

// Faults of a shared database seen from one station: answers lost with the
// connection, sessions left unable to write, and other stations' locks.
namespace {
QList<QVariant> saveBatchParameters()
{
    return {QStringLiteral("batch.xml"), QByteArray("<roastlog/>"), QStringLiteral("2024-06-01 08:00"),
            QStringLiteral("{1,2}"), QStringLiteral("{10,5}"), 15.0, 3, 12.5, QStringLiteral("notes"), 1,
            QStringLiteral("00:12:00"), true, QStringLiteral("Ana"), false};
}

// What a station reported about a write, and what the database holds.
struct WriteReport
{
    bool delivered = false;
    bool stored = false;
    bool unknown = false;
    int retries = 0;
    QString text;
};

const char *const PurchaseInvoice = "INV-7";
const char *const PrivateDatabase = "quirel_station";
const char *const RestrictedRole = "quirel_restricted_station";
}

class StorageFaultsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<StorageInterface> m_storage;

    bool send(RequestInfo *request)
    {
        QSignalSpy delivered(request, &RequestInfo::requestFinished);
        m_storage->sendRequest(request);
        return delivered.wait(30000) || !delivered.isEmpty();
    }

    // One write of the given kind: batch, purchase, operator or count.
    static std::unique_ptr<RequestInfo> makeWrite(const QString &kind)
    {
        if (kind == QLatin1String("batch")) {
            auto request = std::make_unique<RequestInfo>(Request_SaveBatch);
            request->setParameters(saveBatchParameters());
            return request;
        }
        if (kind == QLatin1String("purchase"))
            return std::make_unique<CoffeePurchaseRequest>(QString::fromLatin1(PurchaseInvoice),
                                                           QStringLiteral("Vendor"), QDate(2024, 6, 1), nullptr);
        if (kind == QLatin1String("operator"))
            return std::make_unique<NewOperatorRequest>(QStringLiteral("Ana"));
        return std::make_unique<UpdateInventoryRequest>(1, 12.5);
    }

    static WriteReport reportOf(const RequestInfo &request, bool delivered)
    {
        WriteReport report;
        report.delivered = delivered;
        report.retries = request.retries();
        if (const auto *write = qobject_cast<const WriteRequest *>(&request)) {
            report.stored = write->succeeded();
            report.unknown = write->outcomeUnknown();
            report.text = write->errorMessage();
        } else {
            const RequestResult result = request.result();
            report.stored = result.succeeded();
            report.unknown = result.outcomeUnknown();
            report.text = result.errorText;
        }
        return report;
    }

    // Sends one write of the given kind and waits for its outcome.
    WriteReport write(const QString &kind)
    {
        const std::unique_ptr<RequestInfo> request = makeWrite(kind);
        const bool delivered = send(request.get());
        return reportOf(*request, delivered);
    }

    static QString tableOf(const QString &kind)
    {
        return kind == QLatin1String("batch")      ? QStringLiteral("roasting_log")
               : kind == QLatin1String("purchase") ? QStringLiteral("invoices")
               : kind == QLatin1String("operator") ? QStringLiteral("quirel_users")
                                                    : QStringLiteral("inventory");
    }

    int storedRows(const QString &kind)
    {
        return m_database->scalar(QStringLiteral("SELECT count(*) FROM ") + tableOf(kind)).toInt();
    }

    static int storedRowsOn(const PrivateTestServer &server, const QString &kind)
    {
        QSqlQuery query(server.connection(QStringLiteral("observer"), QString::fromLatin1(PrivateDatabase)));
        return query.exec(QStringLiteral("SELECT count(*) FROM ") + tableOf(kind)) && query.next()
                   ? query.value(0).toInt()
                   : -1;
    }

    static void closeObserver()
    {
        QSqlDatabase::database(QStringLiteral("observer"), false).close();
        QSqlDatabase::removeDatabase(QStringLiteral("observer"));
    }

    // A station on a private server, through a proxy, its schema checked.
    bool startStationOn(PrivateTestServer &server, AnswerDroppingProxy &proxy)
    {
        if (!server.isValid() || !server.createDatabase(QString::fromLatin1(PrivateDatabase)) || !proxy.isListening())
            return false;
        proxy.writeSettings(QString::fromLatin1(PrivateDatabase));
        m_storage = std::make_unique<StorageInterface>();
        RequestInfo warm(Request_ConnectionTest);
        return send(&warm) && warm.result().succeeded();
    }

    int sessionsWaitingForALock()
    {
        return m_database
            ->scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                    "AND wait_event_type = 'Lock'"))
            .toInt();
    }

    // A login of its own that may write the test database but not read the
    // server's control data.
    bool restrictControlData()
    {
        const QString role = QString::fromLatin1(RestrictedRole);
        TestDatabase::execOnServer(QStringLiteral("DO $$ BEGIN CREATE ROLE %1 LOGIN; "
                                                  "EXCEPTION WHEN duplicate_object THEN NULL; END $$")
                                       .arg(role));
        return m_database->exec(QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO %1").arg(role))
               && m_database->exec(QStringLiteral("GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO %1").arg(role))
               && m_database->exec(QStringLiteral("GRANT CREATE ON SCHEMA public TO %1").arg(role))
               && m_database->exec(QStringLiteral("REVOKE EXECUTE ON FUNCTION pg_control_system() FROM PUBLIC"));
    }

    // A second station's connection, with a write transaction left open.
    static QSqlDatabase openHolder(const QString &databaseName)
    {
        QSqlDatabase holder = TestDatabase::openConnection(QStringLiteral("holder"), databaseName);
        if (holder.isOpen())
            holder.transaction();
        return holder;
    }
    static void closeHolder()
    {
        {
            QSqlDatabase holder = QSqlDatabase::database(QStringLiteral("holder"), false);
            if (holder.isOpen())
                holder.rollback();
            holder.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        CredentialStore::install(std::make_shared<InMemoryCredentialStore>());
    }

    void init()
    {
        if (!TestDatabaseServer::isAvailable())
            QSKIP("needs the test server (scripts/test-services)");
        TestEnvironment::clearSettings();
        m_database = std::make_unique<TestDatabase>();
        QVERIFY(m_database->isValid());
        m_database->writeSettings();
    }

    void cleanup()
    {
        closeHolder(); // first: a storage thread waiting for its lock could not stop
        closeObserver();
        m_storage.reset();
        m_database.reset();
    }

    // The connection breaks right after a message went to the server,
    // before its answer came back. What the station reports is what the
    // database holds: a commit that went through is a success and is never
    // tried again; an outcome nobody can be asked for is said as unknown.
    void lostAnswerIsReportedAsWhatIsStored_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("droppedAfter");
        QTest::addColumn<bool>("nobodyToAsk");
        QTest::addColumn<bool>("restricted");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("unknown");
        QTest::newRow("batch, commit") << "batch" << QByteArray("COMMIT") << false << false << true << false;
        QTest::newRow("purchase, commit") << "purchase" << QByteArray("COMMIT") << false << false << true << false;
        QTest::newRow("count, commit") << "count" << QByteArray("COMMIT") << false << false << true << false;
        // Lost before the commit: nothing is kept, and it is said so.
        QTest::newRow("count, insert") << "count" << QByteArray("EXECUTE") << false << false << false << false;
        QTest::newRow("batch, commit, nobody to ask")
            << "batch" << QByteArray("COMMIT") << true << false << true << true;
        QTest::newRow("purchase, commit, nobody to ask")
            << "purchase" << QByteArray("COMMIT") << true << false << true << true;
        // A login that may not read which server run it is on: the id is
        // not asked; a batch is found by its machine and time, a purchase
        // has no such key.
        QTest::newRow("batch, commit, run not readable")
            << "batch" << QByteArray("COMMIT") << false << true << true << false;
        QTest::newRow("purchase, commit, run not readable")
            << "purchase" << QByteArray("COMMIT") << false << true << true << true;
    }
    void lostAnswerIsReportedAsWhatIsStored()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, droppedAfter);
        QFETCH(bool, nobodyToAsk);
        QFETCH(bool, restricted);
        QFETCH(bool, stored);
        QFETCH(bool, unknown);
        AnswerDroppingProxy proxy(TestDatabaseServer::host(), TestDatabaseServer::port());
        QVERIFY(proxy.isListening());
        proxy.writeSettings(m_database->name());
        if (restricted) {
            QVERIFY(restrictControlData());
            QSettings().setValue(QStringLiteral("database/userName"), QString::fromLatin1(RestrictedRole));
        }
        m_storage = std::make_unique<StorageInterface>();
        RequestInfo warm(Request_ConnectionTest);
        QVERIFY(send(&warm));
        QVERIFY(warm.result().succeeded());

        proxy.dropAnswerTo(droppedAfter);
        proxy.refuseSessionsAfterDrop(nobodyToAsk);
        const WriteReport report = write(kind);
        QVERIFY(report.delivered);
        QCOMPARE(proxy.drops(), 1);
        QCOMPARE(storedRows(kind), stored ? 1 : 0);
        QVERIFY2(report.stored == (stored && !unknown), qPrintable(report.text));
        QCOMPARE(report.unknown, unknown);
        QCOMPARE(report.retries, 0);
    }

    // A server run other than the one that ran the transaction hands out
    // its id to another transaction: its answer about that id is never
    // taken for the station's. Both runs are real: a crash, and a fail-over
    // to a promoted streaming copy.
    void lostCommitIsNotAskedOfAnotherServerRun_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("failOver");
        QTest::newRow("batch, crash") << "batch" << false;
        QTest::newRow("purchase, crash") << "purchase" << false;
        QTest::newRow("batch, fail-over") << "batch" << true;
        QTest::newRow("purchase, fail-over") << "purchase" << true;
    }
    void lostCommitIsNotAskedOfAnotherServerRun()
    {
        QFETCH(QString, kind);
        QFETCH(bool, failOver);
        if (!PrivateTestServer::isAvailable())
            QSKIP("needs the server programs (scripts/test-services)");
        // Nothing but the test takes transaction ids, and no page of the
        // station's transaction is written before its commit would be.
        PrivateTestServer server(
            QStringLiteral("-c autovacuum=off -c bgwriter_lru_maxpages=0 -c checkpoint_timeout=1h"));
        AnswerDroppingProxy proxy(server.host(), server.port());
        QVERIFY(startStationOn(server, proxy));
        const QString database = QString::fromLatin1(PrivateDatabase);

        if (failOver) {
            // The copy leaves its origin; other stations write 400
            // transactions on it, and the station, still on the origin,
            // commits there. Its look-up goes to the promoted copy.
            const std::unique_ptr<PrivateTestServer> copy = PrivateTestServer::standbyOf(server);
            QVERIFY(copy->isValid());
            QVERIFY(copy->promote());
            QVERIFY(copy->psql(QStringLiteral("SELECT pg_current_xact_id();\n").repeated(400), database));
            proxy.dropAnswerTo("COMMIT");
            proxy.redirectSessionsAfterDrop(copy->host(), copy->port());
            const WriteReport report = write(kind);
            QVERIFY(report.delivered);
            QCOMPARE(proxy.drops(), 1);
            QCOMPARE(storedRowsOn(server, kind), 1);
            closeObserver();
            QCOMPARE(storedRowsOn(*copy, kind), 0);
            QVERIFY2(!report.stored, qPrintable(report.text));
            QVERIFY(report.unknown);
            closeObserver();
            return;
        }

        // The commit is held at the proxy and the station's server process
        // killed: the server recovers by itself, without the transaction,
        // and hands its id to the next transaction.
        proxy.holdMessage("COMMIT");
        const std::unique_ptr<RequestInfo> request = makeWrite(kind);
        QSignalSpy delivered(request.get(), &RequestInfo::requestFinished);
        m_storage->sendRequest(request.get());
        // Whatever fails below, the station is let go and ends before its
        // request does.
        const auto letGo = qScopeGuard([&] {
            proxy.release();
            m_storage.reset();
        });
        QTRY_COMPARE_WITH_TIMEOUT(proxy.holds(), 1, 30000);
        // The shared statistics are discarded by the crash recovery: their
        // reset time tells a session of the restarted server from one that
        // the server accepted before it learned of the crash.
        const QString statisticsReset = QStringLiteral("SELECT stats_reset::text FROM pg_stat_bgwriter");
        QSqlQuery station(server.connection(QStringLiteral("observer"), database));
        QVERIFY(station.exec(statisticsReset) && station.next());
        const QString beforeCrash = station.value(0).toString();
        QVERIFY(station.exec(QStringLiteral("SELECT pid, backend_xid::text FROM pg_stat_activity "
                                            "WHERE datname = current_database() AND backend_xid IS NOT NULL "
                                            "AND pid <> pg_backend_pid()")));
        QVERIFY(station.next());
        const qint64 pid = station.value(0).toLongLong();
        const QString stationId = station.value(1).toString();
        station.finish();
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        closeObserver();
        QString nextId;
        QVERIFY(QTest::qWaitFor([&] {
            QSqlQuery other(server.connection(QStringLiteral("observer"), database));
            if (other.exec(statisticsReset) && other.next() && other.value(0).toString() != beforeCrash
                && other.exec(QStringLiteral("SELECT pg_current_xact_id()::text")) && other.next()) {
                nextId = other.value(0).toString();
                return true;
            }
            other.finish();
            closeObserver();
            return false;
        }, 60000));
        QCOMPARE(nextId, stationId);

        proxy.release();
        QVERIFY(delivered.wait(30000) || !delivered.isEmpty());
        const WriteReport report = reportOf(*request, true);
        QCOMPARE(storedRowsOn(server, kind), 0);
        QVERIFY2(!report.stored, qPrintable(report.text));
        QVERIFY(report.unknown);
    }

    // A session opened while the database was read-only stays read-only
    // after the database is writable again; the refusal it meets makes the
    // station open a new one, for requests that are never tried again too.
    void readOnlySessionIsReplacedAfterItsRefusal_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("count") << "count";
        QTest::newRow("purchase") << "purchase";
        QTest::newRow("operator") << "operator";
    }
    void readOnlySessionIsReplacedAfterItsRefusal()
    {
        QFETCH(QString, kind);
        const QString alter = QStringLiteral("ALTER DATABASE %1 SET default_transaction_read_only = %2");
        QVERIFY(TestDatabase::execOnServer(alter.arg(m_database->name(), QStringLiteral("on"))));
        m_storage = std::make_unique<StorageInterface>();
        RequestInfo warm(Request_ConnectionTest);
        QVERIFY(send(&warm)); // connected, read-only
        QVERIFY(TestDatabase::execOnServer(alter.arg(m_database->name(), QStringLiteral("off"))));

        const WriteReport refused = write(kind);
        QVERIFY(refused.delivered);
        QVERIFY(!refused.stored);
        QVERIFY2(refused.text.contains(QStringLiteral("read-only transaction")), qPrintable(refused.text));
        const WriteReport next = write(kind);
        QVERIFY(next.delivered);
        QVERIFY2(next.stored, qPrintable(next.text));
        QCOMPARE(storedRows(kind), 1);
    }

    // Another station holds a write transaction on every table that has an
    // index of the schema check: connecting and checking waits for none.
    void reconnectWaitsForNoTableLock()
    {
        QSqlDatabase holder = openHolder(m_database->name());
        QVERIFY(holder.isOpen());
        QSqlQuery lock(holder);
        QVERIFY2(lock.exec(QStringLiteral("LOCK TABLE coffees, decaf_coffees, use, purchase, roasting_log, "
                                          "invoice_items IN ROW EXCLUSIVE MODE")),
                 qPrintable(lock.lastError().text()));

        m_storage = std::make_unique<StorageInterface>();
        RequestInfo probe(Request_ConnectionTest);
        QSignalSpy delivered(&probe, &RequestInfo::requestFinished);
        m_storage->sendRequest(&probe);
        bool waited = false;
        QVERIFY(QTest::qWaitFor([&] {
            waited = waited || sessionsWaitingForALock() > 0;
            return waited || !delivered.isEmpty();
        }, 30000));
        QVERIFY(!waited);
        QVERIFY(probe.result().succeeded());
    }

    // A missing index is built while another station's write on its table
    // is open, without holding up the table's writers: they are not queued
    // behind the build, and the build ends once the write has.
    void missingIndexIsMadeWithoutHoldingUpWriters()
    {
        QVERIFY(m_database->exec(QStringLiteral("DROP INDEX purchase_item")));
        {
            QSqlQuery lock(openHolder(m_database->name()));
            QVERIFY(lock.exec(QStringLiteral("LOCK TABLE purchase IN ROW EXCLUSIVE MODE")));
        }

        LogCapture log;
        m_storage = std::make_unique<StorageInterface>();
        RequestInfo probe(Request_ConnectionTest);
        QSignalSpy delivered(&probe, &RequestInfo::requestFinished);
        m_storage->sendRequest(&probe);
        QVERIFY(QTest::qWaitFor([&] { return sessionsWaitingForALock() > 0 || !delivered.isEmpty(); }, 30000));
        QVERIFY(delivered.isEmpty()); // the build waits for the open write

        // Another writer of the table gets its lock at once.
        {
            QSqlDatabase writer = TestDatabase::openConnection(QStringLiteral("writer"), m_database->name());
            QVERIFY(writer.transaction());
            QSqlQuery write(writer);
            QVERIFY2(write.exec(QStringLiteral("LOCK TABLE purchase IN ROW EXCLUSIVE MODE NOWAIT")),
                     qPrintable(write.lastError().text()));
            write.finish();
            writer.rollback();
            writer.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));

        closeHolder();
        QVERIFY(delivered.wait(30000) || !delivered.isEmpty());
        QVERIFY(probe.result().succeeded());
        QVERIFY(m_database->scalar(QStringLiteral("SELECT indisvalid FROM pg_index "
                                                  "WHERE indexrelid = to_regclass('purchase_item')"))
                    .toBool());
        QVERIFY2(log.messages().filter(QStringLiteral("purchase_item")).isEmpty(),
                 qPrintable(log.messages().join(QLatin1Char('\n'))));
    }

    // Two stations connect while a write is open on the table of a missing
    // index: one builds it, the other waits for that build or leaves it to
    // it, and neither fails.
    void stationsConnectingTogetherMakeAMissingIndexOnce()
    {
        QVERIFY(m_database->exec(QStringLiteral("DROP INDEX purchase_item")));
        {
            QSqlQuery lock(openHolder(m_database->name()));
            QVERIFY(lock.exec(QStringLiteral("LOCK TABLE purchase IN ROW EXCLUSIVE MODE")));
        }
        LogCapture log;
        const QString databaseName = m_database->name();
        std::atomic_int connected{0};
        const auto connectStation = [databaseName, &connected](const QString &stationName) {
            {
                QSqlDatabase station = TestDatabase::openConnection(stationName, databaseName);
                if (station.isOpen())
                    CheckDatabase().run(station);
                station.close();
            }
            QSqlDatabase::removeDatabase(stationName);
            ++connected;
        };
        std::thread first(connectStation, QStringLiteral("first_station"));
        std::thread second(connectStation, QStringLiteral("second_station"));
        // Each station waits for the open write, or is done.
        const bool bothThere = QTest::qWaitFor([&] {
            const int waiting = sessionsWaitingForALock();
            return waiting > 0 && waiting + connected == 2;
        }, 30000);
        closeHolder();
        first.join();
        second.join();
        QVERIFY(bothThere);
        QVERIFY(m_database->scalar(QStringLiteral("SELECT indisvalid FROM pg_index "
                                                  "WHERE indexrelid = to_regclass('purchase_item')"))
                    .toBool());
        const QStringList said = log.messages().filter(QStringLiteral("purchase_item"));
        QVERIFY2(said.filter(QStringLiteral("not made")).isEmpty() && said.filter(QStringLiteral("failed")).isEmpty(),
                 qPrintable(said.join(QLatin1Char('\n'))));
        QVERIFY2(log.messages().filter(QStringLiteral("duplicate key")).isEmpty(),
                 qPrintable(log.messages().join(QLatin1Char('\n'))));
    }

    // A build cut short leaves an invalid index: the next connection
    // drops it and builds it again.
    void anIndexLeftInvalidIsBuiltAgain()
    {
        QVERIFY(m_database->exec(QStringLiteral("DROP INDEX purchase_item")));
        QVERIFY(m_database->exec(QStringLiteral("INSERT INTO purchase (\"time\", item, quantity, cost, vendor) "
                                                "VALUES ('2024-01-01', 1, 1, 1, 'V'), ('2024-01-02', 1, 1, 1, 'V')")));
        // A unique build over two equal keys fails after the index is
        // listed, and leaves it there, invalid.
        QVERIFY(!m_database->exec(QStringLiteral("CREATE UNIQUE INDEX CONCURRENTLY purchase_item ON purchase (item)")));
        QVERIFY(!m_database->scalar(QStringLiteral("SELECT indisvalid FROM pg_index "
                                                   "WHERE indexrelid = to_regclass('purchase_item')"))
                     .toBool());
        QSqlDatabase db = m_database->connection();
        CheckDatabase().run(db);
        QVERIFY(m_database->scalar(QStringLiteral("SELECT indisvalid FROM pg_index "
                                                  "WHERE indexrelid = to_regclass('purchase_item')"))
                    .toBool());
        QVERIFY(!m_database->scalar(QStringLiteral("SELECT indisunique FROM pg_index "
                                                   "WHERE indexrelid = to_regclass('purchase_item')"))
                     .toBool());
    }

    // An upgrade step that needs a table another station writes to stops
    // after a bounded wait and says why; nothing of it is kept, and the
    // next check completes it.
    void upgradeBlockedByALockSaysSoAndIsDoneLater()
    {
        const QString version = QStringLiteral("SELECT version FROM QuirelFeatures WHERE feature = 'base-features'");
        QVERIFY(m_database->exec(QStringLiteral("UPDATE QuirelFeatures SET version = 7 WHERE feature = 'base-features'")));
        {
            QSqlQuery lock(openHolder(m_database->name()));
            QVERIFY(lock.exec(QStringLiteral("LOCK TABLE roasting_specification IN ROW EXCLUSIVE MODE")));
        }
        QSqlDatabase db = m_database->connection();
        // A guard that ends the test should the check wait without bound.
        QVERIFY(m_database->exec(QStringLiteral("SET statement_timeout = '20s'")));
        LogCapture log;
        CheckDatabase().run(db);
        QCOMPARE(log.messages().filter(QStringLiteral("held a lock on a table of the upgrade")).size(), 1);
        QCOMPARE(m_database->scalar(version).toInt(), 7);

        closeHolder();
        CheckDatabase().run(db);
        QCOMPARE(m_database->scalar(version).toInt(), 8);
    }
};

QUIREL_CORE_TEST_MAIN(StorageFaultsTest)
#include "tst_storagefaults.moc"
