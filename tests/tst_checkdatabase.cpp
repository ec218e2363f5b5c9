/*
 * Runs the database check on PostgreSQL databases made for each test and compares the resulting
 * schema with a fixture list and with the definitions of a freshly built database. A typical test
 * creates an EmptyDatabase, brings it to a starting state with seed() or currentDatabase(), runs
 * check(), and then reads back the catalog, the QuirelFeatures rows, or the effect of triggers,
 * functions and views. The step list, the upgrade path and the rules for harmless failures are
 * tested without a server. initTestCase() has to run first, because the upgrade tests compare
 * against the definitions it stores.
 */
#include "CheckDatabase.h"
#include "EmptyDatabase.h"
#include "SchemaCatalog.h"
#include "SchemaStatementRunner.h"
#include "SchemaSteps.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"

#include <QDate>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QtTest>

namespace {

// Written in the format and order that featureRows() produces, base features first and sample
// roasting last. Tests pick the two rows with first() and last(), so the order matters.
const QStringList CurrentFeatures = {QStringLiteral("base-features true 8"),
                                     QStringLiteral("sample-roasting true 1")};

// The expected schema, one object per line. Sorting makes the order of lines in the fixture
// irrelevant, but the result is compared directly with SchemaCatalog::describe(), which must
// therefore use the same order. An unreadable file gives an empty list, which initTestCase()
// rejects.
QStringList fixtureObjects()
{
    QFile file(QStringLiteral(":/fixtures/schema-objects.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'),
                                                                 Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

// The nine base steps followed by the sample roasting step. The step counts given to seed() and
// the slices taken in the upgrade path test are positions in this list.
QList<SchemaStep> allSteps()
{
    return SchemaSteps::baseSteps() + QList<SchemaStep>{SchemaSteps::sampleRoasting()};
}

QStringList stepNames(const QList<SchemaStep> &steps)
{
    QStringList names;
    for (const SchemaStep &step : steps)
        names << step.name;
    return names;
}

// Keeps "no version stored" apart from version 0: an invalid variant becomes nullopt, while a
// valid one goes through as a 64-bit number.
std::optional<qint64> storedVersion(const QVariant &version)
{
    if (!version.isValid())
        return std::nullopt;
    return version.toLongLong();
}

// Runs a statement, with positional bound values when it has any (the server
// prepares no other statements than queries); the query is left on its first
// row when there is one.
QSqlQuery exec(QSqlDatabase db, const QString &statement, const QVariantList &values = {})
{
    QSqlQuery query(db);
    bool done = false;
    if (values.isEmpty()) {
        done = query.exec(statement);
    } else {
        query.prepare(statement);
        for (const QVariant &value : values)
            query.addBindValue(value);
        done = query.exec();
    }
    // A failure is only logged here. Callers see it through isActive(), or as a test failure when
    // failOnAnyWarning() is in force.
    if (!done)
        qWarning().noquote() << "Test statement failed:" << statement << query.lastError().text();
    // For a statement without a result, or one that failed, this does nothing and the query stays
    // invalid, so isValid() tells whether there is a row.
    query.next();
    return query;
}

// Gives an invalid variant when there is no row or the statement failed. Its isNull() is true then
// as well, so a test that has to tell SQL NULL from a missing row uses exec() and checks the query
// itself.
QVariant scalar(QSqlDatabase db, const QString &statement, const QVariantList &values = {})
{
    const QSqlQuery query = exec(db, statement, values);
    return query.isValid() ? query.value(0) : QVariant();
}

QVariantList column(QSqlDatabase db, const QString &statement, const QVariantList &values = {})
{
    QSqlQuery query = exec(db, statement, values);
    QVariantList cells;
    // exec() has already moved to the first row, so the loop starts from isValid(); starting with
    // next() would lose that row.
    for (bool row = query.isValid(); row; row = query.next())
        cells << query.value(0);
    return cells;
}

QStringList featureRows(QSqlDatabase db)
{
    QStringList rows;
    // Uses a query of its own instead of exec(), so that a missing feature table gives an empty
    // list without logging a warning.
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT feature, enabled, version FROM QuirelFeatures "
                                   "ORDER BY feature")))
        return rows;
    while (query.next())
        rows << QStringLiteral("%1 %2 %3").arg(query.value(0).toString(),
                                               query.value(1).toBool() ? "true" : "false",
                                               query.value(2).toString());
    return rows;
}

void check(QSqlDatabase db)
{
    CheckDatabase request;
    request.run(db);
}

// The pattern matches a warning with any text at all. It holds from the call to the end of the
// running test function or data row, so tests call it after the seeding and the expected failures
// are done.
void failOnAnyWarning()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
}

// A failed QCOMPARE returns from this helper only. The test is marked as failed, but its caller
// carries on with the next statement.
void verifyCurrentSchema(QSqlDatabase db)
{
    QCOMPARE(SchemaCatalog::describe(db), fixtureObjects());
    QCOMPARE(featureRows(db), CurrentFeatures);
}

