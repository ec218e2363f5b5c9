#pragma once

class QSqlDatabase;
class QSqlError;

// Whether an open PostgreSQL connection still reaches its server. The
// driver's isOpen() stays true after the server went away, so this looks at
// the connection itself and at the class of a statement's error.
class ConnectionHealth
{
public:
    // True when the error says the connection, not the statement, failed.
    static bool isConnectionFailure(const QSqlError &error);
    // Reads what the server sent without blocking: a terminated backend or a
    // stopped server shows as a broken connection before any statement runs.
    static bool isBroken(const QSqlDatabase &db);
};
