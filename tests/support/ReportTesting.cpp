/*
 * Prepares databases for report tests and turns menus and query results into plain string lists
 * that a test can compare in one step. openDatabase() makes and seeds the database, and
 * useForStorage() then switches the application over to it.
 */
#include "ReportTesting.h"

#include "Application.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

bool ReportTesting::openDatabase(std::unique_ptr<TestDatabase> &database, const QStringList &seed)
{
    // Called from init(): Qt Test leaves the test function out once init()
    // skipped or failed, so these steps need not end init() themselves.
    if (!TestDatabaseServer::isAvailable()) {
        QTest::qSkip("needs the test server (scripts/test-services)", __FILE__, __LINE__);
        return false;
    }
    database = std::make_unique<TestDatabase>();
    // The QVERIFY macro holds a bare return, which a bool function cannot use, so the function
    // behind it is called. When the database is invalid, && leaves the seeding out.
    return QTest::qVerify(database->isValid(), "database->isValid()", "", __FILE__, __LINE__)
        && QTest::qVerify(execAll(*database, seed), "execAll(*database, seed)", "", __FILE__, __LINE__);
}

bool ReportTesting::execAll(TestDatabase &database, const QStringList &statements)
{
    for (const QString &statement : statements) {
        if (!database.exec(statement))
            return false;
    }
    return true;
}

void ReportTesting::useForStorage(TestDatabase &database)
{
    // Settings come first, so that the restarted storage finds the new database in them.
    database.writeSettings();
    Application::instance()->resetStorage();
}

QStringList ReportTesting::menuTitles(const QMainWindow *window)
{
    QStringList titles;
    for (const QAction *action : window->menuBar()->actions())
        titles.append(action->text());
    return titles;
}

// Reads on from the query's current position and leaves it at the end, so a second call returns no
// rows. The "NULL" text keeps a null apart from an empty string.
QList<QStringList> ReportTesting::rowTexts(QSqlQuery &query)
{
    QList<QStringList> rows;
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < query.record().count(); ++i)
            row.append(query.value(i).isNull() ? QStringLiteral("NULL") : query.value(i).toString());
        rows.append(row);
    }
    return rows;
}
