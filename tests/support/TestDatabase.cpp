/*
 * Creates a PostgreSQL database per object on the test server, either empty or cloned from a
 * shared template, and drops it again on destruction. Statements about whole databases run over
 * one admin connection to "postgres", while a test's own queries use a second connection named
 * after its database. Both are named Qt connections that openConnection() registers once and
 * reopens when it finds them closed. The template is built under a server-wide lock, because
 * several test processes may want it at the same moment.
 */
#include "TestDatabase.h"

#include "CheckDatabase.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace {
const char *const AdminConnection = "quirel_test_admin";
const char *const TemplateName = "quirel_test_template";
// An advisory lock is just a number the clients agree on, so test processes exclude each other
// only while they all use this one.
const int TemplateLock = 715517;

QSqlDatabase adminConnection()
{
    return TestDatabase::openConnection(QString::fromLatin1(AdminConnection), QStringLiteral("postgres"));
}

// Every test process of a run shares one template; the first one to get the
// lock builds it.
bool ensureTemplate()
{
    // Remembers success for this process and spares later databases the lock and the query. After
    // a failure it stays false, so the next database tries again.
    static bool ready = false;
    if (ready)
        return true;
    // The lock belongs to this session and is held from the look-up to the end of the build. A
    // second process waits here and then finds the template in place instead of creating it twice.
    QSqlQuery server(adminConnection());
    if (!server.exec(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(TemplateLock)))
        return false;
    server.exec(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = '%1'").arg(QLatin1String(TemplateName)));
    ready = server.next();
    if (!ready && TestDatabase::execOnServer(QStringLiteral("CREATE DATABASE %1").arg(QLatin1String(TemplateName)))) {
        {
            // The inner block ends the handle's life before removeDatabase(), which would
            // otherwise warn that the connection is still in use.
            QSqlDatabase db = TestDatabase::openConnection(QStringLiteral("quirel_test_template"), QLatin1String(TemplateName));
            CheckDatabase().run(db);
            // PostgreSQL refuses to clone a database that another session is connected to, so this
            // session has to end before the first clone is made.
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("quirel_test_template"));
        ready = true;
    }
    // Only the session that took the lock can release it, hence the same query object on the same
    // connection.
    server.exec(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(TemplateLock));
    return ready;
}

QString uniqueName()
{
    // The process id keeps parallel test processes apart and the counter keeps databases within
    // one process apart: process 4711 gets quirel_test_4711_0, then quirel_test_4711_1.
    static std::atomic_int counter{0};
    return QStringLiteral("quirel_test_%1_%2")
        .arg(QCoreApplication::applicationPid())
        .arg(counter++);
}
}

TestDatabase::TestDatabase(Contents contents)
{
    if (!TestDatabaseServer::isAvailable())
        return;
    m_name = uniqueName();
    m_connectionName = m_name + QStringLiteral("_check");
    if (contents == Empty)
        m_valid = execOnServer(QStringLiteral("CREATE DATABASE %1").arg(m_name));
    else
        m_valid = ensureTemplate()
                  && execOnServer(
                      QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(m_name, QLatin1String(TemplateName)));
    // Sessions opened from now on start their transactions at this level
    // unless they ask for another.
    const QString isolation = defaultIsolation();
    // The level can be pasted into the statement because defaultIsolation() returns nothing but
    // one of its three known names or an empty text.
    if (m_valid && !isolation.isEmpty())
        m_valid = execOnServer(QStringLiteral("ALTER DATABASE %1 SET default_transaction_isolation = '%2'")
                                   .arg(m_name, isolation));
}

QString TestDatabase::defaultIsolation()
{
    static const QStringList levels = {QStringLiteral("read committed"), QStringLiteral("repeatable read"),
                                       QStringLiteral("serializable")};
    // Case and outer blanks do not matter: " Serializable " becomes "serializable" and matches. An
    // unknown level is logged and then treated as if none were set.
    const QString level = qEnvironmentVariable("QUIREL_TEST_ISOLATION").trimmed().toLower();
    if (level.isEmpty() || levels.contains(level))
        return level;
    qWarning() << "QUIREL_TEST_ISOLATION is no isolation level:" << level;
    return QString();
}

