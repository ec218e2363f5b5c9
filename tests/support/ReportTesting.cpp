#include "ReportTesting.h"

#include "Application.h"
#include "TestDatabase.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>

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
