#pragma once

class QSqlDatabase;
class QSqlError;

// Whether an open PostgreSQL connection still reaches its server and may
// still be used. The driver's isOpen() stays true after the server went
// away, so this looks at the connection itself and at the class of a
// statement's error.
class ConnectionHealth
{
public:
    // True when the error says the connection, not the statement, failed.
    static bool isConnectionFailure(const QSqlError &error);
    // True when the error says the session itself can no longer do its work
    // (a lost connection, a session that may not write, a server shutting
    // down): the next request needs a new session, not the same one again.
    static bool isSessionFailure(const QSqlError &error);
    // Reads what the server sent without blocking: a terminated backend or a
    // stopped server shows as a broken connection before any statement runs.
    static bool isBroken(const QSqlDatabase &db);

    // Marks the connection for a reconnect when the error is a session
    // failure. Kept with the connection's driver, which every handle of the
    // connection shares, so a request's run() can tell the storage worker.
    static void noteFailure(const QSqlDatabase &db, const QSqlError &error);
    static void markForReconnect(const QSqlDatabase &db);
    // Marked, or broken.
    static bool needsReconnect(const QSqlDatabase &db);
    // For a connection that has just been opened again.
    static void clearMark(const QSqlDatabase &db);

    // The server's version number (150004 for 15.4); 0 when not connected.
    static int serverVersion(const QSqlDatabase &db);
};
