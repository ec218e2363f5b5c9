#include "TestDatabase.h"

#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace {
const char *const AdminConnection = "quirel_test_admin";

QSqlDatabase openOn(const QString &connectionName, const QString &databaseName)
{
    QSqlDatabase db = QSqlDatabase::contains(connectionName)
                          ? QSqlDatabase::database(connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    if (!db.isOpen()) {
        db.setHostName(TestDatabaseServer::host());
        db.setPort(TestDatabaseServer::port());
        db.setUserName(TestDatabaseServer::userName());
        db.setDatabaseName(databaseName);
        if (!db.open())
            qWarning() << "Test server connection failed:" << db.lastError().text();
    }
    return db;
}

QSqlDatabase adminConnection()
{
    return openOn(QString::fromLatin1(AdminConnection), QStringLiteral("postgres"));
}

QString uniqueName()
{
    static std::atomic_int counter{0};
    return QStringLiteral("quirel_test_%1_%2")
        .arg(QCoreApplication::applicationPid())
        .arg(counter++);
}
}

TestDatabase::TestDatabase()
{
    if (!TestDatabaseServer::isAvailable())
        return;
    m_name = uniqueName();
    m_connectionName = m_name + QStringLiteral("_check");
    m_valid = execOnServer(QStringLiteral("CREATE DATABASE %1").arg(m_name));
}

TestDatabase::~TestDatabase()
{
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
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
    // The program sets no port; the driver's default follows PGPORT.
    qputenv("PGPORT", QByteArray::number(TestDatabaseServer::port()));
}

QSqlDatabase TestDatabase::connection()
{
    return openOn(m_connectionName, m_name);
}

QVariant TestDatabase::scalar(const QString &statement)
{
    QSqlQuery query(connection());
    if (!query.exec(statement)) {
        qWarning() << "Test statement failed:" << statement << query.lastError().text();
        return QVariant();
    }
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
