/*
 * Completes a configuration dialog whose editors are already in its layout, since the button box
 * is appended last and the opening size is set after that.
 */
#include "ConfigDialogFrame.h"

#include "OpeningSize.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

QPushButton *ConfigDialogFrame::finish(QDialog *dialog, QBoxLayout *layout, const QString &title)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    // accept() is virtual, so a dialog's own override, as in DI145ConfigDialog, can still refuse.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    dialog->setWindowTitle(title);
    // The dialog deletes itself on closing, so it has to be created with new.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    OpeningSize::keep(dialog);
    return buttons->button(QDialogButtonBox::Ok);
}
