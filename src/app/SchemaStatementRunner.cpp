/*
 * Sends schema SQL to PostgreSQL along two paths that share one query object, and so one result
 * set and one last error. Upgrade steps go through a single transaction that is kept or rolled
 * back as a whole, while missing indexes are built outside any transaction, because CREATE INDEX
 * CONCURRENTLY refuses to run inside one. Which failures are tolerated is decided by the SQLSTATE
 * code rather than the message text, which varies with the server's language. Each new statement
 * replaces the previous error, so code that still needs an error copies it before running anything
 * else.
 */
#include "SchemaStatementRunner.h"

#include "QueryRows.h"
#include "WriteTransaction.h"

#include <QDebug>
#include <QSqlError>
#include <QVariant>

#include <algorithm>

namespace {

// One name serves every statement: a statement that succeeds releases it, and after a skipped one
// the next SAVEPOINT of the same name hides the older one until the transaction ends.
const QString Savepoint = QStringLiteral("schema_statement");

// SQLSTATE codes of the server.
const QString InsufficientPrivilege = QStringLiteral("42501");
const QString LockNotAvailable = QStringLiteral("55P03");

// An index being built concurrently is listed as not valid until the build
// ends, like one whose build was cut short; the build holds its table's
// share update exclusive lock throughout, which tells the two apart.
// Session locks, kept by the station while it builds; the class key keeps
// them apart from any other use of such locks.
const char *const TryBuildLockStatement = "SELECT pg_try_advisory_lock(hashtext('schema_indexes'), 0)";
const char *const BuildUnlockStatement = "SELECT pg_advisory_unlock(hashtext('schema_indexes'), 0)";

// indexStates() reads the columns by position: name, valid, being built. The caller's own locks
// are left out by pid, since they would not show that another session is building.
const char *const ExistingIndexesStatement =
    "SELECT c.relname, i.indisvalid, EXISTS (SELECT 1 FROM pg_locks l WHERE l.locktype = 'relation' "
    "AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) "
    "AND l.relation = i.indrelid AND l.mode = 'ShareUpdateExclusiveLock' AND l.pid <> pg_backend_pid()) "
    "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace JOIN pg_index i ON i.indexrelid = c.oid "
    "WHERE n.nspname = current_schema() AND c.relkind IN ('i', 'I')";

// Only the codes listed here let an upgrade go on after a failed CREATE, ALTER or INSERT; one code
// too many would let a half-made schema be committed.
bool isAlreadyExists(const QString &sqlState)
{
    static const QStringList codes = {
        QStringLiteral("42P07"), // duplicate_table: relations, sequences, indexes
        QStringLiteral("42710"), // duplicate_object: types, triggers, constraints
        QStringLiteral("42723"), // duplicate_function: functions, aggregates
        QStringLiteral("42701"), // duplicate_column
        QStringLiteral("42P16"), // a primary key the table already has
        QStringLiteral("23505"), // a feature row that is already stored
    };
    return codes.contains(sqlState);
}

bool isDoesNotExist(const QString &sqlState)
{
    static const QStringList codes = {
        QStringLiteral("42883"), // undefined_function
        QStringLiteral("42704"), // undefined_object
        QStringLiteral("42P01"), // undefined_table
    };
    return codes.contains(sqlState);
}

QString firstLine(const QString &statement)
{
    return statement.section(QLatin1Char('\n'), 0, 0);
}

} // namespace

// The database object is held by reference and must outlive the runner.
SchemaStatementRunner::SchemaStatementRunner(QSqlDatabase &db) : m_db(db), m_query(db)
{
}

bool SchemaStatementRunner::run(const QString &statement)
{
    if (m_query.exec(statement))
        return true;
    const QSqlError error = m_query.lastError();
    if (error.nativeErrorCode() == LockNotAvailable) {
        qWarning().noquote() << QStringLiteral("Schema check: \"%1\" not done: another session has "
                                               "held a lock on its table for more than %2 s. The "
                                               "next connection tries again.")
                                    .arg(firstLine(statement), QString::number(LockTimeoutSeconds));
        return false;
    }
    qDebug().noquote() << "Schema check statement failed:" << firstLine(statement) << "-"
                       << error.nativeErrorCode() << error.databaseText().simplified();
    return false;
}

void SchemaStatementRunner::setLockLimit(int seconds)
{
    // SET applies to the session, not to one statement, so the limit stays in force until it is
    // set again or reset.
    run(QStringLiteral("SET lock_timeout = '%1s'").arg(seconds));
}

