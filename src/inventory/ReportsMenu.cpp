#include "ReportsMenu.h"

#include "AvailabilityReport.h"
#include "BatchLogReport.h"
#include "CostReport.h"
#include "InvoicesReport.h"
#include "RecentProductionReport.h"
#include "RoastingWindowTracker.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>

ReportsMenu::ReportsMenu() : QMenu(nullptr)
{
    setTitle(tr("Reports"));
    setObjectName(QStringLiteral("reportsMenu"));
    // Every roasting window carries this menu, so the plan target is known
    // before the first of them is ever activated.
    RoastingWindowTracker::ensureWatching();
    const auto add = [this](const QString &text, const char *name, void (ReportsMenu::*open)()) {
        QAction *action = addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, open);
    };
    add(tr("Recent Production"), "recentProduction", &ReportsMenu::openRecentProduction);
    add(tr("Batch Log"), "batchLog", &ReportsMenu::openBatchLog);
    add(tr("Inventory and Availability"), "availability", &ReportsMenu::openAvailability);
    add(tr("Invoices"), "invoices", &ReportsMenu::openInvoices);
    add(tr("Cost of Green Coffee for Roasted Coffee"), "cost", &ReportsMenu::openCost);
}

ReportsMenu *ReportsMenu::plugInto(QMainWindow *window)
{
    auto *menu = new ReportsMenu;
    // Owned by the window, still a popup of its own.
    menu->setParent(window, menu->windowFlags());
    window->menuBar()->addMenu(menu);
    return menu;
}

// Each report window is created without a parent and shown; it deletes
// itself when closed.

void ReportsMenu::openRecentProduction()
{
    (new RecentProductionReport)->show();
}

void ReportsMenu::openBatchLog()
{
    (new BatchLogReport)->show();
}

void ReportsMenu::openAvailability()
{
    (new AvailabilityReport)->show();
}

void ReportsMenu::openInvoices()
{
    (new InvoicesReport)->show();
}

void ReportsMenu::openCost()
{
    (new CostReport)->show();
}
