/*
 * Polls every 10 ms until a QFileDialog is the active modal widget, fills in the path, accepts and
 * deletes the timer; call it before the dialog opens, since a modal dialog blocks its caller.
 */
#include "FileDialogAnswer.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

void answerNextFileDialog(const QString &path)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, path] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->selectFile(path);
        // selectFile leaves the name field alone while it has the focus.
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
        static_cast<QDialog *>(dialog)->accept();
        poll->deleteLater();
    });
    poll->start(10);
}
