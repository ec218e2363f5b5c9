#pragma once

#include "InvoiceItem.h"

#include <QDialog>

class NumericEdit;
class QLineEdit;
class QPushButton;

// Enters or changes one fee line of a purchase: a description and a cost.
class PurchaseFeeItemDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PurchaseFeeItemDialog(const InvoiceItem &line);

    void accept() override;

Q_SIGNALS:
    void itemAccepted(InvoiceItem item);

private:
    bool isComplete() const;
    void checkValidity();

    InvoiceItem m_line;
    QLineEdit *m_name = nullptr;
    NumericEdit *m_cost = nullptr;
    QPushButton *m_ok = nullptr;
};
