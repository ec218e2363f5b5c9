#include "DialogDriver.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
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
    showTabOf(editor);
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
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

void releaseClosed()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace DialogDriver
