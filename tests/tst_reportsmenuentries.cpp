/*
 * Triggers entries of the reports menu and inspects the top-level windows that appear. Four of the
 * test functions hand an action's object name, a window type and a title to one shared helper,
 * which finds the new windows by searching the application, since triggering an action returns no
 * handle to them. A database is opened before each test function and released after it, and the
 * windows' requests must finish loading while it is there.
 */
#include "AvailabilityReport.h"
#include "CostReport.h"
#include "DatabaseTestMain.h"
#include "InvoicesReport.h"
#include "QuirelReport.h"
#include "RecentProductionReport.h"
#include "AvailabilityRequest.h"
#include "CostRequest.h"
#include "InvoicesRequest.h"
#include "RecentProductionRequest.h"
#include "ReportTesting.h"
#include "ReportsMenu.h"
#include "TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QScreen>

#include <memory>

// The stock, cost, invoice and production entries of the reports menu: each
// use opens another window of its own, with a request of its own.
class ReportsMenuEntriesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_database;

    // Matches by qobject_cast, so hidden windows of the type count too. Nothing is promised about
    // the order of the result.
    template<typename Window>
    static QList<Window *> openWindows()
    {
        QList<Window *> windows;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<Window *>(widget))
                windows.append(window);
        }
        return windows;
    }

    // The count of exactly two includes windows left by an earlier function, so both are closed
    // and gone before this returns.
    template<typename Window>
    void opensTwice(const char *action, const QString &title)
    {
        ReportsMenu menu;
        QAction *entry = menu.findChild<QAction *>(QString::fromLatin1(action));
        QVERIFY(entry);
        entry->trigger();
        entry->trigger();
        const QList<Window *> windows = openWindows<Window>();
        QCOMPARE(windows.size(), 2);
        QVERIFY(windows.at(0) != windows.at(1));
        QVERIFY(windows.at(0)->request() != windows.at(1)->request());
        // A QPointer turns null when its window is destroyed, so the waits below prove deletion
        // and not mere hiding. The raw pointers dangle after that.
        QList<QPointer<Window>> guards;
        for (Window *window : windows) {
            QVERIFY(window->isVisible());
            QCOMPARE(window->windowTitle(), title);
            // Without a stored size the page opens readable, not as a thumbnail
            // (a new window takes at most two thirds of the screen).
            const QSize room = window->screen()->availableGeometry().size() * 2 / 3;
            // With 1024 by 768 available, room is 683 by 512, and those smaller figures replace
            // 800 and 600.
            QVERIFY(window->width() >= qMin(800, room.width()));
            QVERIFY(window->height() >= qMin(600, room.height()));
            QTRY_VERIFY_WITH_TIMEOUT(window->request()->isLoaded(), 20000);
            guards.append(window);
        }
        // Closing one leaves the other as it was.
        windows.at(0)->close();
        QTRY_VERIFY(!guards.at(0));
        QVERIFY(guards.at(1) && guards.at(1)->isVisible());
        guards.at(1)->close();
        QTRY_VERIFY(!guards.at(1));
    }

private Q_SLOTS:
    void init()
    {
        if (ReportTesting::openDatabase(m_database))
            ReportTesting::useForStorage(*m_database);
    }

    void cleanup() { m_database.reset(); }

    void entries()
    {
        ReportsMenu menu;
        QStringList texts;
        // Compares order as well as content; a separator would add an empty text and fail.
        for (QAction *action : menu.actions())
            texts.append(action->text());
        QCOMPARE(texts, QStringList({"Recent Production", "Batch Log", "Inventory and Availability", "Invoices",
                                     "Cost of Green Coffee for Roasted Coffee"}));
    }

    void availability() { opensTwice<AvailabilityReport>("availability", "Inventory and Availability Report - Quirel"); }
    void cost() { opensTwice<CostReport>("cost", "Cost of Green Coffee for Roasted Coffee - Quirel"); }
    void invoices() { opensTwice<InvoicesReport>("invoices", "Invoices Report - Quirel"); }
    void recentProduction() { opensTwice<RecentProductionReport>("recentProduction", "Recent Production - Quirel"); }
};

QUIREL_DATABASE_TEST_MAIN(ReportsMenuEntriesTest)

#include "tst_reportsmenuentries.moc"
