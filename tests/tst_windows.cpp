/*
 * Qt Test cases that drive the program's windows as a user would and compare what is shown with
 * what is kept in QSettings. Settings are the state all cases share: a case writes machine entries
 * or a selected row first, then builds a window that reads them, and later checks what was written
 * back. Windows made with new are closed and then need their deferred deletion run before a case
 * can look at the result of destruction. The two helpers for that, listing visible windows and
 * running deletions, also serve the tidying up between cases.
 */
#include "Application.h"
#include "LaunchWindow.h"
#include "MachineSettings.h"
#include "QuirelWindow.h"
#include "Roaster.h"
#include "RoastingWindow.h"
#include "TestEnvironment.h"
#include "TestMachine.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

namespace {

// Runs the deletions that closing windows scheduled.
void runDeferredDeletes()
{
    // Deferred deletions are normally handled once control returns to an event loop, which does
    // not happen in the middle of a test function. Sending them by hand, with a null receiver
    // meaning all objects, makes the destruction happen before the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Returns a snapshot of the visible top-level windows, so callers can close windows while walking
// it or compare it with a later one. Hidden windows are left out.
QList<QWidget *> openWindows()
{
    QList<QWidget *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            windows.append(widget);
    }
    return windows;
}

// Keeps the order of the actions and the ampersand that marks a mnemonic, so expected lists must
// spell "&File" and not "File".
QStringList actionTexts(const QList<QAction *> &actions)
{
    QStringList texts;
    for (const QAction *action : actions)
        texts.append(action->text());
    return texts;
}

} // namespace