// Gives a database the state that an older program left: the feature table,
// the first stepCount steps, then one statement of its own.
bool seed(QSqlDatabase db, int stepCount, const QString &adjustment = QString())
{
    // The first statement keeps PostgreSQL's notices out of the test output for the rest of this
    // session. The steps then run without the check, so what they leave is exactly the old state
    // that check() will find.
    SchemaStatementRunner runner(db);
    if (!runner.run(QStringLiteral("SET client_min_messages = warning"))
        || !runner.run(SchemaSteps::createFeatureTable()))
        return false;
    if (stepCount > 0 && !runner.runSteps(allSteps().mid(0, stepCount)))
        return false;
    return adjustment.isEmpty() || runner.run(adjustment);
}

// A login of the test server's own that owns nothing, dropped at the end.
class TemporaryLogin
{
public:
    TemporaryLogin()
        : m_name(QStringLiteral("quirel_login_") + QUuid::createUuid().toString(QUuid::Id128))
    {
        m_created = TestDatabase::execOnServer(QStringLiteral("CREATE ROLE %1 LOGIN").arg(m_name));
    }
    ~TemporaryLogin()
    {
        // A role that could not be created is not dropped either.
        if (m_created)
            TestDatabase::execOnServer(QStringLiteral("DROP ROLE %1").arg(m_name));
    }
    bool isValid() const { return m_created; }
    QString name() const { return m_name; }

private:
    QString m_name;
    bool m_created = false;
};

} // namespace

// A macro and not a function, because QVERIFY2 returns from the function it is expanded in; inside
// a helper it would leave the helper and let the test go on without a database. A missing server
// counts as a failure, not as a skipped test.
#define REQUIRE_DATABASE(database)                                                          \
    QVERIFY2((database).isValid(), "needs the test server: run under scripts/test-services")

class CheckDatabaseTest : public QObject
{
    Q_OBJECT

private:
    // The schema of a new database, built once: the reference for upgrades.
    QMap<QString, QString> m_freshDefinitions;

    // A new database that the check has made current.
    QSqlDatabase currentDatabase(EmptyDatabase &database)
    {
        QSqlDatabase db = database.connect();
        check(db);
        return db;
    }

    // Returns the id from the RETURNING clause, or 0 when the insert failed. Inserting into use or
    // roasting_log can change the stock given here afterwards, so tests that need an exact stock
    // set it again.
    qint64 newCoffee(QSqlDatabase db, double stock)
    {
        return scalar(db,
                      QStringLiteral("INSERT INTO coffees (name, unit, quantity, origin) "
                                     "VALUES ('Test coffee', 'lb', ?, 'Brazil') RETURNING id"),
                      {stock})
            .toLongLong();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // An empty fixture would make the schema comparisons meaningless. A failure here keeps Qt
        // Test from running the other tests.
        QVERIFY(!fixtureObjects().isEmpty());
        EmptyDatabase database;
        // Without a server this part is passed over instead of failing, so the tests that need no
        // database can still run.
        if (database.isValid()) {
            QSqlDatabase db = currentDatabase(database);
            m_freshDefinitions = SchemaCatalog::definitions(db);
        }
    }

    void isTheCustomKind()
    {
        QCOMPARE(CheckDatabase().requestType(), int(Request_Run));
    }

