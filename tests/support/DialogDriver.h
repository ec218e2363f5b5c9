#pragma once

#include <QApplication>
#include <QDialog>
#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;

// Finds and answers the configuration dialogs that pages open without
// blocking, and types into editors the way a user would.
namespace DialogDriver {

// The one visible top-level dialog of a class, or null.
template <typename Dialog>
Dialog *shown()
{
    Dialog *found = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<Dialog *>(widget); dialog && dialog->isVisible())
            found = dialog;
    }
    return found;
}

// The visible dialog of a class that the action opened (there may be others).
template <typename Dialog>
Dialog *openedBy(const std::function<void()> &action)
{
    const QWidgetList before = QApplication::topLevelWidgets();
    action();
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<Dialog *>(widget); dialog && dialog->isVisible() && !before.contains(widget))
            return dialog;
    }
    return nullptr;
}

int visibleDialogCount();
void clickOk(QDialog *dialog);
void clickCancel(QDialog *dialog);
// Selects the editor's text and types over it.
void typeInto(QWidget *editor, const QString &text);
// Makes the tab holding the widget current, in every tab widget above it.
void showTabOf(QWidget *widget);
// Runs the answer once a modal dialog is up: the calls that open one block
// until it is answered.
void whenModal(std::function<void(QWidget *)> answer);
// Presses a push button that carries a menu and clicks the menu entry with
// the text, as a user picks it from the popup.
void chooseFromMenu(QPushButton *button, const QString &entry);
// Clicks the first tab with the title among the tab widgets below the widget.
void clickTab(QWidget *parent, const QString &title);
// Deletes the dialogs closed so far (they go with deleteLater).
void releaseClosed();

} // namespace DialogDriver
