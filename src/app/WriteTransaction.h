#pragma once

#include "ServerRun.h"

#include <QList>
#include <QPair>
#include <QSqlError>
#include <QString>
#include <QVariant>

class QSqlDatabase;
class QSqlQuery;

// One write transaction on the storage thread. It learns its transaction id
// from the server before anything is written, so that a COMMIT whose answer
// is lost with the connection can be looked up on a new session instead of
// being taken for a failure: a batch saved twice, or an invoice stored again
// by "Save" after it was reported as not stored.
//
// The id names the transaction only on the server run that handed it out,
// so the look-up trusts the server's answer only from that same run; on
// another one (after a crash, or a fail-over) it looks for the request's own
// rows by a natural key where the request has one, and otherwise tells the
// outcome as not known.
//
// Every failure is noted on the connection (ConnectionHealth), so a session
// that can no longer write is replaced before the next request.
class WriteTransaction
{
public:
    enum class Outcome { Committed, NotCommitted, Unknown };

    explicit WriteTransaction(QSqlDatabase &db);
    ~WriteTransaction(); // rolls back what was not committed
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    using Bindings = QList<QPair<QString, QVariant>>;

    QSqlDatabase &database() { return m_db; }

    // BEGIN at read committed, then the transaction's id.
    bool begin();
    // A statement that finds the transaction's own rows (a row found means
    // it committed), for a look-up on another server run.
    void setOwnRowsStatement(const QString &statement, const Bindings &bindings);
    // Runs a prepared query. On failure the transaction is rolled back at
    // once, while the caller's query still exists (a prepared statement
    // cannot be freed inside an aborted transaction).
    bool exec(QSqlQuery &query);
    // Ends the transaction without anything of it kept.
    void rollback();
    // Committed also when the answer was lost but the server reports the
    // transaction committed; Unknown when that cannot be learned.
    Outcome commit();

    // Why the last step failed.
    QSqlError lastError() const { return m_error; }

    // Opens a transaction at read committed, whatever the server's default
    // isolation: a write checks what others committed after its own lock
    // was granted, which a snapshot taken before the lock would not show.
    static bool beginReadCommitted(QSqlDatabase &db, QSqlError *error);

private:
    void fail(const QSqlError &error);
    Outcome lookUpOutcome() const;
    Outcome statusOnSameRun(QSqlDatabase &session) const;
    Outcome ownRowsOutcome(QSqlDatabase &session) const;

    QSqlDatabase &m_db;
    QString m_transactionId;
    int m_serverVersion = 0; // read at begin: a lost connection no longer tells
    ServerRun m_run;
    QString m_ownRowsStatement;
    Bindings m_ownRowsBindings;
    QSqlError m_error;
    bool m_active = false;
};
