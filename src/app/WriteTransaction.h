#pragma once

#include <QSqlError>
#include <QString>

class QSqlDatabase;
class QSqlQuery;

// One write transaction on the storage thread. It learns its transaction id
// from the server before anything is written, so that a COMMIT whose answer
// is lost with the connection can be looked up on a new session instead of
// being taken for a failure: a batch saved twice, or an invoice stored again
// by "Save" after it was reported as not stored.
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

    QSqlDatabase &database() { return m_db; }

    // BEGIN, then the transaction's id.
    bool begin();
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

private:
    void fail(const QSqlError &error);
    Outcome lookUpOutcome() const;

    QSqlDatabase &m_db;
    QString m_transactionId;
    int m_serverVersion = 0; // read at begin: a lost connection no longer tells
    QSqlError m_error;
    bool m_active = false;
};