void SchemaStatementRunner::beginLockLimit()
{
    setLockLimit(LockTimeoutSeconds);
}

void SchemaStatementRunner::endLockLimit()
{
    run(QStringLiteral("RESET lock_timeout"));
}

std::optional<QHash<QString, SchemaStatementRunner::IndexState>> SchemaStatementRunner::indexStates()
{
    QHash<QString, IndexState> states;
    const auto readRow = [&states](const QSqlQuery &row) {
        // Validity is looked at first, because a lock on the table says nothing about an index
        // that is already valid. Missing is never stored here; a missing index simply has no
        // entry.
        const IndexState state = row.value(1).toBool()   ? IndexState::Valid
                                 : row.value(2).toBool() ? IndexState::Building
                                                         : IndexState::Invalid;
        states.insert(row.value(0).toString(), state);
    };
    if (!run(QString::fromLatin1(ExistingIndexesStatement)) || !QueryRows::read(m_query, readRow))
        return std::nullopt;
    return states;
}

bool SchemaStatementRunner::allIndexesValid(const QList<SchemaIndex> &indexes)
{
    const std::optional<QHash<QString, IndexState>> states = indexStates();
    if (!states)
        return true; // nothing known: better no index than a build on every table
    // For a name without an entry, value() gives a default-made IndexState, which is the first
    // enumerator, Missing. It must stay first: were it Valid, absent indexes would count as
    // present.
    return std::all_of(indexes.cbegin(), indexes.cend(), [&states](const SchemaIndex &index) {
        return states->value(index.name) == IndexState::Valid;
    });
}

void SchemaStatementRunner::createMissingIndexes(const QList<SchemaIndex> &indexes)
{
    if (allIndexesValid(indexes))
        return;
    // One station builds at a time: two concurrent builds on one table wait
    // for each other's snapshot. A station that finds another building
    // leaves the indexes to it.
    if (!run(QString::fromLatin1(TryBuildLockStatement)) || !m_query.next() || !m_query.value(0).toBool()) {
        qDebug().noquote() << "Schema check: another session is making the missing indexes.";
        return;
    }
    // The states are read again in there, under the lock, because another station may have
    // finished building since the first check.
    buildIndexes(indexes);
    // The lock belongs to the session, not to a transaction, so without this it would last until
    // the connection closes.
    run(QString::fromLatin1(BuildUnlockStatement));
}

void SchemaStatementRunner::buildIndexes(const QList<SchemaIndex> &indexes)
{
    const std::optional<QHash<QString, IndexState>> states = indexStates();
    if (!states)
        return;
    // The longer limit is set when the first index needs work, and undone only if it was set. With
    // six indexes of which two are missing, one SET to 10 s, two builds and one SET back to 2 s
    // are sent.
    bool limitSet = false;
    for (const SchemaIndex &index : indexes) {
        const IndexState state = states->value(index.name, IndexState::Missing);
        if (state == IndexState::Valid)
            continue;
        if (state == IndexState::Building) {
            qDebug().noquote() << "Schema check: index" << index.name << "is being made by another session.";
            continue;
        }
        if (!limitSet)
            setLockLimit(IndexBuildWaitSeconds);
        limitSet = true;
        createIndex(index, state);
    }
    // Goes back to the short limit rather than to the server's default, so endLockLimit() still
    // decides when limiting ends.
    if (limitSet)
        beginLockLimit();
}

// An invalid index still occupies its name, and CREATE INDEX IF NOT EXISTS would pass over it as
// present, so it is dropped first. If the drop fails, no creation is tried.
void SchemaStatementRunner::createIndex(const SchemaIndex &index, IndexState state)
{
    // The name is one of the program's own, never outside text.
    if (state == IndexState::Invalid
        && !run(QStringLiteral("DROP INDEX CONCURRENTLY IF EXISTS %1").arg(index.name)))
        return;
    if (m_query.exec(index.statement))
        return;
    // Copied now because indexStates() runs on the same query object and would replace it.
    const QSqlError error = m_query.lastError();
    // Built meanwhile by another station: done.
    const std::optional<QHash<QString, IndexState>> states = indexStates();
    if (states && states->value(index.name) == IndexState::Valid) {
        qDebug().noquote() << "Schema check: index" << index.name << "was made by another session meanwhile.";
        return;
    }
    if (error.nativeErrorCode() == LockNotAvailable) {
        qWarning().noquote() << QStringLiteral("Schema check: index %1 not made: a write open on its table "
                                               "for more than %2 s was still running. The next "
                                               "connection makes it.")
                                    .arg(index.name, QString::number(IndexBuildWaitSeconds));
        return;
    }
    qDebug().noquote() << "Schema check: index" << index.name << "not made:" << error.nativeErrorCode()
                       << error.databaseText().simplified();
}

