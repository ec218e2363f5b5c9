/*
 * Creates a uniquely named database on the test server and drops it again on destruction.
 * Statements about the database itself go through one shared connection to "postgres", while
 * connect() opens separate connections whose names are kept for the destructor to close.
 */
#include "EmptyDatabase.h"

#include "TestEnvironment.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

// A failed open is only logged; the caller gets the closed connection back and has to check it.
QSqlDatabase open(const QString &connectionName, const QString &databaseName,
                  const QString &userName)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(TestDatabaseServer::host());
    db.setPort(TestDatabaseServer::port());
    db.setUserName(userName.isEmpty() ? TestDatabaseServer::userName() : userName);
    db.setDatabaseName(databaseName);
    if (!db.open())
        qWarning() << "Test server connection failed:" << db.lastError().text();
    return db;
}

QString uniqueName(const char *prefix)
{
    // Id128 gives hex digits without braces or hyphens, so the name can stand unquoted in SQL.
    return QLatin1String(prefix) + QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace

EmptyDatabase::EmptyDatabase()
{
    if (!TestDatabaseServer::isAvailable())
        return;
    m_name = uniqueName("quirel_empty_");
    m_valid = execOnServer(QStringLiteral("CREATE DATABASE %1").arg(m_name));
}

EmptyDatabase::~EmptyDatabase()
{
    for (const QString &connectionName : qAsConst(m_connectionNames)) {
        // Passing false keeps this lookup from opening a connection just to close it.
        QSqlDatabase::database(connectionName, false).close();
        QSqlDatabase::removeDatabase(connectionName);
    }
    if (m_valid)
        execOnServer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
}

QSqlDatabase EmptyDatabase::connect(const QString &userName)
{
    m_connectionNames << uniqueName("empty_database_");
    return open(m_connectionNames.last(), m_name, userName);
}

bool EmptyDatabase::execOnServer(const QString &statement)
{
    const QString connectionName = QStringLiteral("empty_database_server");
    QSqlDatabase server = QSqlDatabase::contains(connectionName)
                              ? QSqlDatabase::database(connectionName)
                              : open(connectionName, QStringLiteral("postgres"), QString());
    QSqlQuery query(server);
    if (query.exec(statement))
        return true;
    qWarning() << "Server statement failed:" << statement << query.lastError().text();
    return false;
}