TestDatabase::~TestDatabase()
{
    // The connection exists only if the test asked for it. Passing false keeps database() from
    // opening a closed connection just to close it, and the temporary handle is gone before
    // removeDatabase() runs.
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    // Without FORCE the drop fails as long as one session, such as the storage thread's, is still
    // connected.
    if (m_valid)
        execOnServer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
}

void TestDatabase::writeSettings() const
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("database"));
    settings.setValue(QStringLiteral("hostName"), TestDatabaseServer::host());
    settings.setValue(QStringLiteral("databaseName"), m_name);
    settings.setValue(QStringLiteral("userName"), TestDatabaseServer::userName());
    // The program sets no port; the driver's default follows PGPORT, which
    // TestEnvironment set already unless a test pointed it elsewhere.
    const QByteArray port = QByteArray::number(TestDatabaseServer::port());
    // Changing the environment while another thread reads it is a race, so it is left alone when
    // the port is already right.
    if (qgetenv("PGPORT") != port)
        qputenv("PGPORT", port);
}

QSqlDatabase TestDatabase::connection()
{
    return TestDatabase::openConnection(m_connectionName, m_name);
}

QVariant TestDatabase::scalar(const QString &statement)
{
    QSqlQuery query(connection());
    if (!query.exec(statement)) {
        qWarning() << "Test statement failed:" << statement << query.lastError().text();
        return QVariant();
    }
    // A result without rows gives an invalid value just as a failure does, but nothing is logged
    // for it.
    return query.next() ? query.value(0) : QVariant();
}

bool TestDatabase::exec(const QString &statement)
{
    QSqlQuery query(connection());
    if (query.exec(statement))
        return true;
    qWarning() << "Test statement failed:" << statement << query.lastError().text();
    return false;
}

int TestDatabase::terminateOtherSessions()
{
    // No session has process id 0, so without an open connection of the test's own every session
    // on the database matches. Checking isOpen() first avoids opening a session merely to spare
    // it.
    int ownPid = 0;
    if (QSqlDatabase::contains(m_connectionName)
        && QSqlDatabase::database(m_connectionName, false).isOpen())
        ownPid = scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
    QSqlQuery query(adminConnection());
    query.prepare(QStringLiteral(
        "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
        "WHERE datname = :name AND pid <> :own"));
    query.bindValue(QStringLiteral(":name"), m_name);
    query.bindValue(QStringLiteral(":own"), ownPid);
    if (!query.exec() || !query.next())
        return 0;
    return query.value(0).toInt();
}

bool TestDatabase::execOnServer(const QString &statement)
{
    QSqlQuery query(adminConnection());
    if (query.exec(statement))
        return true;
    qWarning() << "Server statement failed:" << statement << query.lastError().text();
    return false;
}

QSqlDatabase TestDatabase::openConnection(const QString &connectionName, const QString &databaseName)
{
    return openConnection(connectionName, databaseName, TestDatabaseServer::host(), TestDatabaseServer::port());
}

QSqlDatabase TestDatabase::openConnection(const QString &connectionName, const QString &databaseName,
                                          const QString &host, int port)
{
    // A name that is already open comes back as it is, whatever database, host or port is passed.
    // Qt ties a connection to the thread that created it, so each thread needs its own name.
    QSqlDatabase db = QSqlDatabase::contains(connectionName)
                          ? QSqlDatabase::database(connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    if (!db.isOpen()) {
        db.setHostName(host);
        db.setPort(port);
        db.setUserName(TestDatabaseServer::userName());
        db.setDatabaseName(databaseName);
        if (!db.open())
            qWarning() << "Test server connection failed:" << db.lastError().text();
    }
    return db;
}
