/*
 * Builds the button row, wires it to the dialog and has OpeningSize handle the dialog once the row
 * is in its layout.
 */
#include "DialogButtons.h"

#include "OpeningSize.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

QPushButton *DialogButtons::addOkCancel(QDialog *dialog, QBoxLayout *layout)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    OpeningSize::keep(dialog);
    // The button belongs to the box, so the caller must not delete it.
    return buttons->button(QDialogButtonBox::Ok);
}
