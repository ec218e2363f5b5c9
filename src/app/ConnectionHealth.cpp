#include "ConnectionHealth.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>

#include <libpq-fe.h>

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

bool ConnectionHealth::isBroken(const QSqlDatabase &db)
{
    if (!db.isOpen())
        return true;
    const QVariant handle = db.driver()->handle();
    // The driver hands out its libpq connection under the struct's own name.
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return false;
    PGconn *connection = *static_cast<PGconn *const *>(handle.constData());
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
