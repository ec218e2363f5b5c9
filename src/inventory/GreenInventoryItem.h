#pragma once

#include <QString>

// A green coffee in stock as the inventory count window lists it.
struct GreenInventoryItem
{
    int id = 0;
    QString name;
    double quantity = 0.0; // pounds
    double lbPerBag = 0.0; // 0: no bag size stored

    bool hasBagSize() const { return lbPerBag > 0.0; }
};
