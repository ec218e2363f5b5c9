#include "CredentialStore.h"
#include "InMemoryCredentialStore.h"
#include "LogCapture.h"
#include "RequestInfo.h"
#include "StorageInterface.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

// Faults of a shared database seen from one station: other stations' locks.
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
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("holder"));
        holder.setHostName(TestDatabaseServer::host());
        holder.setPort(TestDatabaseServer::port());
        holder.setUserName(TestDatabaseServer::userName());
        holder.setDatabaseName(databaseName);
        if (holder.open())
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
};

QUIREL_CORE_TEST_MAIN(StorageFaultsTest)
#include "tst_storagefaults.moc"