std::optional<qint64> SchemaStatementRunner::readVersion(const QString &query)
{
    if (!run(query) || !m_query.next())
        return std::nullopt;
    return m_query.value(2).toLongLong();
}

bool SchemaStatementRunner::isExpectedOnRerun(const QString &statement, const QString &sqlState)
{
    // A DROP of an unknown function (42883) is passed over, while a CREATE TRIGGER on a missing
    // table (42P01) stops the upgrade. The match is case-sensitive, so steps must write DROP in
    // capitals.
    if (statement.startsWith(QLatin1String("DROP ")))
        return isDoesNotExist(sqlState);
    return isAlreadyExists(sqlState);
}

SchemaStatementRunner::Outcome SchemaStatementRunner::runBehindSavepoint(const QString &statement)
{
    // PostgreSQL refuses every further statement of a transaction once one has failed; going back
    // to the savepoint lifts that and keeps the work of the statements before it.
    if (!m_query.exec(QStringLiteral("SAVEPOINT ") + Savepoint))
        return Outcome::Failed;
    if (m_query.exec(statement))
        return m_query.exec(QStringLiteral("RELEASE SAVEPOINT ") + Savepoint) ? Outcome::Done
                                                                              : Outcome::Failed;
    const QSqlError error = m_query.lastError();
    // On this path m_query still holds the statement's own error, which runSteps() reads for its
    // report.
    if (!isExpectedOnRerun(statement, error.nativeErrorCode()))
        return Outcome::Failed;
    // Keep the error of the skipped statement for the log line, not that of
    // the savepoint statements.
    m_query.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + Savepoint);
    qDebug().noquote() << "Schema statement skipped:" << firstLine(statement) << "-"
                       << error.nativeErrorCode() << error.databaseText().simplified();
    return Outcome::Skipped;
}

bool SchemaStatementRunner::runSteps(const QList<SchemaStep> &steps)
{
    QSqlError beginError;
    if (!WriteTransaction::beginReadCommitted(m_db, &beginError)) {
        qWarning().noquote() << "Schema upgrade not started:" << beginError.text();
        return false;
    }
    for (const SchemaStep &step : steps) {
        for (int index = 0; index < step.statements.size(); ++index) {
            const QString &statement = step.statements.at(index);
            if (runBehindSavepoint(statement) == Outcome::Failed) {
                const QSqlError error = m_query.lastError();
                m_db.rollback();
                reportStop(step, index + 1, statement, error);
                return false;
            }
        }
    }
    if (!m_db.commit()) {
        qWarning().noquote() << "Schema upgrade not kept: the commit failed:"
                             << m_db.lastError().text();
        m_db.rollback();
        return false;
    }
    return true;
}

void SchemaStatementRunner::reportStop(const SchemaStep &step, int number,
                                       const QString &statement, const QSqlError &error) const
{
    // The number goes in first; the texts then replace %2 to %5 in a single call, so a percent
    // sign with a digit inside the SQL or the server's message is not taken for a placeholder.
    qWarning().noquote() << QStringLiteral("Schema upgrade stopped at statement %1 of step %2 (%3): "
                                           "%4 %5. Nothing of this upgrade was kept; the next "
                                           "connection tries again.")
                                .arg(number)
                                .arg(step.name, firstLine(statement), error.nativeErrorCode(),
                                     error.databaseText().isEmpty()
                                         ? error.text()
                                         : error.databaseText().simplified());
    if (error.nativeErrorCode() == LockNotAvailable)
        qWarning().noquote() << QStringLiteral("Another session has held a lock on a table of the "
                                               "upgrade for more than %1 s; the upgrade does not wait "
                                               "longer, so that no station stalls behind it.")
                                    .arg(LockTimeoutSeconds);
    if (error.nativeErrorCode() == InsufficientPrivilege)
        qWarning().noquote() << QStringLiteral("The login \"%1\" may not create or change the "
                                               "schema objects of database \"%2\"; connect once "
                                               "with a login that owns the database to upgrade it.")
                                    .arg(m_db.userName(), m_db.databaseName());
}
