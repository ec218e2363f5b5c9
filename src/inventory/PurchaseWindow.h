#pragma once

#include "InvoiceItem.h"
#include "QuirelWindow.h"

#include <QPersistentModelIndex>
#include <QStringList>

class CoffeePurchaseRequest;
class QComboBox;
class QDateEdit;
class QDialog;
class QLabel;
class StatusLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStandardItemModel;

// Enters one green-coffee purchase invoice (date, vendor, invoice number,
// coffee and fee lines) and stores it; closes itself once it is stored.
class PurchaseWindow : public QuirelWindow
{
    Q_OBJECT

public:
    PurchaseWindow();

    bool isSaving() const { return m_saving; }

public Q_SLOTS:
    void updateSummary();

private:
    struct Totals
    {
        double bags = 0.0;
        double weight = 0.0;
        double cost = 0.0;
        bool areFinite() const;
    };

    InvoiceItem lineAt(int row) const;
    // Sums over every line, fee lines included.
    Totals totals() const;
    // Why Save would store nothing now; empty when it would store the invoice.
    QString refusalReason() const;
    QString reportRefusal() const;
    void updateSaveState();
    void newCoffee();
    void newFee();
    void editLine();
    void deleteLine();
    void save();
    void saveFinished(CoffeePurchaseRequest *request);
    void updateLineButtons();
    // While the invoice is being stored its lines stay as they are.
    void setSaving(bool saving);

    // Shows a line dialog without blocking the window; `edited` is the row
    // it replaces when accepted, or invalid for a new line.
    template <typename Dialog> void openDialog(const InvoiceItem &line,
                                               const QPersistentModelIndex &edited);
    void acceptLine(const InvoiceItem &line, const QPersistentModelIndex &edited, bool isEdit);

    QStandardItemModel *m_lines = nullptr;
    QDateEdit *m_date = nullptr;
    QComboBox *m_vendor = nullptr;
    QLineEdit *m_invoice = nullptr;
    QListView *m_lineView = nullptr;
    QPushButton *m_newCoffee = nullptr;
    QPushButton *m_newFee = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_delete = nullptr;
    QLabel *m_summary = nullptr;
    StatusLabel *m_status = nullptr;
    StatusLabel *m_saveHint = nullptr;
    QPushButton *m_save = nullptr;
    // One press of Save stores one invoice: set while a save is pending.
    bool m_saving = false;
    QStringList m_refusedWhileSaving;
};
