#pragma once

#include "GreenInventoryItem.h"
#include "QuirelWindow.h"

#include <QList>

class GreenInventoryRequest;
class QComboBox;
class QLabel;
class StatusLabel;
class QPushButton;
class UpdateInventoryRequest;
class WeightSpinBox;

// Records a counted stock level of one green coffee. The coffees in stock
// are read once, when the window opens; counts saved here update that copy.
class UpdateInventoryWindow : public QuirelWindow
{
    Q_OBJECT

public:
    enum Unit { BagUnit = 0, PoundUnit = 1, KilogramUnit = 2 };

    UpdateInventoryWindow();

private:
    void listArrived(GreenInventoryRequest *request);
    void showSummary(int index);
    void updateSaveState();
    void save();
    void countStored(UpdateInventoryRequest *request);

    QList<GreenInventoryItem> m_items;
    QComboBox *m_coffee = nullptr;
    WeightSpinBox *m_quantity = nullptr;
    QComboBox *m_unit = nullptr;
    QLabel *m_summary = nullptr;
    StatusLabel *m_status = nullptr;
    StatusLabel *m_saveHint = nullptr;
    QPushButton *m_save = nullptr;
};
