#pragma once

#include <QStringList>

class QMainWindow;
class TestDatabase;

// Small steps the report tests share.
namespace ReportTesting {
// Runs the statements in order; false at the first that fails (logged).
bool execAll(TestDatabase &database, const QStringList &statements);
// Points the "database" settings at the database and restarts the
// application's storage thread on it.
void useForStorage(TestDatabase &database);
// The texts of the window's menu bar entries, in order.
QStringList menuTitles(const QMainWindow *window);
} // namespace ReportTesting