// Qt Test runs the private slots as cases. A slot ending in _data fills a table for the case of
// the same name, which then runs once per row.
class WindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each case and each data row, so settings written by one row do not reach the
    // next.
    void init() { TestEnvironment::clearSettings(); }

    // Runs after failed cases too. A failing QVERIFY or QCOMPARE returns from the case at once, so
    // windows made with new may still be open here.
    void cleanup()
    {
        for (QWidget *window : openWindows())
            window->close();
        runDeferredDeletes();
    }

    void closingDeletesTheWindow()
    {
        // QPointer turns null when its object is destroyed, so it can be tested after the deletion
        // where a plain pointer would dangle.
        QPointer<QuirelWindow> window = new QuirelWindow(QStringLiteral("TestWindow"));
        window->show();
        QVERIFY(window->close());
        runDeferredDeletes();
        QVERIFY(window.isNull());
    }

    void geometryRoundTrip()
    {
        auto *first = new QuirelWindow(QStringLiteral("TestWindow"));
        QCOMPARE(first->settingsGroup(), QStringLiteral("TestWindow"));
        first->show();
        first->setGeometry(120, 90, 320, 240);
        // Copied now because the window no longer exists when the second one is compared with it.
        const QRect closedAt = first->geometry();
        QVERIFY(QTest::qWaitForWindowExposed(first));
        first->close();
        runDeferredDeletes();
        QVERIFY(QSettings().contains("TestWindow/geometry"));

        QPointer<QuirelWindow> next = new QuirelWindow(QStringLiteral("TestWindow"));
        next->show();
        QCOMPARE(next->geometry(), closedAt);
        next->close();
    }

    void firstWindowHasDefaultGeometry()
    {
        // Nothing is stored for the group at this point, so a window with a group must start out
        // the same as one without.
        QuirelWindow fresh(QStringLiteral("TestWindow"));
        QuirelWindow plain;
        QCOMPARE(fresh.geometry(), plain.geometry());
    }

    void emptyGroupKeepsNoGeometry()
    {
        // A marker under the bare key, where an empty group name could end up reading or writing.
        // Its bytes must survive the window's whole life unchanged.
        QSettings().setValue("geometry", QByteArray("not a geometry"));
        auto *window = new QuirelWindow;
        window->show();
        window->setGeometry(50, 60, 300, 200);
        window->close();
        runDeferredDeletes();
        // The full key list is compared, so a geometry stored under some other name would fail
        // here as well.
        QCOMPARE(QSettings().allKeys(), QStringList{"geometry"});
        QCOMPARE(QSettings().value("geometry").toByteArray(), QByteArray("not a geometry"));
    }

    void launchWindowMenus()
    {
        LaunchWindow window;
        QCOMPARE(window.settingsGroup(), QStringLiteral("LaunchWindow"));
        QVERIFY(window.windowTitle().isEmpty());
        const QList<QAction *> menus = window.menuBar()->actions();
        QCOMPARE(actionTexts(menus), (QStringList{"&File", "Reports", "&Settings"}));

        const QList<QAction *> file = menus.at(0)->menu()->actions();
        QCOMPARE(actionTexts(file), QStringList{"&Quit"});
        QCOMPARE(file.at(0)->shortcut(), QKeySequence(QKeySequence::Quit));
        QCOMPARE(actionTexts(menus.at(2)->menu()->actions()),
                 (QStringList{"Databases", "Roasters", "Operators"}));
    }

    void launchWindowButtons()
    {
        LaunchWindow window;
        QStringList texts;
        // The search is recursive and the comparison is ordered, so rearranging the buttons in the
        // window can break this case.
        for (const QPushButton *button : window.centralWidget()->findChildren<QPushButton *>())
            texts.append(button->text());
        QCOMPARE(texts, (QStringList{"Roast Coffee", "Purchase Green Coffee", "Roasted Coffee Items",
                                     "Update Inventory"}));
        QVERIFY(window.centralWidget()->findChild<QComboBox *>());
    }

    // Without a listed machine no roasting session can be built: Roast Coffee
    // is off, the window says why, and nothing is written.
    void roastCoffeeWithoutMachineIsOffAndSaysWhy_data()
    {
        QTest::addColumn<int>("machines");
        QTest::addColumn<bool>("gapSelected");
        QTest::addColumn<QString>("reason");
        QTest::newRow("none configured") << 0 << false << "No roaster is configured";
        QTest::newRow("stored row beyond the list") << 2 << false << "No roaster is selected";
        QTest::newRow("an empty entry") << 3 << true << "names no roaster";
    }
    void roastCoffeeWithoutMachineIsOffAndSaysWhy()
    {
        QFETCH(int, machines);
        QFETCH(bool, gapSelected);
        QFETCH(QString, reason);
        // Each temporary ends with its statement, but the entry it made in the settings stays for
        // the window to read.
        for (int i = 0; i < machines; ++i)
            TestMachine(QStringLiteral("Roaster %1").arg(i + 1));
        if (gapSelected) { // the third machine's element moved up by one: a gap before it
            // Settings arrays count from 1, list rows from 0. Elements 1, 2, 3 become 1, 2, 4 with
            // size 4, so row 2 is the empty element 3. The key has to be read before that element
            // is removed.
            QSettings().setValue("machineList/4/key", MachineSettings::machineKeys().last());
            QSettings().remove("machineList/3");
            QSettings().setValue("machineList/size", 4);
        }
        // Row 4 lies outside a list of zero or two machines, giving a current index of -1. Row 2
        // is the gap, which can still be selected.
        QSettings().setValue("machineSelectionIndex", gapSelected ? 2 : 4);
        auto *window = new LaunchWindow;
        window->show();
        auto *selector = window->centralWidget()->findChild<QComboBox *>();
        QCOMPARE(selector->currentIndex(), gapSelected ? 2 : -1);
        const QList<QWidget *> before = openWindows();

        auto *roast = window->findChild<QPushButton *>(QStringLiteral("roastCoffee"));
        auto *status = window->findChild<QLabel *>(QStringLiteral("roastCoffeeStatus"));
        QVERIFY(!roast->isEnabled());
        QVERIFY(status->isVisible());
        QVERIFY2(status->text().contains(reason), qPrintable(status->text()));
        QTest::mouseClick(roast, Qt::LeftButton);
        // Gives a window opened by the click the chance to appear before the lists are compared.
        QCoreApplication::processEvents();
        QCOMPARE(openWindows(), before);
        QCOMPARE(QSettings().value("machineSelectionIndex").toInt(), gapSelected ? 2 : 4);

        // Choosing a listed machine turns it on.
        if (machines > 0) {
            selector->setCurrentIndex(0);
            QVERIFY(roast->isEnabled());
            QVERIFY(!status->isVisible());
        }
        window->close();
        runDeferredDeletes();
    }

    // Another running Quirel deleted a machine since this list was read:
    // Roast Coffee looks in the store, opens nothing for a machine that is
    // gone, and stores the row the machine has in the stored list.
    void roastCoffeeChecksTheMachineIsStillListed_data()
    {
        QTest::addColumn<int>("deleted"); // the row deleted elsewhere; row 2 is selected
        QTest::addColumn<bool>("opens");
        QTest::newRow("the selected roaster") << 2 << false;
        QTest::newRow("a roaster before it") << 0 << true;
    }
    void roastCoffeeChecksTheMachineIsStillListed()
    {
        QFETCH(int, deleted);
        QFETCH(bool, opens);
        QStringList keys;
        // The key is kept because it identifies a machine after rows have shifted.
        for (int i = 0; i < 3; ++i)
            keys.append(TestMachine(QStringLiteral("Roaster %1").arg(i + 1)).key());
        QSettings().setValue("machineSelectionIndex", 2);
        auto *window = new LaunchWindow;
        window->show();
        auto *roast = window->findChild<QPushButton *>(QStringLiteral("roastCoffee"));
        auto *status = window->findChild<QLabel *>(QStringLiteral("roastCoffeeStatus"));
        QVERIFY(roast->isEnabled());

        QVERIFY(MachineSettings::removeMachine(keys.at(deleted))); // no notice reaches this window
        // With the stored row gone, a value found after the click can only have been written by
        // it.
        QSettings().remove("machineSelectionIndex");
        const QList<QWidget *> before = openWindows();
        QTest::mouseClick(roast, Qt::LeftButton);
        QCoreApplication::processEvents();
        if (!opens) {
            QCOMPARE(openWindows(), before);
            QVERIFY(!roast->isEnabled());
            QVERIFY2(status->isVisible() && status->text().contains(QStringLiteral("no longer configured")),
                     qPrintable(status->text()));
            QVERIFY(!QSettings().contains("machineSelectionIndex"));
            return;
        }
        QCOMPARE(openWindows().size(), before.size() + 1);
        // Taking away the windows seen before the click leaves the one it opened.
        QList<QWidget *> opened = openWindows();
        for (QWidget *shown : before)
            opened.removeOne(shown);
        auto *roasting = qobject_cast<RoastingWindow *>(opened.first());
        QVERIFY(roasting);
        // The machine is matched by key, not by row: with row 0 deleted, the old row 2 would be
        // past the end of the remaining two.
        QCOMPARE(roasting->roaster()->key(), keys.at(2));
        // Its row in the stored list of two, which the next start selects.
        QCOMPARE(QSettings().value("machineSelectionIndex").toInt(), 1);
        QCOMPARE(MachineSettings::machineKeys().at(1), keys.at(2));
    }

    void launchWindowRestoresSelection_data()
    {
        QTest::addColumn<int>("machines");
        // An invalid QVariant stands for no stored value, which differs from a stored 0.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("selected");
        QTest::newRow("no machines yet") << 0 << QVariant(0) << -1;
        QTest::newRow("nothing stored: the first") << 3 << QVariant() << 0;
        QTest::newRow("the last of three") << 3 << QVariant(2) << 2;
        QTest::newRow("the middle one") << 3 << QVariant(1) << 1;
        // Three machines occupy rows 0 to 2, so 3 is the first row out of range and selects
        // nothing instead of falling back to the first.
        QTest::newRow("beyond the list") << 3 << QVariant(3) << -1;
    }
    void launchWindowRestoresSelection()
    {
        QFETCH(int, machines);
        QFETCH(QVariant, stored);
        QFETCH(int, selected);
        QStringList keys;
        for (int i = 0; i < machines; ++i)
            keys.append(TestMachine(QStringLiteral("Roaster %1").arg(i + 1)).key());
        if (stored.isValid())
            QSettings().setValue("machineSelectionIndex", stored);
        LaunchWindow window;
        auto *selector = window.centralWidget()->findChild<QComboBox *>();
        QCOMPARE(selector->count(), machines);
        QCOMPARE(selector->currentIndex(), selected);
        if (selected >= 0) {
            QCOMPARE(selector->currentText(), QStringLiteral("Roaster %1").arg(selected + 1));
            // The visible name comes from the item text, while the user data carries the key.
            QCOMPARE(selector->currentData(Qt::UserRole).toString(), keys.at(selected));
        }
    }

    void launchWindowGeometryAndDeletion()
    {
        QPointer<LaunchWindow> window = new LaunchWindow;
        window->show();
        window->setGeometry(30, 40, 360, 280);
        const QRect closedAt = window->geometry();
        window->close();
        runDeferredDeletes();
        QVERIFY(window.isNull());
        QVERIFY(QSettings().contains("LaunchWindow/geometry"));

        // The same QPointer can be reused since the first window is gone. This second window stays
        // open and is left to cleanup().
        window = new LaunchWindow;
        window->show();
        QCOMPARE(window->geometry(), closedAt);
    }
};

// The moc include that follows is needed because a Q_OBJECT class is defined in a source file
// instead of a header.
QUIREL_APPLICATION_TEST_MAIN(WindowsTest)
#include "tst_windows.moc"
