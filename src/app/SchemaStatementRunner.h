#pragma once

#include "SchemaStep.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtGlobal>
#include <optional>

class QSqlError;

// Runs the statements of the schema check on one connection, through one
// statement object, and writes every failed statement to the debug log.
//
// The upgrade steps run together in one transaction, each statement behind a
// savepoint of its own: a statement that fails because its object already
// exists (or, for a DROP, no longer exists) is skipped and the next one runs;
// any other failure rolls the whole upgrade back, so no stored version ever
// claims a schema that is only half there.
class SchemaStatementRunner
{
public:
    explicit SchemaStatementRunner(QSqlDatabase &db);

    // Runs one statement on its own; returns whether it succeeded.
    bool run(const QString &statement);
    // Runs a query of a feature row and returns its version (column 2, NULL
    // reads as 0); nullopt when the query fails or returns no row.
    std::optional<qint64> readVersion(const QString &query);
    // Runs the steps in order; returns whether all of them were kept.
    bool runSteps(const QList<SchemaStep> &steps);
    // Creates those of the indexes that the catalog does not list as valid,
    // concurrently, outside any transaction: the build takes no lock that
    // holds up the table's writers; it waits for the writes open on the
    // table to end instead, at most IndexBuildWaitSeconds. A build cut short
    // leaves an invalid index, which the next connection drops and builds
    // again. One station builds at a time; another that finds it building
    // leaves the indexes to it.
    void createMissingIndexes(const QList<SchemaIndex> &indexes);

    // Only this station waits for a build, so it may wait longer than for
    // a lock that writers queue behind.
    static constexpr int IndexBuildWaitSeconds = 10;

    // How long a statement of the check waits for a lock that another
    // session holds, so that one station's open transaction stalls neither
    // this station nor every writer that queues behind the waiting one.
    static constexpr int LockTimeoutSeconds = 2;
    // Limits lock waits from now until endLockLimit().
    void beginLockLimit();
    void endLockLimit();

    // Whether a failure is one that re-running a step is expected to meet.
    static bool isExpectedOnRerun(const QString &statement, const QString &sqlState);

private:
    enum class Outcome { Done, Skipped, Failed };

    enum class IndexState { Missing, Invalid, Building, Valid };
    // Nothing when the catalog could not be read.
    std::optional<QHash<QString, IndexState>> indexStates();
    bool allIndexesValid(const QList<SchemaIndex> &indexes);
    void buildIndexes(const QList<SchemaIndex> &indexes);
    void createIndex(const SchemaIndex &index, IndexState state);
    void setLockLimit(int seconds);

    Outcome runBehindSavepoint(const QString &statement);
    void reportStop(const SchemaStep &step, int number, const QString &statement,
                    const QSqlError &error) const;

    QSqlDatabase &m_db;
    QSqlQuery m_query;
};
