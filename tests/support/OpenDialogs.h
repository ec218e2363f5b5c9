#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QList>
#include <QPushButton>
#include <QtTest>

// The top-level dialogs of one class that are showing, for tests of windows
// that open parentless dialogs without blocking.
class OpenDialogs
{
public:
    template <typename Dialog>
    static QList<Dialog *> of()
    {
        // Closed dialogs are released later; let them go first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<Dialog *> dialogs;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<Dialog *>(widget); dialog && dialog->isVisible())
                dialogs.append(dialog);
        return dialogs;
    }

    // Answers a dialog by clicking its Ok or Cancel button.
    static void answer(QDialog *dialog, QDialogButtonBox::StandardButton button)
    {
        QPushButton *pushButton = dialog->findChild<QDialogButtonBox *>()->button(button);
        QTest::mouseClick(pushButton, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};
