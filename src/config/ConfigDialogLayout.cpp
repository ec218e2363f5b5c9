/*
 * Stacks a content widget over Ok and Cancel and wires both to the dialog.
 */
#include "ConfigDialogLayout.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>

void ConfigDialogLayout::arrange(QDialog *dialog, QWidget *content)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Installs itself on the dialog, which must have no layout yet.
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(content);
    layout->addWidget(buttons);
}
