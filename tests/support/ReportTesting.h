#pragma once

#include <QList>
#include <QStringList>

#include <memory>

class QMainWindow;
class QSqlQuery;
class TestDatabase;

// Small steps the report tests share.
namespace ReportTesting {
// For init(): a fresh database in `database`, holding the statements' rows.
// Skips the test when the test server is missing and fails it when the
// database cannot be made or seeded; false then, and the rest of init() must
// not run.
bool openDatabase(std::unique_ptr<TestDatabase> &database, const QStringList &seed = {});
// Runs the statements in order; false at the first that fails (logged).
bool execAll(TestDatabase &database, const QStringList &statements);
// Points the "database" settings at the database and restarts the
// application's storage thread on it.
void useForStorage(TestDatabase &database);
// The texts of the window's menu bar entries, in order.
QStringList menuTitles(const QMainWindow *window);
// The rest of the query's rows, each value as text and NULL as "NULL".
QList<QStringList> rowTexts(QSqlQuery &query);
} // namespace ReportTesting
