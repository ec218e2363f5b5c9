#pragma once

#include "InvoiceItem.h"

#include <QDialog>
#include <QString>

class NumericEdit;
class QCheckBox;
class QLineEdit;
class QListView;
class QPushButton;
class QStandardItemModel;
class UnitQuantityEdit;

// Enters or changes one coffee line of a purchase: name, origin, weight in
// pounds or kilograms, cost as a total or a price per pound or kilogram, bag
// count, decaffeination, attributes and certifications. The units chosen are
// remembered for the next dialog.
//
// A number field left as it was filled in (same text, same unit) gives back
// the number of the line exactly, so reopening a line and pressing OK
// changes nothing.
class PurchaseCoffeeItemDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PurchaseCoffeeItemDialog(const InvoiceItem &line);

    // The line that OK would deliver now.
    InvoiceItem enteredLine() const;
    bool isComplete() const;

    void accept() override;

Q_SIGNALS:
    void itemAccepted(InvoiceItem item);

public Q_SLOTS:
    void checkValidity();

private:
    QWidget *buildRequiredTab();
    QWidget *buildAttributesTab();
    QWidget *buildCertificationsTab();
    void fillFields();
    bool weightKept() const;
    bool costKept() const;
    bool bagsKept() const;

    void newCertification();
    void editCertification();
    void deleteCertification();
    void updateCertificationButtons();

    InvoiceItem m_line;

    QLineEdit *m_name = nullptr;
    QLineEdit *m_origin = nullptr;
    UnitQuantityEdit *m_weight = nullptr;
    UnitQuantityEdit *m_cost = nullptr;
    NumericEdit *m_bags = nullptr;
    QCheckBox *m_decaf = nullptr;
    QLineEdit *m_decafMethod = nullptr;
    QLineEdit *m_reference = nullptr;
    QLineEdit *m_region = nullptr;
    QLineEdit *m_producer = nullptr;
    QLineEdit *m_grade = nullptr;
    QLineEdit *m_milling = nullptr;
    QLineEdit *m_drying = nullptr;
    QStandardItemModel *m_certifications = nullptr;
    QListView *m_certificationView = nullptr;
    QPushButton *m_editCertification = nullptr;
    QPushButton *m_deleteCertification = nullptr;
    QPushButton *m_ok = nullptr;

    // What the number fields were filled with.
    QString m_shownWeight;
    int m_shownWeightUnit = -1;
    QString m_shownCost;
    int m_shownCostMode = -1;
    double m_shownCostNumber = 0.0;
    QString m_shownBags;
};
