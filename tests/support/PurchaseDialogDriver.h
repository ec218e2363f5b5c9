#pragma once

#include <QString>

class QComboBox;
class QDialog;
class QPushButton;
class QWidget;

// Fills in the fields of the purchase line dialogs as a user would: text
// typed into a field, then editing finished.
namespace PurchaseDialogDriver {
// A line edit or numeric edit found by its object name.
void type(QWidget *dialog, const char *field, const QString &text);
// The number entry of a unit field ("weight", "cost").
void typeQuantity(QWidget *dialog, const char *field, const QString &text);
QString quantityText(QWidget *dialog, const char *field);
QComboBox *unitBox(QWidget *dialog, const char *field);
QPushButton *okButton(QDialog *dialog);
} // namespace PurchaseDialogDriver