    void stepsHoldTheirStatements_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("statementCount");
        const QList<QPair<const char *, int>> steps = {
            {"createBaseSchema", 57}, {"addPersonTracking", 11}, {"addTransactionBalance", 5},
            {"addRoastingLogNotify", 2}, {"addLogMakeUpdate", 2}, {"addReminders", 2},
            {"addRoastingSpecification", 2}, {"addUsers", 6}, {"addChangeNotifications", 23},
            {"addSampleRoasting", 3},
        };
        // The position in the table above is also the expected position in allSteps(), so a
        // reordered step fails just as a renamed one does.
        for (int step = 0; step < steps.size(); ++step)
            QTest::newRow(steps.at(step).first)
                << step << QString::fromLatin1(steps.at(step).first) << steps.at(step).second;
    }

    void stepsHoldTheirStatements()
    {
        QFETCH(int, step);
        QFETCH(QString, name);
        QFETCH(int, statementCount);
        const QList<SchemaStep> steps = allSteps();
        // Checked before at(step), which needs an index inside the list.
        QCOMPARE(steps.size(), 10);
        QCOMPARE(steps.at(step).name, name);
        QCOMPARE(steps.at(step).statements.size(), statementCount);
    }

    // The base version decides where in the nine base steps the path starts, and the sample
    // version decides whether the tenth step follows. Version 1 resumes at index 1, but from
    // version 2 on the index is the version plus one: version 3 starts at index 4, version 7 at
    // index 8, and version 8 has nothing left.
    void upgradePathFollowsStoredVersions_data()
    {
        QTest::addColumn<QVariant>("baseVersion");
        QTest::addColumn<QVariant>("sampleVersion");
        QTest::addColumn<QStringList>("steps");
        const QStringList all = stepNames(allSteps());
        const QStringList base = all.mid(0, 9);
        QTest::newRow("no rows") << QVariant() << QVariant() << all;
        QTest::newRow("zero versions") << QVariant(0) << QVariant(0) << all;
        // A negative version counts as none, so the nine base steps run; sample version 1 leaves
        // the tenth out.
        QTest::newRow("negative base") << QVariant(-3) << QVariant(1) << base;
        QTest::newRow("base 1") << QVariant(1) << QVariant(1) << base.mid(1);
        // Version 2 resumes after addTransactionBalance.
        QTest::newRow("base 2") << QVariant(2) << QVariant(1) << base.mid(3);
        QTest::newRow("base 3") << QVariant(3) << QVariant(1) << base.mid(4);
        QTest::newRow("base 4") << QVariant(4) << QVariant(1) << base.mid(5);
        QTest::newRow("base 7") << QVariant(7) << QVariant(1) << base.mid(8);
        QTest::newRow("current") << QVariant(8) << QVariant(1) << QStringList();
        QTest::newRow("current without sample row")
            << QVariant(8) << QVariant() << QStringList{QStringLiteral("addSampleRoasting")};
        // Five thousand million does not fit into 32 bits, so this also passes a version through
        // that needs the full qint64. Higher versions than the known ones lead to no steps.
        QTest::newRow("newer than this program")
            << QVariant(Q_INT64_C(5000000000)) << QVariant(2) << QStringList();
    }

    void upgradePathFollowsStoredVersions()
    {
        QFETCH(QVariant, baseVersion);
        QFETCH(QVariant, sampleVersion);
        QFETCH(QStringList, steps);
        QCOMPARE(stepNames(SchemaSteps::upgradePath(storedVersion(baseVersion),
                                                    storedVersion(sampleVersion))),
                 steps);
    }

    // The codes are PostgreSQL's SQLSTATEs. A failure is harmless when it shows that the
    // statement's result is already there: the object, column, key or row exists, or the function
    // to be dropped is gone. The other failures have to stop the upgrade.
    void onlyRerunFailuresAreHarmless_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("sqlState");
        QTest::addColumn<bool>("harmless");
        QTest::newRow("table exists") << "CREATE TABLE cupping_sessions (id bigint)" << "42P07" << true;
        QTest::newRow("trigger exists") << "CREATE TRIGGER t AFTER INSERT ON use" << "42710" << true;
        QTest::newRow("function exists") << "CREATE FUNCTION f() RETURNS integer" << "42723" << true;
        QTest::newRow("column exists") << "ALTER TABLE use ADD COLUMN person text" << "42701" << true;
        // PostgreSQL reports a second primary key as an invalid table definition, 42P16, and not
        // with the duplicate object code 42710 of the trigger row.
        QTest::newRow("key exists") << "ALTER TABLE ONLY files ADD CONSTRAINT k PRIMARY KEY (id)"
                                    << "42P16" << true;
        QTest::newRow("feature row exists") << "INSERT INTO QuirelFeatures VALUES ('x', TRUE, 1)"
                                            << "23505" << true;
        QTest::newRow("dropped function is gone") << "DROP FUNCTION f()" << "42883" << true;
        QTest::newRow("missing table") << "CREATE VIEW v AS SELECT * FROM t" << "42P01" << false;
        // The same statement as two rows above, but here the function still exists because
        // something depends on it. So the statement alone cannot decide; the code has to be looked
        // at too.
        QTest::newRow("dropped function in use") << "DROP FUNCTION f()" << "2BP01" << false;
        QTest::newRow("no rights") << "CREATE TABLE t (id bigint)" << "42501" << false;
        QTest::newRow("connection lost") << "CREATE TABLE t (id bigint)" << "" << false;
    }

    void onlyRerunFailuresAreHarmless()
    {
        QFETCH(QString, statement);
        QFETCH(QString, sqlState);
        QFETCH(bool, harmless);
        QCOMPARE(SchemaStatementRunner::isExpectedOnRerun(statement, sqlState), harmless);
    }

    void newDatabaseGetsTheWholeSchema()
    {
        EmptyDatabase database;
        REQUIRE_DATABASE(database);
        QSqlDatabase db = database.connect();
        // Set before the check, so that a statement that fails with a warning is noticed even if
        // the final schema looks right.
        failOnAnyWarning();
        check(db);
        verifyCurrentSchema(db);
    }

    void secondCheckChangesNothing()
    {
        EmptyDatabase database;
        REQUIRE_DATABASE(database);
        QSqlDatabase db = currentDatabase(database);
        const QStringList objects = SchemaCatalog::describe(db);
        // The definitions are compared besides the object list, so that an object whose name stays
        // while its text changes is noticed too.
        const QMap<QString, QString> definitions = SchemaCatalog::definitions(db);
        failOnAnyWarning();
        check(db);
        QCOMPARE(SchemaCatalog::describe(db), objects);
        QCOMPARE(SchemaCatalog::definitions(db), definitions);
        QCOMPARE(featureRows(db), CurrentFeatures);
    }

    // seededSteps counts steps, not versions. From version 3 on one more step than the version
    // number is needed, because version 3 resumes at index 4: version 4 takes five steps and
    // version 7 takes eight.
    void olderDatabasesAreUpgraded_data()
    {
        QTest::addColumn<int>("seededSteps");
        QTest::addColumn<QString>("adjustment");
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QString>("baseFeature");
        const QString current = CurrentFeatures.first();
        // Overwrites the version the steps left in the base row and does not touch the sample row.
        const auto version = [](int version) {
            return QStringLiteral("UPDATE QuirelFeatures SET version = %1 "
                                  "WHERE feature = 'base-features'").arg(version);
        };
        QTest::newRow("version 1") << 1 << QString() << QStringList() << current;
        // A database at version 2 never receives the balance objects.
        QTest::newRow("version 2")
            << 2 << QString()
            << QStringList{
                   "aggregate transaction_balance(transaction_type) returns numeric internal immutable",
                   "column transaction_type 1 type text",
                   "column transaction_type 2 quantity numeric",
                   "function item_history(bigint) returns SETOF item_transaction_with_balance sql volatile",
                   "function update_balance(numeric, transaction_type) returns numeric plpgsql volatile strict",
                   "type transaction_type"}
            << current;
        // Four steps are run and the number 3 is then written over the version, to match a path
        // that resumes at the fifth step.
        QTest::newRow("version 3") << 4 << version(3) << QStringList() << current;
        QTest::newRow("version 4") << 5 << QString() << QStringList() << current;
        QTest::newRow("version 5") << 6 << QString() << QStringList() << current;
        QTest::newRow("version 6") << 7 << QString() << QStringList() << current;
        QTest::newRow("version 7") << 8 << QString() << QStringList() << current;
        QTest::newRow("version 8 without sample row") << 9 << QString() << QStringList() << current;
        // No base step applies to version 9, so only sample roasting is added. The expected row
        // keeps the 9: a check must not lower a version it does not know.
        QTest::newRow("newer version without sample row")
            << 9 << version(9) << QStringList() << QStringLiteral("base-features true 9");
        // The row is there but holds no number. That has to count as nothing installed: the whole
        // path runs, and the row ends at version 8.
        QTest::newRow("version NULL")
            << 0 << QStringLiteral("INSERT INTO QuirelFeatures VALUES ('base-features', TRUE, NULL)")
            << QStringList() << current;
    }

    void olderDatabasesAreUpgraded()
    {
        QFETCH(int, seededSteps);
        QFETCH(QString, adjustment);
        QFETCH(QStringList, missing);
        QFETCH(QString, baseFeature);
        EmptyDatabase database;
        REQUIRE_DATABASE(database);
        QSqlDatabase db = database.connect();
        QVERIFY(seed(db, seededSteps, adjustment));

        // Only now, so that warnings from the seeding do not count against the check.
        failOnAnyWarning();
        check(db);

        QStringList expected = fixtureObjects();
        for (const QString &line : qAsConst(missing))
            QVERIFY2(expected.removeOne(line), qPrintable(line));
        QCOMPARE(SchemaCatalog::describe(db), expected);
        const QMap<QString, QString> definitions = SchemaCatalog::definitions(db);
        // Walks the definitions the upgraded database has, so objects it lacks are not reported a
        // second time. An object unknown to the fresh database gets an empty reference value and
        // fails unless its own definition is empty too.
        for (auto it = definitions.cbegin(); it != definitions.cend(); ++it)
            QCOMPARE(it.value(), m_freshDefinitions.value(it.key()));
        QCOMPARE(featureRows(db), (QStringList{baseFeature, CurrentFeatures.last()}));
    }

    void rerunSkipsWhatExistsAndLogsIt()
    {
        EmptyDatabase database;
        REQUIRE_DATABASE(database);
        QSqlDatabase db = database.connect();
        // The tables of an earlier program, but no feature table.
        QVERIFY(seed(db, 10, QStringLiteral("DROP TABLE QuirelFeatures")));

        // Both messages must appear. They show that an existing table, 42P07, and an existing
        // trigger, 42710, are each logged and passed over.
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral(
                                 "^Schema statement skipped: CREATE TABLE cupping_sessions .* 42P07")));
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral(
                                 "^Schema statement skipped: CREATE TRIGGER log_person .* 42710")));
        failOnAnyWarning();
        check(db);
        verifyCurrentSchema(db);
    }

    // Seeding the ten steps leaves current versions, so the upgrade path is empty. The check must
    // therefore add the indexes whether or not there are steps to run.
    void currentDatabaseOfAnEarlierProgramGetsTheReportIndexes()
    {
        EmptyDatabase database;
        REQUIRE_DATABASE(database);
        QSqlDatabase db = database.connect();
        QVERIFY(seed(db, 10)); // current steps, written before the indexes existed
        // Makes sure the starting state really lacks an index; otherwise the test would pass
        // without showing anything.
        QVERIFY(!SchemaCatalog::describe(db).contains(
            QStringLiteral("index CREATE INDEX use_item_time ON public.use USING btree (item, \"time\")")));
        failOnAnyWarning();
        check(db);
        verifyCurrentSchema(db); // the indexes are there, the versions as they were
        check(db);               // and a second check finds them in place
        verifyCurrentSchema(db);
    }

    void failedUpgradeKeepsNothingAndIsTriedAgain()
    {
        EmptyDatabase database;
        REQUIRE_DATABASE(database);
        QSqlDatabase db = database.connect();
        // A view where the scheduled roasts table belongs: its trigger fails.
        QVERIFY(seed(db, 8, QStringLiteral("CREATE VIEW scheduled_roasts AS SELECT 1 AS id")));
        const QStringList before = SchemaCatalog::describe(db);

        // 42809 is PostgreSQL's code for an object of the wrong type. It is not among the harmless
        // failures, so the run must stop at this statement.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral(
                                 "^Schema upgrade stopped at statement 5 of step "
                                 "addChangeNotifications \\(CREATE TRIGGER "
                                 "notify_scheduled_roasts_changed .*\\): 42809 ")));
        check(db);
        // The stop comes at statement 5, so whatever the first four did must have been undone. The
        // base row still says 7, and there is no sample row because that step comes later.
        QCOMPARE(SchemaCatalog::describe(db), before);
        QCOMPARE(featureRows(db), QStringList{"base-features true 7"});

        // Runs on the same connection, so it also shows that the failed check left no aborted
        // transaction open behind it.
        QVERIFY(exec(db, QStringLiteral("DROP VIEW scheduled_roasts")).isActive());
        failOnAnyWarning();
        check(db);
        verifyCurrentSchema(db);
    }

    void loginWithoutCreateRightsIsToldSo_data()
    {
        QTest::addColumn<int>("seededSteps");
        QTest::addColumn<bool>("mayReadFeatures");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QStringList>("features");
        // This login may not even read the feature table. The expected stop is the very first
        // statement, the same place as for a database without stored versions.
        QTest::newRow("empty database")
            << 0 << false << "statement 1 of step createBaseSchema" << QStringList();
        QTest::newRow("database at version 7")
            << 8 << true << "statement 1 of step addChangeNotifications"
            << QStringList{"base-features true 7"};
        // No step is left, so a login without rights is not warned. The seeded database lacks the
        // report indexes, and the comparison with the earlier state shows that they are neither
        // added nor complained about.
        QTest::newRow("current database") << 10 << true << QString() << CurrentFeatures;
    }

    void loginWithoutCreateRightsIsToldSo()
    {
        QFETCH(int, seededSteps);
        QFETCH(bool, mayReadFeatures);
        QFETCH(QString, stop);
        QFETCH(QStringList, features);
        // Declared before the database, so it is destroyed after it. PostgreSQL refuses to drop a
        // role that still holds a grant, such as the SELECT given below.
        TemporaryLogin login;
        QVERIFY(login.isValid());
        EmptyDatabase database;
        REQUIRE_DATABASE(database);
        QSqlDatabase owner = database.connect();
        QVERIFY(seed(owner, seededSteps));
        if (mayReadFeatures)
            QVERIFY(exec(owner, QStringLiteral("GRANT SELECT ON QuirelFeatures TO %1")
                                    .arg(login.name()))
                        .isActive());
        // Described through the owner's connection before and after, so both lists are read with
        // the same rights.
        const QStringList before = SchemaCatalog::describe(owner);

        QSqlDatabase db = database.connect(login.name());
        QVERIFY(db.isOpen());
        if (stop.isEmpty()) {
            failOnAnyWarning();
        } else {
            // Two warnings must come: one names the statement that failed, with 42501 for missing
            // rights, and the other tells which login may not create objects. A missing one fails
            // the test.
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^Schema upgrade stopped at ")
                                                    + stop + QStringLiteral(" .*: 42501 ")));
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^The login \"%1\" may not create")
                                                        .arg(login.name())));
        }
        check(db);
        QCOMPARE(SchemaCatalog::describe(owner), before);
        QCOMPARE(featureRows(owner), features);
    }

    // The id lists are PostgreSQL array literals with placeholders, since the ids are known only
    // after the coffees are inserted. Quantities belong to ids by position: 100 - 10 leaves 90 and
    // 50 - 5 leaves 45. A null string stands for SQL NULL, which is a different case from the
    // empty array.
    void roastingRecordWritesUse_data()
    {
        QTest::addColumn<QString>("transactionType");
        QTest::addColumn<QString>("unroastedIds");
        QTest::addColumn<QString>("unroastedQuantities");
        QTest::addColumn<QString>("person");
        QTest::addColumn<int>("useRows");
        QTest::addColumn<QVariantList>("stocks");
        QTest::newRow("two green coffees")
            << "ROAST" << "{%1,%2}" << "{10,5}" << "Ana" << 2 << QVariantList{90, 45};
        QTest::newRow("two green coffees, no person given")
            << "ROAST" << "{%1,%2}" << "{10,5}" << QString() << 2 << QVariantList{90, 45};
        QTest::newRow("no green coffees")
            << "ROAST" << "{}" << "{}" << "Ana" << 0 << QVariantList{100, 50};
        QTest::newRow("no green coffee lists")
            << "ROAST" << QString() << QString() << "Ana" << 0 << QVariantList{100, 50};
        QTest::newRow("not a roast")
            << "SAMPLE" << "{%1,%2}" << "{10,5}" << "Ana" << 0 << QVariantList{100, 50};
    }

    void roastingRecordWritesUse()
    {
        QFETCH(QString, transactionType);
        QFETCH(QString, unroastedIds);
        QFETCH(QString, unroastedQuantities);
        QFETCH(QString, person);
        QFETCH(int, useRows);
        QFETCH(QVariantList, stocks);
        EmptyDatabase database;
        REQUIRE_DATABASE(database);
        QSqlDatabase db = currentDatabase(database);
        const qint64 first = newCoffee(db, 100);
        const qint64 second = newCoffee(db, 50);
        // Two failed inserts would both give 0, so this catches them as well.
        QVERIFY(first != second);
        // The rows without placeholders are left alone, because arg() on them would log a warning
        // about a missing argument.
        if (unroastedIds.contains(QLatin1Char('%')))
            unroastedIds = unroastedIds.arg(first).arg(second);
        // A null variant that still has the string type; it is bound as SQL NULL.
        const QVariant noText = QVariant(QMetaType::fromType<QString>());

        QVERIFY(exec(db,
                     QStringLiteral(
                         "INSERT INTO roasting_log (time, unroasted_id, unroasted_quantity, "
                         "unroasted_total_quantity, roasted_id, roasted_quantity, "
                         "transaction_type, machine, duration, approval, files, person) "
                         "VALUES ('2024-05-01 10:00', ?, ?, 15, NULL, 12.5, ?, 1, '00:12:30', "
                         "TRUE, '{1}', ?)"),
                     {unroastedIds.isNull() ? noText : unroastedIds,
                      unroastedQuantities.isNull() ? noText : unroastedQuantities,
                      transactionType, person.isNull() ? noText : person})
                    .isActive());

        // When the record names nobody, the column is expected to hold the login of the session.
        const QString expectedPerson = person.isNull() ? TestDatabaseServer::userName() : person;
        QCOMPARE(scalar(db, QStringLiteral("SELECT person FROM roasting_log")).toString(),
                 expectedPerson);
        QCOMPARE(column(db, QStringLiteral("SELECT person FROM use")),
                 QVariantList(useRows, expectedPerson));
        // The first coffee used 10 and the second 5, so descending quantity must give the ids in
        // that order; swapped quantities would show up here.
        if (useRows > 0)
            QCOMPARE(column(db, QStringLiteral("SELECT item FROM use ORDER BY quantity DESC")),
                     (QVariantList{first, second}));
        const QVariantList stored = column(
            db, QStringLiteral("SELECT quantity FROM coffees WHERE id IN (?, ?) ORDER BY id"),
            {first, second});
        QCOMPARE(stored.size(), stocks.size());
        for (int i = 0; i < stocks.size(); ++i)
            QCOMPARE(stored.at(i).toDouble(), stocks.at(i).toDouble());
        // The record has no roasted item, so no row may appear in make, although it gives a
        // roasted quantity.
        QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM make")).toInt(), 0);
    }

    // The purchase gives 10, the use leaves 7, the inventory count replaces that with 5, and the
    // sale leaves 4. The last balance has to agree with the quantity kept in items, which is
    // reached by a separate way.
    void balanceRunsOverTheItemHistory()
    {
        EmptyDatabase database;
        REQUIRE_DATABASE(database);
        QSqlDatabase db = currentDatabase(database);
        const qint64 item = newCoffee(db, 0);
        const QStringList movements = {
            "INSERT INTO purchase (time, item, quantity, cost, vendor) "
            "VALUES ('2024-01-01', ?, 10, 50, 'Importer')",
            "INSERT INTO use (time, item, quantity) VALUES ('2024-01-02', ?, 3)",
            "INSERT INTO inventory (time, item, quantity) VALUES ('2024-01-03', ?, 5)",
            "INSERT INTO sale (time, item, quantity, customer) VALUES ('2024-01-04', ?, 1, 'Cafe')",
        };
        for (const QString &movement : movements)
            QVERIFY(exec(db, movement, {item}).isActive());
        QCOMPARE(column(db, QStringLiteral("SELECT balance::integer, type FROM item_history(?) "
                                           "ORDER BY time"),
                        {item}),
                 (QVariantList{10, 7, 5, 4}));
        QCOMPARE(scalar(db, QStringLiteral("SELECT quantity FROM items WHERE id = ?"), {item})
                     .toInt(),
                 4);
    }

    // The function is called with a balance of 7 and a movement of 3, so adding gives 10,
    // replacing gives 3, subtracting gives 4, and ignoring the movement leaves 7.
    void balanceStepByMovementType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("balance");
        QTest::newRow("purchase adds") << "PURCHASE" << 10.0;
        QTest::newRow("make adds") << "MAKE" << 10.0;
        QTest::newRow("inventory replaces") << "INVENTORY" << 3.0;
        QTest::newRow("use subtracts") << "USE" << 4.0;
        QTest::newRow("sale subtracts") << "SALE" << 4.0;
        QTest::newRow("loss subtracts") << "LOSS" << 4.0;
        QTest::newRow("unknown type keeps the balance") << "GIFT" << 7.0;
        QTest::newRow("lower-case type is unknown") << "use" << 7.0;
        // update_balance is strict, but a row value with one NULL field is not a NULL argument, so
        // the function still runs and must return the old balance.
        QTest::newRow("no type keeps the balance") << QString() << 7.0;
    }
    void balanceStepByMovementType()
    {
        QFETCH(QString, type);
        QFETCH(double, balance);
        EmptyDatabase database;
        REQUIRE_DATABASE(database);
        QSqlDatabase db = currentDatabase(database);
        failOnAnyWarning();
        const QVariant noText = QVariant(QMetaType::fromType<QString>());
        const QVariant result = scalar(db, QStringLiteral("SELECT update_balance(7, (?, 3)::transaction_type)"),
                                       {type.isNull() ? noText : type});
        QVERIFY(!result.isNull());
        QCOMPARE(result.toDouble(), balance);
    }

    // The function is attached to nothing; a trigger of the test's own shows
    // what it does with an updated roasting record.
    void makeUpdateLogsChangedRoastedQuantities_data()
    {
        QTest::addColumn<QString>("update");
        QTest::addColumn<QString>("makeRows");
        QTest::newRow("quantity changed") << "roasted_quantity = 11.5" << "2024-05-01 10:00:00 3 11.5";
        QTest::newRow("quantity unchanged") << "roasted_quantity = 12.5" << "";
        QTest::newRow("quantity removed") << "roasted_quantity = NULL" << "";
        QTest::newRow("other column changed") << "annotation = 'late note'" << "";
    }
    void makeUpdateLogsChangedRoastedQuantities()
    {
        QFETCH(QString, update);
        QFETCH(QString, makeRows);
        EmptyDatabase database;
        REQUIRE_DATABASE(database);
        QSqlDatabase db = currentDatabase(database);
        failOnAnyWarning();
        // The roasting record refers to item 3, so that item is created with a fixed id.
        QVERIFY(exec(db, QStringLiteral("INSERT INTO items (id, name, unit) VALUES (3, 'House Blend', 'lb')"))
                    .isActive());
        QVERIFY(exec(db, QStringLiteral("INSERT INTO roasting_log (time, roasted_id, roasted_quantity, "
                                        "transaction_type, machine) "
                                        "VALUES ('2024-05-01 10:00', 3, 12.5, 'ROAST', 1)"))
                    .isActive());
        // Attached after the insert and for updates only, so a row in make can come only from the
        // UPDATE that follows.
        QVERIFY(exec(db, QStringLiteral("CREATE TRIGGER make_update_under_test AFTER UPDATE ON roasting_log "
                                        "FOR EACH ROW EXECUTE FUNCTION log_make_update()"))
                    .isActive());
        QVERIFY(exec(db, QStringLiteral("UPDATE roasting_log SET %1").arg(update)).isActive());
        // string_agg() over no rows is NULL; coalesce turns that into the empty text the rows
        // without a log entry expect.
        QCOMPARE(scalar(db, QStringLiteral("SELECT coalesce(string_agg(time || ' ' || item || ' ' || quantity, "
                                           "','), '') FROM make"))
                     .toString(),
                 makeRows);
    }

    // Both the first and the last day count: a use of 6 five days ago spans six days, so the rate
    // is 1 a day and a stock of 12 lasts 12 days. A use dated tomorrow spans zero days and one
    // next week minus six; neither has a usable rate. With nothing used the rate is 0, and no day
    // can be named on which the stock runs out.
    void runOutDateNeverDividesByZero_data()
    {
        QTest::addColumn<double>("stock");
        QTest::addColumn<double>("used");
        QTest::addColumn<int>("usedDaysAgo");
        QTest::addColumn<QVariant>("rate");
        QTest::addColumn<QVariant>("daysLeft");
        QTest::newRow("steady use") << 12.0 << 6.0 << 5 << QVariant(1.0) << QVariant(12);
        QTest::newRow("used today") << 10.0 << 2.0 << 0 << QVariant(2.0) << QVariant(5);
        QTest::newRow("nothing left") << 0.0 << 6.0 << 5 << QVariant(6.0) << QVariant(0);
        QTest::newRow("nothing used") << 10.0 << 0.0 << 5 << QVariant(0.0) << QVariant();
        QTest::newRow("use dated tomorrow") << 10.0 << 2.0 << -1 << QVariant() << QVariant();
        QTest::newRow("use dated next week") << 10.0 << 2.0 << -7 << QVariant() << QVariant();
    }

    void runOutDateNeverDividesByZero()
    {
        QFETCH(double, stock);
        QFETCH(double, used);
        QFETCH(int, usedDaysAgo);
        QFETCH(QVariant, rate);
        QFETCH(QVariant, daysLeft);
        EmptyDatabase database;
        REQUIRE_DATABASE(database);
        QSqlDatabase db = currentDatabase(database);
        // One transaction, so that the date cannot change in between.
        QVERIFY(db.transaction());
        const qint64 coffee = newCoffee(db, stock);
        QVERIFY(exec(db,
                     QStringLiteral("INSERT INTO use (time, item, quantity) "
                                    "VALUES (CURRENT_DATE - ?::integer + time '12:00', ?, ?)"),
                     {usedDaysAgo, coffee, used})
                    .isActive());
        // Recording a use also lowers the stock, so the stock of the data row is set again before
        // the view is read.
        QVERIFY(exec(db, QStringLiteral("UPDATE coffees SET quantity = ? WHERE id = ?"),
                     {stock, coffee})
                    .isActive());

        QSqlQuery history = exec(db, QStringLiteral("SELECT id, rate, \"out\" - CURRENT_DATE "
                                                    "FROM coffee_history"));
        QVERIFY2(history.isActive(), qPrintable(history.lastError().text()));
        // The coffee must be listed even when its rate is NULL; a missing row is a failure.
        QVERIFY(history.isValid());
        QCOMPARE(history.value(0).toLongLong(), coffee);
        QCOMPARE(history.value(1).isNull(), rate.isNull());
        if (!rate.isNull())
            QCOMPARE(history.value(1).toDouble(), rate.toDouble());
        QCOMPARE(history.value(2).isNull(), daysLeft.isNull());
        if (!daysLeft.isNull())
            QCOMPARE(history.value(2).toInt(), daysLeft.toInt());
        db.rollback();
    }

    void dateIsReadAtQueryTime_data()
    {
        QTest::addColumn<QString>("holdsForToday");
        QTest::newRow("time_range")
            << "SELECT time_range(?) = CURRENT_DATE - date '2000-01-01' + 1";
        // With stock equal to what was used, the stock lasts as many days as
        // have passed since the first use.
        QTest::newRow("coffee_history")
            << "SELECT \"out\" = CURRENT_DATE + \"interval\" FROM coffee_history WHERE id = ?";
    }

    // A date fixed when the function or view was created could match in one time zone at most.
    // Asking the same question in two zones with different dates shows that the current date is
    // worked out for each query.
    void dateIsReadAtQueryTime()
    {
        QFETCH(QString, holdsForToday);
        EmptyDatabase database;
        REQUIRE_DATABASE(database);
        QSqlDatabase db = currentDatabase(database);
        const qint64 coffee = newCoffee(db, 0);
        QVERIFY(exec(db, QStringLiteral("INSERT INTO use (time, item, quantity) "
                                        "VALUES ('2000-01-01 12:00', ?, 10)"),
                     {coffee})
                    .isActive());
        // Equal to the 10 used, after the insert above has changed the stock. At 10 used over n
        // days the rate is 10 / n, so a stock of 10 lasts n days.
        QVERIFY(exec(db, QStringLiteral("UPDATE coffees SET quantity = 10 WHERE id = ?"), {coffee})
                    .isActive());

        // Twenty-six hours apart, these two zones never share a date, so the
        // same session sees two different current dates.
        QSet<QDate> dates;
        // The signs in these zone names are reversed: Etc/GMT+12 is twelve hours behind UTC and
        // Etc/GMT-14 fourteen ahead.
        for (const char *zone : {"Etc/GMT+12", "Etc/GMT-14"}) {
            QVERIFY(exec(db, QStringLiteral("SET TIME ZONE '%1'").arg(QLatin1String(zone)))
                        .isActive());
            dates << scalar(db, QStringLiteral("SELECT CURRENT_DATE")).toDate();
            QCOMPARE(scalar(db, holdsForToday, {coffee}), QVariant(true));
        }
        // Without two different dates the loop would have proved nothing.
        QCOMPARE(dates.size(), 2);
    }

    // Of 10 in, 8.5 come out, a loss of 15 percent. With a green weight of zero or NULL there is
    // nothing to divide by, and the view must give NULL instead of failing.
    void weightLossNeedsGreenWeight_data()
    {
        QTest::addColumn<QVariant>("green");
        QTest::addColumn<QVariant>("weightLoss");
        QTest::newRow("green and roasted") << QVariant(10.0) << QVariant(15.0);
        QTest::newRow("no green weight") << QVariant(0.0) << QVariant();
        QTest::newRow("green weight unknown") << QVariant(QMetaType::fromType<double>())
                                              << QVariant();
    }

    void weightLossNeedsGreenWeight()
    {
        QFETCH(QVariant, green);
        QFETCH(QVariant, weightLoss);
        EmptyDatabase database;
        REQUIRE_DATABASE(database);
        QSqlDatabase db = currentDatabase(database);
        // The arrays are empty so that no coffee is needed; only the total, which is bound
        // separately, varies between the rows.
        QVERIFY(exec(db,
                     QStringLiteral("INSERT INTO roasting_log (time, unroasted_id, "
                                    "unroasted_quantity, unroasted_total_quantity, "
                                    "roasted_quantity, transaction_type, machine) "
                                    "VALUES ('2024-05-01 10:00', '{}', '{}', ?, 8.5, 'ROAST', 1)"),
                     {green})
                    .isActive());
        QSqlQuery log = exec(db, QStringLiteral("SELECT weight_loss FROM short_log"));
        QVERIFY2(log.isActive(), qPrintable(log.lastError().text()));
        // The record has to stay in the log even if its loss cannot be worked out.
        QVERIFY(log.isValid());
        QCOMPARE(log.value(0).isNull(), weightLoss.isNull());
        if (!weightLoss.isNull())
            QCOMPARE(log.value(0).toDouble(), weightLoss.toDouble());
    }

    // A stock of 100 pounds at 2 pounds a bag makes 50 bags. A bag weight of zero and a missing
    // conversion row must both give NULL, not an error.
    void bagsInStockNeedsAConversion_data()
    {
        QTest::addColumn<QVariant>("conversion");
        QTest::addColumn<QVariant>("bags");
        QTest::newRow("two pounds a bag") << QVariant(2.0) << QVariant(50.0);
        QTest::newRow("no bag weight") << QVariant(0.0) << QVariant();
        QTest::newRow("no conversion row") << QVariant() << QVariant();
    }

    void bagsInStockNeedsAConversion()
    {
        QFETCH(QVariant, conversion);
        QFETCH(QVariant, bags);
        EmptyDatabase database;
        REQUIRE_DATABASE(database);
        QSqlDatabase db = currentDatabase(database);
        const qint64 coffee = newCoffee(db, 100);
        // An invalid variant means that no conversion row is written, unlike 0.0, which is stored.
        if (conversion.isValid())
            QVERIFY(exec(db, QStringLiteral("INSERT INTO lb_bag_conversion VALUES (?, ?)"),
                         {coffee, conversion})
                        .isActive());
        QSqlQuery result = exec(db, QStringLiteral("SELECT bags_in_stock(?)"), {coffee});
        QVERIFY2(result.isActive(), qPrintable(result.lastError().text()));
        QCOMPARE(result.value(0).isNull(), bags.isNull());
        if (!bags.isNull())
            QCOMPARE(result.value(0).toDouble(), bags.toDouble());
    }
};

// Provides a main() with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(CheckDatabaseTest)
#include "tst_checkdatabase.moc"
