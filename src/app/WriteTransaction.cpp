/*
 * Runs one write transaction on a borrowed connection and works out how it ended even when the
 * answer to COMMIT is lost. begin() has to succeed first: it records the server run, the server
 * version and the transaction id that a later look-up depends on. Statements then go through
 * exec(), which rolls back on the first failure, and commit() ends the sequence. m_active ties
 * these together: it is true only while a transaction is open here, so rollback() and the
 * destructor know whether there is anything to undo.
 */
#include "WriteTransaction.h"

#include "BoundTexts.h"
#include "ConnectionHealth.h"
#include "StorageWorker.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

namespace {
// pg_current_xact_id and pg_xact_status came with PostgreSQL 13; the txid
// functions they replace still serve older servers.
const int Xid8Version = 130000;

// A commit that reached the server is finished within moments; one that did
// not reach it stays in progress while the server still holds the session.
const int StatusAttempts = 20;
// Twenty polls with 100 ms between them keep the calling thread waiting about 2 seconds at most,
// besides the time of the queries themselves.
const int StatusPollMilliseconds = 100;

// The id is fetched as text, so it passes through QString unchanged whichever integer type the
// server uses. Version 130000 itself already takes the newer function.
QString transactionIdStatement(int serverVersion)
{
    return serverVersion >= Xid8Version ? QStringLiteral("SELECT pg_current_xact_id()::text")
                                        : QStringLiteral("SELECT txid_current()::text");
}

// Has to get the same version as transactionIdStatement() did, so that the id goes back to the
// matching family of functions: 120005 gives txid_status with a bigint, 130002 gives
// pg_xact_status with an xid8.
QString statusStatement(int serverVersion)
{
    return serverVersion >= Xid8Version ? QStringLiteral("SELECT pg_xact_status(CAST(:id AS xid8))")
                                        : QStringLiteral("SELECT txid_status(CAST(:id AS bigint))");
}

QString outcomeConnectionName()
{
    // Qt's connection names are shared by the whole process, and adding a name again replaces the
    // earlier connection; the thread id keeps look-ups on two threads apart.
    return QStringLiteral("quirel_commit_outcome_%1").arg(quintptr(QThread::currentThreadId()));
}
} // namespace

WriteTransaction::WriteTransaction(QSqlDatabase &db) : m_db(db)
{
}

WriteTransaction::~WriteTransaction()
{
    if (m_active)
        rollback();
}

void WriteTransaction::fail(const QSqlError &error)
{
    // commit() classifies the failure by m_error after this returns.
    m_error = error;
    ConnectionHealth::noteFailure(m_db, error);
}

