/*
 * Sets and reads dialog fields through widgets looked up by object name, where namedChild() aborts
 * the test run on a wrong name. A unit field is a composite, so its number entry and unit box are
 * then found inside it by type.
 */
#include "PurchaseDialogDriver.h"

#include "NamedChild.h"
#include "NumericEdit.h"
#include "UnitQuantityEdit.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

namespace {
void typeInto(QLineEdit *edit, const QString &text)
{
    // setText() does not emit editingFinished, so the signal is sent by hand for slots that act on
    // it.
    edit->setText(text);
    Q_EMIT edit->editingFinished();
}
} // namespace

void PurchaseDialogDriver::type(QWidget *dialog, const char *field, const QString &text)
{
    typeInto(namedChild<QLineEdit>(dialog, field), text);
}

void PurchaseDialogDriver::typeQuantity(QWidget *dialog, const char *field, const QString &text)
{
    typeInto(namedChild<UnitQuantityEdit>(dialog, field)->findChild<NumericEdit *>(), text);
}

QString PurchaseDialogDriver::quantityText(QWidget *dialog, const char *field)
{
    return namedChild<UnitQuantityEdit>(dialog, field)->text();
}

QComboBox *PurchaseDialogDriver::unitBox(QWidget *dialog, const char *field)
{
    return namedChild<UnitQuantityEdit>(dialog, field)->findChild<QComboBox *>();
}

QPushButton *PurchaseDialogDriver::okButton(QDialog *dialog)
{
    return dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
}
