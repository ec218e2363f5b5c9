#pragma once

#include "QuirelWindow.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>

class NoticeLabel;
class QPushButton;
class Roaster;
class RoasterSelector;
class RoastingWindow;

// The first window and the hub: selects a machine, opens the roasting window
// for it and every other window of the program.
class LaunchWindow : public QuirelWindow
{
    Q_OBJECT

public:
    LaunchWindow();
    ~LaunchWindow() override;

protected:
    // The session that no roasting window shows goes with this window.
    void closeEvent(QCloseEvent *event) override;

private Q_SLOTS:
    void roastCoffee();
    void openPurchaseWindow();
    void openRoastedItemsWindow();
    void openUpdateInventoryWindow();
    void openDatabaseConfigWindow();
    void openRoasterConfigWindow();
    void openOperatorsConfigWindow();

private:
    // Roast Coffee is offered only for a listed machine; the window says why not.
    void updateRoastCoffee();
    QList<RoastingWindow *> openWindowsOf(const Roaster *roaster) const;

    RoasterSelector *m_machineSelector = nullptr;
    QPushButton *m_roastCoffee = nullptr;
    NoticeLabel *m_roastCoffeeStatus = nullptr;
    // The roast logs that a termination signal wrote at the last end.
    NoticeLabel *m_rescueNotice = nullptr;
    QString m_machineKey;
    // What the current Roaster was built on: a changed configuration takes
    // effect with the next one.
    QMap<QString, QString> m_configuration;
    // Shared with every roasting window over it: a session outlives the
    // launch window, and a replaced one lives until its last window closes.
    std::shared_ptr<Roaster> m_roaster;
};