bool WriteTransaction::beginReadCommitted(QSqlDatabase &db, QSqlError *error)
{
    QSqlQuery query(db);
    // The isolation level travels with BEGIN itself, since QSqlDatabase::transaction() takes no
    // such argument.
    if (query.exec(QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED")))
        return true;
    if (error)
        *error = query.lastError();
    return false;
}

// Has to be called before commit(); without a statement, a look-up on another server run can only
// end as Unknown.
void WriteTransaction::setOwnRowsStatement(const QString &statement, const Bindings &bindings)
{
    m_ownRowsStatement = statement;
    m_ownRowsBindings = bindings;
}

bool WriteTransaction::begin()
{
    if (!m_db.isOpen()) {
        fail(QSqlError(QStringLiteral("No connection to the database"), m_db.lastError().text(),
                       QSqlError::ConnectionError));
        return false;
    }
    // Read before BEGIN: in PostgreSQL a statement that fails inside a transaction aborts it.
    m_run = ServerRun::read(m_db);
    QSqlError error;
    if (!beginReadCommitted(m_db, &error)) {
        fail(error);
        return false;
    }
    // Set as soon as BEGIN has worked, because rollback() does nothing while it is false and a
    // failure to get the id below would leave the transaction open on the connection.
    m_active = true;
    QSqlQuery query(m_db);
    m_serverVersion = ConnectionHealth::serverVersion(m_db);
    if (!query.exec(transactionIdStatement(m_serverVersion)) || !query.next()) {
        fail(query.lastError());
        rollback();
        return false;
    }
    m_transactionId = query.value(0).toString();
    return true;
}

bool WriteTransaction::exec(QSqlQuery &query)
{
    if (BoundTexts::exec(query))
        return true;
    // The error is taken before the rollback. Afterwards m_active is false, so a commit() that
    // still follows returns NotCommitted and leaves this error in lastError().
    fail(query.lastError());
    rollback();
    return false;
}

void WriteTransaction::rollback()
{
    // A lost connection rolls back on the server by itself.
    if (m_active && m_db.isOpen())
        m_db.rollback();
    m_active = false;
}

WriteTransaction::Outcome WriteTransaction::commit()
{
    if (!m_active)
        return Outcome::NotCommitted;
    // Cleared before COMMIT is sent, so the destructor does not try to roll back a transaction
    // that is already decided or whose outcome is being looked up.
    m_active = false;
    if (m_db.commit())
        return Outcome::Committed;
    const QSqlError error = m_db.lastError();
    fail(error.type() != QSqlError::NoError
             ? error
             : QSqlError(QStringLiteral("No connection to the database"), QString(), QSqlError::ConnectionError));
    // Both the error and the connection must speak against a loss before NotCommitted is returned
    // here; a caller may store the data again on that answer.
    if (!ConnectionHealth::isConnectionFailure(m_error) && !ConnectionHealth::isBroken(m_db)) {
        // The server answered: it refused the commit.
        m_db.rollback();
        return Outcome::NotCommitted;
    }
    // The answer was lost with the connection; a new session can tell.
    ConnectionHealth::markForReconnect(m_db);
    // m_error keeps the connection failure even if the look-up finds the transaction committed, so
    // callers go by the returned outcome and not by lastError().
    const Outcome outcome = lookUpOutcome();
    qWarning().noquote() << "The answer to a commit was lost:" << m_error.text().simplified()
                         << "- transaction" << m_transactionId
                         << (outcome == Outcome::Committed      ? "committed"
                             : outcome == Outcome::NotCommitted ? "aborted"
                                                                : "with an outcome not known");
    return outcome;
}

WriteTransaction::Outcome WriteTransaction::lookUpOutcome() const
{
    if (m_transactionId.isEmpty())
        return Outcome::Unknown;
    const QString name = outcomeConnectionName();
    Outcome outcome = Outcome::Unknown;
    {
        // The handle lives in this inner block because removeDatabase() below needs every
        // QSqlDatabase and query on that name to be gone.
        QSqlDatabase session = QSqlDatabase::cloneDatabase(m_db, name);
        session.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(StorageWorker::ConnectTimeoutSeconds));
        if (session.open()) {
            const ServerRun now = ServerRun::read(session);
            if (m_run.isSameRunAs(now)) {
                outcome = statusOnSameRun(session);
            } else {
                qWarning().noquote() << "The server now answering cannot be told to be the run that ran "
                                        "transaction"
                                     << m_transactionId << "(" + m_run.text() + "; now " + now.text()
                                            + "): its id is not asked.";
                outcome = ownRowsOutcome(session);
            }
        } else {
            qWarning().noquote() << "The outcome of a commit could not be asked:"
                                 << session.lastError().text().simplified();
        }
        session.close();
    }
    QSqlDatabase::removeDatabase(name);
    return outcome;
}

WriteTransaction::Outcome WriteTransaction::statusOnSameRun(QSqlDatabase &session) const
{
    // "in progress" is the one status worth waiting on. If the server ends the lost session after
    // 250 ms, the polls at 0, 100 and 200 ms still see it in progress and the one at 300 ms gets
    // the final status. A failed query or running out of attempts gives Unknown, never
    // NotCommitted.
    for (int attempt = 0; attempt < StatusAttempts; ++attempt) {
        QSqlQuery query(session);
        query.prepare(statusStatement(m_serverVersion));
        query.bindValue(QStringLiteral(":id"), m_transactionId);
        if (!query.exec() || !query.next())
            break;
        const QString status = query.value(0).toString();
        if (status == QLatin1String("committed"))
            return Outcome::Committed;
        if (status == QLatin1String("aborted"))
            return Outcome::NotCommitted;
        if (status != QLatin1String("in progress"))
            break; // NULL: too old for the server to remember
        QThread::msleep(StatusPollMilliseconds);
    }
    return Outcome::Unknown;
}

WriteTransaction::Outcome WriteTransaction::ownRowsOutcome(QSqlDatabase &session) const
{
    if (m_ownRowsStatement.isEmpty())
        return Outcome::Unknown;
    QSqlQuery query(session);
    query.prepare(m_ownRowsStatement);
    for (const auto &binding : m_ownRowsBindings)
        query.bindValue(binding.first, binding.second);
    // Not found is not "not stored": the run that ran it may still hold it.
    return BoundTexts::exec(query) && query.next() ? Outcome::Committed : Outcome::Unknown;
}
