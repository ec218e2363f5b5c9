/*
 * Drives dialogs, tabs and menus with simulated mouse and key events. Most helpers act at once on
 * a widget the caller already has. whenModal() and chooseFromMenu() instead start a polling timer
 * first, because the call that opens a modal dialog or menu does not return until it is answered,
 * and the timer still fires in the nested event loop.
 */
#include "DialogDriver.h"

#include <QDialogButtonBox>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

namespace DialogDriver {

int visibleDialogCount()
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog *>(widget) && widget->isVisible())
            ++count;
    }
    return count;
}

namespace {
void clickButton(QDialog *dialog, QDialogButtonBox::StandardButton which)
{
    auto *box = dialog->findChild<QDialogButtonBox *>();
    // On failure this leaves only clickButton(); the test is marked failed, but the calling code
    // carries on.
    QVERIFY(box);
    QTest::mouseClick(box->button(which), Qt::LeftButton);
}
} // namespace

void clickOk(QDialog *dialog)
{
    clickButton(dialog, QDialogButtonBox::Ok);
}

void clickCancel(QDialog *dialog)
{
    clickButton(dialog, QDialogButtonBox::Cancel);
}

void typeInto(QWidget *editor, const QString &text)
{
    // An editor on a hidden page cannot take the focus, so its tab comes first.
    showTabOf(editor);
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    // Deleting explicitly means that an empty `text` clears the editor, as no key typed afterwards
    // would replace the selection.
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, text);
}

void showTabOf(QWidget *widget)
{
    // A tab page's parent is the tab widget's stack, whose parent is the tab
    // widget; the outermost tab is clicked first.
    QList<std::pair<QTabWidget *, int>> tabs;
    for (QWidget *child = widget; child && child->parentWidget(); child = child->parentWidget()) {
        QWidget *stack = child->parentWidget();
        if (auto *tabWidget = qobject_cast<QTabWidget *>(stack->parentWidget())) {
            const int index = tabWidget->indexOf(child);
            // The walk goes from the inside out, so prepending puts the outermost first. An inner
            // tab bar can be clicked only once its own page is showing.
            if (index >= 0)
                tabs.prepend({tabWidget, index});
        }
    }
    for (const auto &[tabWidget, index] : tabs) {
        QTabBar *bar = tabWidget->tabBar();
        if (tabWidget->currentIndex() != index)
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
}

namespace {
// Polls until the condition holds, then runs the action once.
void whenTrue(std::function<bool()> condition, std::function<void()> action)
{
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, condition, action] {
        if (!condition())
            return;
        // Stopped before the action runs: an action that enters an event loop would otherwise let
        // the timer fire and run it again.
        poll->stop();
        poll->deleteLater();
        action();
    });
    poll->start();
}
} // namespace

void whenModal(std::function<void(QWidget *)> answer)
{
    whenTrue([] { return QApplication::activeModalWidget() != nullptr; },
             [answer] { answer(QApplication::activeModalWidget()); });
}

void chooseFromMenu(QPushButton *button, const QString &entry)
{
    QVERIFY(button && button->menu());
    QMenu *menu = button->menu();
    whenTrue([menu] { return QApplication::activePopupWidget() == menu; },
             [menu, entry] {
                 for (QAction *action : menu->actions()) {
                     if (action->text() == entry) {
                         QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                         return;
                     }
                 }
                 // Without a matching entry the menu has to be closed, or the click below would
                 // never return.
                 menu->close();
             });
    QTest::mouseClick(button, Qt::LeftButton);
}

void clickTab(QWidget *parent, const QString &title)
{
    for (QTabWidget *tabs : parent->findChildren<QTabWidget *>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) != title)
                continue;
            // Brings up the pages around this tab widget, so that its bar is visible for the
            // click.
            showTabOf(tabs);
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
            QCOMPARE(tabs->currentIndex(), i);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no tab %1").arg(title)));
}

void releaseClosed()
{
    // Deferred deletions normally wait for the event loop; this carries them out right away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace DialogDriver
