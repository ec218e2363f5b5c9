/*
 * Executes SQL through one shared QSqlQuery and turns the server's error codes into a decision to
 * go on, skip or stop. run() serves single statements whose failure is only logged, while
 * runSteps() sends each statement of an upgrade through runBehindSavepoint() inside one
 * transaction and calls reportStop() when it has to give up. Since m_query is shared, each new
 * statement replaces the previous result and error, so both are read or copied before the next one
 * runs.
 */
#include "SchemaStatementRunner.h"

#include <QDebug>
#include <QSet>
#include <QSqlError>
#include <QVariant>

namespace {

// One name serves every statement: it is released after a success, and after a skip the next
// SAVEPOINT of the same name simply hides the older one until the transaction ends.
const QString Savepoint = QStringLiteral("schema_statement");

// SQLSTATE codes of the server.
const QString InsufficientPrivilege = QStringLiteral("42501");
const QString LockNotAvailable = QStringLiteral("55P03");

// Kinds 'i' and 'I' are plain and partitioned indexes. Only the current schema counts, because
// that is where an unqualified CREATE INDEX looks for its table first.
const char *const ExistingIndexesStatement =
    "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
    "WHERE n.nspname = current_schema() AND c.relkind IN ('i', 'I')";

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

void SchemaStatementRunner::beginLockLimit()
{
    // Becomes '2s' with the present constant. The setting belongs to the session, so it also
    // covers a later transaction, and it lasts until the RESET in endLockLimit().
    run(QStringLiteral("SET lock_timeout = '%1s'").arg(LockTimeoutSeconds));
}

void SchemaStatementRunner::endLockLimit()
{
    run(QStringLiteral("RESET lock_timeout"));
}

void SchemaStatementRunner::createMissingIndexes(const QList<SchemaIndex> &indexes)
{
    if (!run(QString::fromLatin1(ExistingIndexesStatement)))
        return; // nothing known: better no index than a wait on every table
    // The names are copied out before the loop below, because run() reuses m_query and would end
    // this result while it is still being read.
    QSet<QString> existing;
    while (m_query.next())
        existing.insert(m_query.value(0).toString());
    for (const SchemaIndex &index : indexes) {
        if (!existing.contains(index.name))
            run(index.statement);
    }
}

std::optional<qint64> SchemaStatementRunner::readVersion(const QString &query)
{
    // A failed query has been logged by run(); a query without a row gives nullopt silently.
    if (!run(query) || !m_query.next())
        return std::nullopt;
    return m_query.value(2).toLongLong();
}

bool SchemaStatementRunner::isExpectedOnRerun(const QString &statement, const QString &sqlState)
{
    // The test is case-sensitive and looks at the very start, so a DROP statement has to begin
    // with exactly this text to be skipped when its object is missing.
    if (statement.startsWith(QLatin1String("DROP ")))
        return isDoesNotExist(sqlState);
    return isAlreadyExists(sqlState);
}

SchemaStatementRunner::Outcome SchemaStatementRunner::runBehindSavepoint(const QString &statement)
{
    // PostgreSQL refuses further work in a transaction after an error until it is rolled back. The
    // savepoint limits that rollback to one statement, so the earlier ones survive a skip.
    if (!m_query.exec(QStringLiteral("SAVEPOINT ") + Savepoint))
        return Outcome::Failed;
    if (m_query.exec(statement))
        return m_query.exec(QStringLiteral("RELEASE SAVEPOINT ") + Savepoint) ? Outcome::Done
                                                                              : Outcome::Failed;
    // On the Failed return below nothing else has run on m_query, so its last error is still the
    // one runSteps() reads for the report.
    const QSqlError error = m_query.lastError();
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
    if (!m_db.transaction()) {
        qWarning().noquote() << "Schema upgrade not started:" << m_db.lastError().text();
        return false;
    }
    for (const SchemaStep &step : steps) {
        for (int index = 0; index < step.statements.size(); ++index) {
            const QString &statement = step.statements.at(index);
            if (runBehindSavepoint(statement) == Outcome::Failed) {
                // Taken before the rollback, so that the report names the cause of the stop and
                // not the state after it.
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
    // The number fills %1 on its own; the four texts then fill %2 to %5 in a single call, so a
    // percent sign in a statement or a server message is not taken for a marker. The driver's full
    // text stands in when the server sent none.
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
