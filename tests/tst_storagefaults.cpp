#include "AnswerDroppingProxy.h"
#include "CheckDatabase.h"
#include "CoffeePurchaseRequest.h"
#include "CredentialStore.h"
#include "InMemoryCredentialStore.h"
#include "LogCapture.h"
#include "NewOperatorRequest.h"
#include "RequestInfo.h"
#include "SchemaStatementRunner.h"
#include "StorageInterface.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "UpdateInventoryRequest.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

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

    // Sends one write of the given kind; batch, purchase, operator or count.
    WriteReport write(const QString &kind)
    {
        WriteReport report;
        if (kind == QLatin1String("batch")) {
            RequestInfo request(Request_SaveBatch);
            request.setParameters(saveBatchParameters());
            report.delivered = send(&request);
            const RequestResult result = request.result();
            report.stored = result.succeeded();
            report.unknown = result.outcomeUnknown();
            report.retries = request.retries();
            report.text = result.errorText;
        } else if (kind == QLatin1String("purchase")) {
            CoffeePurchaseRequest request(QString::fromLatin1(PurchaseInvoice), QStringLiteral("Vendor"),
                                          QDate(2024, 6, 1), nullptr);
            report.delivered = send(&request);
            report.stored = request.succeeded();
            report.unknown = request.outcomeUnknown();
            report.text = request.errorMessage();
        } else if (kind == QLatin1String("operator")) {
            NewOperatorRequest request(QStringLiteral("Ana"));
            report.delivered = send(&request);
            report.stored = request.succeeded();
            report.unknown = request.outcomeUnknown();
            report.text = request.errorMessage();
        } else {
            UpdateInventoryRequest request(1, 12.5);
            report.delivered = send(&request);
            report.stored = request.succeeded();
            report.unknown = request.outcomeUnknown();
            report.text = request.errorMessage();
        }
        return report;
    }

    int storedRows(const QString &kind)
    {
        const QString table = kind == QLatin1String("batch")      ? QStringLiteral("roasting_log")
                              : kind == QLatin1String("purchase") ? QStringLiteral("invoices")
                              : kind == QLatin1String("operator") ? QStringLiteral("quirel_users")
                                                                   : QStringLiteral("inventory");
        return m_database->scalar(QStringLiteral("SELECT count(*) FROM ") + table).toInt();
    }

    int sessionsWaitingForALock()
    {
        return m_database
            ->scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                    "AND wait_event_type = 'Lock'"))
            .toInt();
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
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("unknown");
        QTest::newRow("batch, commit") << "batch" << QByteArray("COMMIT") << false << true << false;
        QTest::newRow("purchase, commit") << "purchase" << QByteArray("COMMIT") << false << true << false;
        QTest::newRow("count, commit") << "count" << QByteArray("COMMIT") << false << true << false;
        // Lost before the commit: nothing is kept, and it is said so.
        QTest::newRow("count, insert") << "count" << QByteArray("EXECUTE") << false << false << false;
        QTest::newRow("batch, commit, nobody to ask") << "batch" << QByteArray("COMMIT") << true << true << true;
        QTest::newRow("purchase, commit, nobody to ask")
            << "purchase" << QByteArray("COMMIT") << true << true << true;
    }
    void lostAnswerIsReportedAsWhatIsStored()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, droppedAfter);
        QFETCH(bool, nobodyToAsk);
        QFETCH(bool, stored);
        QFETCH(bool, unknown);
        AnswerDroppingProxy proxy(TestDatabaseServer::host(), TestDatabaseServer::port());
        QVERIFY(proxy.isListening());
        proxy.writeSettings(m_database->name());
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

    // An index that is missing must be created, and that needs a lock: the
    // wait is bounded and said, and a later connection creates it.
    void missingIndexWaitsBoundedAndSaysSo()
    {
        QVERIFY(m_database->exec(QStringLiteral("DROP INDEX purchase_item")));
        {
            QSqlQuery lock(openHolder(m_database->name()));
            QVERIFY(lock.exec(QStringLiteral("LOCK TABLE purchase IN ROW EXCLUSIVE MODE")));
        }

        LogCapture log;
        m_storage = std::make_unique<StorageInterface>();
        RequestInfo probe(Request_ConnectionTest);
        QVERIFY(send(&probe));
        QVERIFY(probe.result().succeeded());
        const QStringList said = log.messages().filter(QStringLiteral("purchase_item"));
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().contains(QStringLiteral("another session has held a lock on its table")),
                 qPrintable(said.first()));
        QVERIFY(m_database->scalar(QStringLiteral("SELECT to_regclass('purchase_item') IS NULL")).toBool());

        closeHolder();
        m_storage->sendReset();
        RequestInfo after(Request_ConnectionTest);
        QVERIFY(send(&after));
        QVERIFY(m_database->scalar(QStringLiteral("SELECT to_regclass('purchase_item') IS NOT NULL")).toBool());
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
