#pragma once

#include "QuirelWindow.h"

class QPushButton;
class RoasterSelector;

// The first window and the hub: selects a machine, opens the roasting window
// for it and every other window of the program.
class LaunchWindow : public QuirelWindow
{
    Q_OBJECT

public:
    LaunchWindow();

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
};
