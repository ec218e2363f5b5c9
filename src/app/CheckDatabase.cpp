/*
 * Brings the schema up to date in order: feature table, stored versions, upgrade steps, then
 * missing report indexes. All of it runs on one connection, between beginLockLimit() and
 * endLockLimit().
 */
#include "CheckDatabase.h"

#include "SchemaStatementRunner.h"
#include "SchemaSteps.h"

namespace {
void check(SchemaStatementRunner &runner)
{
    runner.run(SchemaSteps::createFeatureTable());
    const std::optional<qint64> baseVersion = runner.readVersion(QStringLiteral(
        "SELECT feature, enabled, version FROM QuirelFeatures WHERE feature = 'base-features'"));
    const std::optional<qint64> sampleVersion = runner.readVersion(QStringLiteral(
        "SELECT feature, enabled, version FROM QuirelFeatures WHERE feature = 'sample-roasting'"));

    const QList<SchemaStep> steps = SchemaSteps::upgradePath(baseVersion, sampleVersion);
    // No steps means a current schema, which still goes on to the index check.
    if (!steps.isEmpty() && !runner.runSteps(steps))
        return; // a schema only half there gets nothing more
    runner.createMissingIndexes(SchemaSteps::reportIndexes());
}
} // namespace

CheckDatabase::CheckDatabase() : RequestInfo(Request_Run)
{
}

void CheckDatabase::run(QSqlDatabase &db)
{
    SchemaStatementRunner runner(db);
    runner.run(QStringLiteral("SET client_min_messages = warning"));
    runner.beginLockLimit();
    check(runner);
    // Also reached when check() returns early.
    runner.endLockLimit();
}
