#pragma once

#include "QuirelWindow.h"

#include <memory>

class QPushButton;
class Roaster;
class RoasterSelector;

// The first window and the hub: selects a machine, opens the roasting window
// for it and every other window of the program.
class LaunchWindow : public QuirelWindow
{
    Q_OBJECT

public:
    LaunchWindow();
    ~LaunchWindow() override;

private Q_SLOTS:
    void roastCoffee();
    void openPurchaseWindow();
    void openRoastedItemsWindow();
    void openUpdateInventoryWindow();
    void openDatabaseConfigWindow();
    void openRoasterConfigWindow();
    void openOperatorsConfigWindow();

private:
    RoasterSelector *m_machineSelector = nullptr;
    QString m_machineKey;
    // Shared with every roasting window over it: a session outlives the
    // launch window, and a replaced one lives until its last window closes.
    std::shared_ptr<Roaster> m_roaster;
};
