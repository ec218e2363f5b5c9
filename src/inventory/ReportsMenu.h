#pragma once

#include <QMenu>

class QMainWindow;

// The "Reports" menu: each use opens another window of its report, even
// when one is open already. Every window that shows it has its own.
class ReportsMenu : public QMenu
{
    Q_OBJECT

public:
    ReportsMenu();

    // A new menu at the end of the window's menu bar, owned by the window.
    static ReportsMenu *plugInto(QMainWindow *window);

private Q_SLOTS:
    void openRecentProduction();
    void openBatchLog();
    void openAvailability();
    void openInvoices();
    void openCost();
};
