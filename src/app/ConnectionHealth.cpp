#include "ConnectionHealth.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringList>
#include <QVariant>

#include <libpq-fe.h>

namespace {
const char *const ReconnectMark = "quirelReconnectNeeded";

// False when the driver is not the PostgreSQL one; connection may be null.
bool libpqConnection(const QSqlDatabase &db, PGconn *&connection)
{
    connection = nullptr;
    if (!db.driver())
        return false;
    const QVariant handle = db.driver()->handle();
    // The driver hands out its libpq connection under the struct's own name.
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return false;
    connection = *static_cast<PGconn *const *>(handle.constData());
    return true;
}
} // namespace

bool ConnectionHealth::isConnectionFailure(const QSqlError &error)
{
    if (error.type() == QSqlError::ConnectionError)
        return true;
    const QString code = error.nativeErrorCode();
    // Class 08 is "connection exception"; 57P01 to 57P03 are the server
    // shutting down, crashing or not accepting connections yet.
    if (code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P0")))
        return true;
    // libpq reports a lost server without any SQLSTATE.
    return error.type() != QSqlError::NoError && code.isEmpty();
}

bool ConnectionHealth::isSessionFailure(const QSqlError &error)
{
    // The session keeps what it was started with: a database made
    // read-only and then writable again still refuses every write here.
    static const QStringList codes = {
        QStringLiteral("25006"), // read_only_sql_transaction
        QStringLiteral("25P03"), // idle_in_transaction_session_timeout
        QStringLiteral("57P05"), // idle_session_timeout
    };
    return isConnectionFailure(error) || codes.contains(error.nativeErrorCode());
}

bool ConnectionHealth::isBroken(const QSqlDatabase &db)
{
    if (!db.isOpen())
        return true;
    PGconn *connection = nullptr;
    if (!libpqConnection(db, connection))
        return false;
    if (!connection)
        return true;
    if (PQstatus(connection) != CONNECTION_OK)
        return true;
    // Reads what arrived, without blocking and without parsing it: a server
    // that hung up leaves its farewell message first and the end of the
    // stream after it, so a second read sees the end.
    for (int read = 0; read < 2; ++read) {
        if (PQconsumeInput(connection) == 0 || PQstatus(connection) != CONNECTION_OK)
            return true;
    }
    return false;
}

void ConnectionHealth::noteFailure(const QSqlDatabase &db, const QSqlError &error)
{
    if (isSessionFailure(error))
        markForReconnect(db);
}

void ConnectionHealth::markForReconnect(const QSqlDatabase &db)
{
    if (db.driver())
        db.driver()->setProperty(ReconnectMark, true);
}

bool ConnectionHealth::needsReconnect(const QSqlDatabase &db)
{
    return (db.driver() && db.driver()->property(ReconnectMark).toBool()) || isBroken(db);
}

void ConnectionHealth::clearMark(const QSqlDatabase &db)
{
    if (db.driver())
        db.driver()->setProperty(ReconnectMark, QVariant());
}

int ConnectionHealth::serverVersion(const QSqlDatabase &db)
{
    PGconn *connection = nullptr;
    return libpqConnection(db, connection) && connection ? PQserverVersion(connection) : 0;
}
