/*
 * Drives the roaster configuration window, the launch window and the machine selector through
 * their widgets, then compares what they show with what is stored in QSettings. A test usually
 * creates machines, either through the New Roaster dialog or straight through MachineSettings,
 * acts on one window and checks the effect on the others. Machines are tracked by their stored key
 * rather than by name, because names may be empty or repeated. Widgets are looked up by object
 * name or type, so renaming such an object in the windows breaks these tests. Dialogs block their
 * caller, so the helpers arrange the answer before they click the button that opens the dialog.
 */
#include "Application.h"
#include "LaunchWindow.h"
#include "MachineSettings.h"
#include "RoasterConfigWidget.h"
#include "RoasterConfigWindow.h"
#include "RoasterSelector.h"
#include "Roaster.h"
#include "RoastingWindow.h"
#include "TestEnvironment.h"

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QPointer>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

using MS = MachineSettings;

namespace {
// Runs once the next modal dialog is up (QInputDialog::getText and
// QMessageBox::question block until it is answered).
void whenModal(std::function<void(QWidget *)> answer)
{
    // Call this before the action that opens the dialog. The timer keeps firing inside the
    // dialog's own event loop, which is how the answer gets in while the caller is blocked. It
    // stays armed until it sees a modal dialog, so call it only when one will follow.
    auto *poll = new QTimer;
    poll->setInterval(5);
    // Both captures are copies, because whenModal has returned long before the lambda runs.
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            // Stopped before answering, so that events processed during the answer cannot trigger
            // a second one.
            poll->stop();
            // The timer is in the middle of emitting its signal and its connection holds this
            // lambda, so it may only be deleted once control is back in the event loop.
            poll->deleteLater();
            answer(dialog);
        }
    });
    poll->start();
}

// Keeps row order, so comparing the result checks the position of the entries as well as their
// text.
QStringList itemTexts(const QComboBox *selector)
{
    QStringList texts;
    for (int i = 0; i < selector->count(); ++i)
        texts.append(selector->itemText(i));
    return texts;
}

// A closed window can remain among the top-level widgets until its deletion is processed; the
// visibility check keeps it out. Qt promises no order for this list, so callers use first() only
// where a single window is open.
QList<RoastingWindow *> roastingWindows()
{
    QList<RoastingWindow *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<RoastingWindow *>(widget); window && window->isVisible())
            windows.append(window);
    return windows;
}

void closeRoastingWindows()
{
    // The loop runs over a list collected beforehand, so closing a window does not disturb the
    // iteration.
    for (RoastingWindow *window : roastingWindows())
        window->close();
    // Carries out at once the deletions that closing has deferred. A running test does not return
    // to the event loop that would otherwise handle them, and the objects would linger into the
    // next step.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Takes a plain QWidget because the launch window and the configuration window both have a
// selector with this object name. The result is null if the window has none.
RoasterSelector *selectorOf(QWidget *window)
{
    return window->findChild<RoasterSelector *>(QStringLiteral("machineSelector"));
}
} // namespace

// Qt Test runs the private slots as tests, except init, which it calls before them, and the slots
// ending in _data, which supply rows to the test of the same name. The helpers stand before the
// slots section so that they are not run as tests.
class RoasterConfigTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<RoasterConfigWindow> openWindow()
    {
        // The caller owns the window, which is destroyed when the test's scope ends and so does
        // not survive into the next test.
        auto window = std::make_unique<RoasterConfigWindow>();
        window->show();
        return window;
    }

    void answerNewMachine(RoasterConfigWindow *window, const QString &name, bool accept = true)
    {
        // Checks the dialog's title, label and preset text before replacing the text, so each use
        // of this helper also covers the wording. With accept set to false the name is still typed
        // in, and then the dialog is cancelled.
        whenModal([name, accept](QWidget *dialog) {
            auto *input = qobject_cast<QInputDialog *>(dialog);
            QVERIFY(input);
            QCOMPARE(input->windowTitle(), QStringLiteral("New Roaster"));
            QCOMPARE(input->labelText(), QStringLiteral("Roaster Name:"));
            QCOMPARE(input->textValue(), QStringLiteral("New Roaster"));
            input->setTextValue(name);
            accept ? input->accept() : input->reject();
        });
        // Returns only once the dialog has been answered, so callers can check the result on the
        // very next line.
        QTest::mouseClick(window->findChild<QPushButton *>("newMachine"), Qt::LeftButton);
    }

    void answerDelete(RoasterConfigWindow *window, QMessageBox::StandardButton answer)
    {
        // The answer must be a button the box really has, here Yes or No, because button() returns
        // null for others.
        whenModal([answer](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), QStringLiteral("Delete Roaster Configuration?"));
            QCOMPARE(box->text(), QStringLiteral("Are you sure you want to delete this roaster?\n"
                                                 "All associated configuration settings will be removed."));
            box->button(answer)->click();
        });
        QTest::mouseClick(window->findChild<QPushButton *>("deleteMachine"), Qt::LeftButton);
    }

    // Page 1 of the stack holds the machine's tabs; page 0 holds the hint shown when there is
    // nothing to edit.
    static bool showsPages(RoasterConfigWindow *window)
    {
        return window->findChild<QStackedWidget *>("machineEditorStack")->currentIndex() == 1;
    }
    // Tells which machine the editor is bound to, which the name field cannot do when two machines
    // have the same name.
    static QString editedKey(RoasterConfigWindow *window)
    {
        return window->findChild<RoasterConfigWidget *>("machineEditor")->key();
    }
    static QLineEdit *nameField(RoasterConfigWindow *window)
    {
        return window->findChild<QLineEdit *>("machineName");
    }

private Q_SLOTS:
    // Runs before each test and each data row. Tests count machines from zero, and one expects the
    // whole store to be empty.
    void init() { TestEnvironment::clearSettings(); }

    void newMachineOnAnEmptyList()
    {
        auto window = openWindow();
        QCOMPARE(window->windowTitle(), QStringLiteral("Quirel - Configure Roasters"));
        auto *selector = selectorOf(window.get());
        auto *deleteButton = window->findChild<QPushButton *>("deleteMachine");
        QCOMPARE(selector->count(), 0);
        QVERIFY(!deleteButton->isEnabled());
        QVERIFY(!showsPages(window.get()));
        // The cast gives null unless the current page is the label, so the check below it also
        // proves that the hint is the page on show.
        auto *hint = qobject_cast<QLabel *>(
            window->findChild<QStackedWidget *>("machineEditorStack")->currentWidget());
        QVERIFY(hint);
        QCOMPARE(hint->text(), QStringLiteral("Select a roaster."));

        answerNewMachine(window.get(), "Probat");
        const QStringList keys = MS::machineKeys();
        QCOMPARE(keys.size(), 1);
        QVERIFY(MS::isKey(keys.first()));
        QCOMPARE(MS::read(MS::machineGroup(keys.first()), MS::MachineName, MS::Default::Shown),
                 QStringLiteral("Probat"));
        QCOMPARE(itemTexts(selector), QStringList{"Probat"});
        // The item data carries the machine's key. It is the link between a selector row and the
        // settings group that the row stands for.
        QCOMPARE(selector->currentData().toString(), keys.first());
        QVERIFY(deleteButton->isEnabled());
        QVERIFY(showsPages(window.get()));
        QCOMPARE(editedKey(window.get()), keys.first());
        QCOMPARE(nameField(window.get())->text(), QStringLiteral("Probat"));
        auto *tabs = window->findChild<QTabWidget *>("machinePages");
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles.append(tabs->tabText(i));
        // Checked before "Devices" is taken out: if that tab came first, the shortened list would
        // still match and hide the wrong order.
        QCOMPARE(titles.first(), QStringLiteral("Roaster"));
        titles.removeAll(QStringLiteral("Devices")); // its page is built apart
        QCOMPARE(titles, QStringList({"Roaster", "Controls", "Graphs", "Ranges", "Translation"}));
        // Showing the machine wrote every graph value.
        for (const MS::IntKey &key : MS::graphAxisKeys())
            QVERIFY(MS::contains(MS::machineGroup(keys.first()), key.name));
    }

    void newMachineSelectsItEverywhere()
    {
        // Built before any machine exists, so its selector can show the new ones only by following
        // changes made in the other window.
        auto launch = std::make_unique<LaunchWindow>();
        auto window = openWindow();
        answerNewMachine(window.get(), "First");
        answerNewMachine(window.get(), QString()); // an empty name is taken as typed
        QCOMPARE(MS::machineKeys().size(), 2);
        for (QWidget *w : {static_cast<QWidget *>(launch.get()), static_cast<QWidget *>(window.get())}) {
            QCOMPARE(itemTexts(selectorOf(w)), QStringList({"First", ""}));
            // Two machines exist, so the newest is row 1, and it must be current in both windows,
            // not just the one where it was created.
            QCOMPARE(selectorOf(w)->currentIndex(), 1);
        }
        QCOMPARE(editedKey(window.get()), MS::machineKeys().at(1));
    }

    void cancellingTheNameQuestionWritesNothing()
    {
        auto window = openWindow();
        answerNewMachine(window.get(), "Never", false);
        // Looks at the whole store, so opening the window must not write anything either.
        QVERIFY(QSettings().allKeys().isEmpty());
        QCOMPARE(selectorOf(window.get())->count(), 0);
    }

    void deletingTheOnlyMachineEmptiesTheEditor()
    {
        auto window = openWindow();
        answerNewMachine(window.get(), "Only");
        answerDelete(window.get(), QMessageBox::Yes);
        QCOMPARE(selectorOf(window.get())->count(), 0);
        QVERIFY(!showsPages(window.get()));
        QVERIFY(!window->findChild<QPushButton *>("deleteMachine")->isEnabled());
        QVERIFY(MS::machineKeys().isEmpty());
        // Reads the group directly, because values left behind by a deleted machine would not show
        // up in the list of keys. allKeys also descends into subgroups.
        QSettings raw;
        raw.beginGroup("machines");
        QVERIFY(raw.allKeys().isEmpty());
    }

    void answeringNoKeepsTheMachine()
    {
        auto window = openWindow();
        answerNewMachine(window.get(), "Kept");
        // Taken after the machine was created, so the comparison shows that answering No neither
        // adds nor removes a setting.
        const QStringList before = QSettings().allKeys();
        answerDelete(window.get(), QMessageBox::No);
        QCOMPARE(QSettings().allKeys(), before);
        QCOMPARE(itemTexts(selectorOf(window.get())), QStringList{"Kept"});
    }

    void deletingTheMiddleMachineAcrossWindows()
    {
        auto launch = std::make_unique<LaunchWindow>();
        auto first = openWindow();
        auto second = openWindow();
        for (const char *name : {"A", "B", "C"})
            answerNewMachine(first.get(), name);
        const QStringList keys = MS::machineKeys();
        // The deletion is made from a different window than the creation, on the middle row, so
        // that rows after it have to move up.
        selectorOf(second.get())->setCurrentIndex(1);
        QCOMPARE(editedKey(second.get()), keys.at(1));

        answerDelete(second.get(), QMessageBox::Yes);
        QCOMPARE(MS::machineKeys(), QStringList({keys.at(0), keys.at(2)}));
        for (QWidget *w : {static_cast<QWidget *>(launch.get()), static_cast<QWidget *>(first.get()),
                           static_cast<QWidget *>(second.get())}) {
            auto *selector = selectorOf(w);
            QCOMPARE(itemTexts(selector), QStringList({"A", "C"}));
            // With keys k0, k1 and k2, deleting k1 leaves k0 and k2, so row 1 must now carry k2.
            // Comparing the key catches a list whose texts moved while its data did not.
            QCOMPARE(selector->itemData(1).toString(), keys.at(2));
            QCOMPARE(selector->currentIndex(), 0);
        }
        QCOMPARE(editedKey(first.get()), keys.at(0));
        QCOMPARE(editedKey(second.get()), keys.at(0));
    }

    // A gap in the stored list shows as a blank entry; deleting it removes
    // that list element only.
    void deletingABlankEntryRemovesOnlyIt()
    {
        for (const char *name : {"A", "B", "C"})
            MS::createMachine(name);
        const QStringList keys = MS::machineKeys();
        // C's element one further up: a gap before it, as a hand edit leaves it.
        QSettings().setValue("machineList/4/key", keys.at(2));
        // QSettings numbers array elements from 1, so the missing element 3 appears as selector
        // row 2. The size of 4 makes the list run on past the gap to C.
        QSettings().remove("machineList/3");
        QSettings().setValue("machineList/size", 4);
        auto window = openWindow();
        QCOMPARE(itemTexts(selectorOf(window.get())), QStringList({"A", "B", "", "C"}));
        selectorOf(window.get())->setCurrentIndex(2);

        answerDelete(window.get(), QMessageBox::Yes);
        QCOMPARE(MS::machineKeys(), keys);
        QStringList names;
        // Reads the names back from the store to show that no machine lost its values along with
        // the blank entry.
        for (const QString &key : keys)
            names.append(MS::read(MS::machineGroup(key), MS::MachineName, MS::Default::Shown));
        QCOMPARE(names, QStringList({"A", "B", "C"}));
        QCOMPARE(itemTexts(selectorOf(window.get())), QStringList({"A", "B", "C"}));
        QVERIFY(window->findChild<QPushButton *>("deleteMachine")->isEnabled());
    }

    // A key that is no plain name is used as no group path: the blank entry
    // it shows as goes alone, and machine A keeps its device list.
    void deletingAnEntryWhoseKeyIsAPathRemovesOnlyIt()
    {
        const QString a = MS::createMachine("A");
        const QString device = MS::newKey();
        MS::write(MS::deviceGroup(a, device), MS::Driver, MS::DI145Driver);
        MS::appendEntry(a, MS::Entry::Device, device);
        // Joined into a group path, this key would lead into machine A's own device list, so
        // removing "its" group would take A's devices away.
        QSettings().setValue("machineList/2/key", a + "/deviceList");
        QSettings().setValue("machineList/size", 2);
        // Has to be set up before the window loads the list and the warning is issued. Qt Test
        // also fails the test if the announced message never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("holds the key \"" + a
                                                              + "/deviceList\", which is no plain name"));
        auto window = openWindow();
        QCOMPARE(itemTexts(selectorOf(window.get())), QStringList({"A", ""}));
        selectorOf(window.get())->setCurrentIndex(1);
        QVERIFY(window->findChild<QStackedWidget *>()->currentIndex() == 0); // nothing to edit

        answerDelete(window.get(), QMessageBox::Yes);
        QCOMPARE(MS::machineKeys(), QStringList{a});
        QCOMPARE(MS::entryKeys(a, MS::Entry::Device), QStringList{device});
        QCOMPARE(itemTexts(selectorOf(window.get())), QStringList{"A"});
    }

    // The launch window's stored row follows the machine it named; when that
    // machine is deleted, it moves to the first listed one, so the next
    // start offers a machine to roast.
    void deletingAMachineKeepsTheStoredSelectionListed_data()
    {
        // The columns are rows in the list A, B, C. With 2 selected and 0 deleted, C moves from
        // row 2 to row 1, so the stored number has to change for C to stay selected. With 1 and 1,
        // C moves into row 1, yet A is expected, because a deleted selection goes to the first
        // machine.
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<QString>("selectedAfter");
        QTest::newRow("the selected last one") << 2 << 2 << "A";
        QTest::newRow("the selected middle one") << 1 << 1 << "A";
        QTest::newRow("one before the selected") << 2 << 0 << "C";
        QTest::newRow("one after the selected") << 0 << 1 << "A";
    }
    void deletingAMachineKeepsTheStoredSelectionListed()
    {
        QFETCH(int, selected);
        QFETCH(int, deleted);
        QFETCH(QString, selectedAfter);
        for (const char *name : {"A", "B", "C"})
            MS::createMachine(name);
        // Written directly, with no launch window open, so the stored row must be corrected
        // without the help of one.
        QSettings().setValue(MS::MachineSelectionIndex, selected);
        {
            // The inner scope destroys the configuration window before the next launch window is
            // built, so that window has only the store to go by.
            auto window = openWindow();
            selectorOf(window.get())->setCurrentIndex(deleted);
            answerDelete(window.get(), QMessageBox::Yes);
        }
        QCOMPARE(MS::machineKeys().size(), 2);
        LaunchWindow next;
        QCOMPARE(selectorOf(&next)->currentText(), selectedAfter);
        QVERIFY(next.findChild<QPushButton *>("roastCoffee")->isEnabled());
    }

    // A changed configuration takes effect with the next session: Roast
    // Coffee builds a new one once no roasting window uses the old one, and
    // until then every window of the machine says so.
    void aChangedConfigurationTakesEffectWithTheNextSession()
    {
        const QString machine = MS::createMachine("A");
        auto launch = std::make_unique<LaunchWindow>();
        launch->show();
        auto *roast = launch->findChild<QPushButton *>("roastCoffee");
        QTest::mouseClick(roast, Qt::LeftButton);
        QCOMPARE(roastingWindows().size(), 1);
        // A QPointer turns null when its object is destroyed, which lets the test see later that
        // the old session is gone.
        QPointer<Roaster> first = roastingWindows().first()->roaster();
        QCOMPARE(first->databaseId(), 0);

        MS::write(MS::machineGroup(machine), MS::DatabaseId, 7); // as the Roaster page writes it
        // The first window is still open, so this click opens a second window on the same session
        // despite the changed setting.
        QTest::mouseClick(roast, Qt::LeftButton);
        QCOMPARE(roastingWindows().size(), 2);
        for (RoastingWindow *window : roastingWindows()) {
            QCOMPARE(window->roaster(), first.data());
            const QString message = window->findChild<QLabel *>(QStringLiteral("messageStatus"))->text();
            QVERIFY2(message.contains("applies once"), qPrintable(message));
        }

        // Both windows have to go: while one is open, the old session stays in use and the new
        // value is not picked up.
        closeRoastingWindows();
        QTest::mouseClick(roast, Qt::LeftButton);
        // The old session is destroyed by the time the click returns, not merely replaced.
        QVERIFY(!first);
        QPointer<Roaster> second = roastingWindows().first()->roaster();
        QCOMPARE(second->databaseId(), 7);
        QVERIFY(roastingWindows().first()->findChild<QLabel *>(QStringLiteral("messageStatus"))->text().isEmpty());

        // Unchanged: the same session again.
        closeRoastingWindows();
        QTest::mouseClick(roast, Qt::LeftButton);
        // With the configuration unchanged, the session outlives its last window and is used
        // again. Had it been destroyed, the pointer would be null here.
        QCOMPARE(roastingWindows().first()->roaster(), second.data());
        // Leaves no roasting window open that a later test could count.
        closeRoastingWindows();
    }

    void renamingShowsInEverySelectorAtEachKeystroke()
    {
        auto launch = std::make_unique<LaunchWindow>();
        auto first = openWindow();
        auto second = openWindow();
        answerNewMachine(first.get(), "A");
        answerNewMachine(first.get(), "B");
        const QString b = MS::machineKeys().at(1);
        selectorOf(first.get())->setCurrentIndex(1);
        QLineEdit *name = nameField(first.get());
        name->setFocus();
        // Moves the cursor to the end without selecting, so that typed characters are added to the
        // name instead of replacing it.
        name->end(false);

        QString expected = QStringLiteral("B");
        // Checked after each key: "B" becomes "Bi" and then "Big" in three selectors and in the
        // store. Refreshing the lists must not move the current row, switch the editor to another
        // machine or disturb the text being typed.
        for (QChar c : QStringLiteral("ig")) {
            QTest::keyClick(name, c.toLatin1());
            expected += c;
            for (QWidget *w : {static_cast<QWidget *>(launch.get()), static_cast<QWidget *>(first.get()),
                               static_cast<QWidget *>(second.get())}) {
                QCOMPARE(selectorOf(w)->itemText(1), expected);
                QCOMPARE(selectorOf(w)->currentIndex(), 1);
            }
            QCOMPARE(MS::read(MS::machineGroup(b), MS::MachineName, MS::Default::Shown), expected);
            QCOMPARE(editedKey(first.get()), b);
            QCOMPARE(name->text(), expected);
        }
    }

    void machinesNamedAlikeEditTheirOwnValues()
    {
        auto window = openWindow();
        answerNewMachine(window.get(), "Same");
        answerNewMachine(window.get(), "Same");
        const QStringList keys = MS::machineKeys();
        QCOMPARE(itemTexts(selectorOf(window.get())), QStringList({"Same", "Same"}));
        // Creating the second machine made row 1 current, so the test goes back to the first. Only
        // the key tells the two rows apart.
        selectorOf(window.get())->setCurrentIndex(0);
        QCOMPARE(editedKey(window.get()), keys.at(0));
        QTest::keyClicks(nameField(window.get()), "1");
        QCOMPARE(MS::read(MS::machineGroup(keys.at(0)), MS::MachineName, MS::Default::Shown),
                 QStringLiteral("Same1"));
        // The other machine's name must stay as it was, which would fail if the edit were matched
        // to a machine by name.
        QCOMPARE(MS::read(MS::machineGroup(keys.at(1)), MS::MachineName, MS::Default::Shown),
                 QStringLiteral("Same"));
        QCOMPARE(itemTexts(selectorOf(window.get())), QStringList({"Same1", "Same"}));
    }

    void selectorReloadsFromTheStore()
    {
        RoasterSelector selector;
        QCOMPARE(selector.count(), 0);
        QVERIFY(!selector.isEditable());
        // Checks that both forms can be found as slots by their signature, which calling by name,
        // as done further down, depends on.
        QVERIFY(selector.metaObject()->indexOfSlot("loadFromSettings()") >= 0);
        QVERIFY(selector.metaObject()->indexOfSlot("loadFromSettings(int)") >= 0);
        QSignalSpy populated(&selector, &RoasterSelector::hasItems);

        const QString a = MS::createMachine("A");
        const QString b = MS::createMachine("B");
        // The argument is the row to make current. The single signal counted below shows that
        // creating the two machines did not reload the selector; this notification did.
        Application::instance()->notifyRoasterListChanged(1);
        QCOMPARE(itemTexts(&selector), QStringList({"A", "B"}));
        QCOMPARE(selector.itemData(0).toString(), a);
        QCOMPARE(selector.currentIndex(), 1);
        QCOMPARE(populated.count(), 1);
        QCOMPARE(populated.at(0).at(0).toBool(), true);

        MS::removeMachine(a);
        // Calls the form without an argument by name. B moves from row 1 to row 0 and must be the
        // current entry there.
        QVERIFY(QMetaObject::invokeMethod(&selector, "loadFromSettings"));
        QCOMPARE(itemTexts(&selector), QStringList{"B"});
        QCOMPARE(selector.itemData(0).toString(), b);
        QCOMPARE(selector.currentIndex(), 0);

        MS::removeMachine(b);
        selector.loadFromSettings();
        QCOMPARE(selector.count(), 0);
        // The signal is sent for an empty list too, with false, so a listener also learns that
        // nothing is left to select.
        QCOMPARE(populated.last().at(0).toBool(), false);
    }

    void launchWindowSelectsTheStoredRow_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("current");
        QTest::newRow("second") << 1 << 1;
        // Only rows 0 and 1 exist, so a stored 5 leaves nothing selected instead of falling back
        // to the nearest row.
        QTest::newRow("beyond the list") << 5 << -1;
    }
    void launchWindowSelectsTheStoredRow()
    {
        QFETCH(int, stored);
        QFETCH(int, current);
        MS::createMachine("A");
        MS::createMachine("B");
        // Stored before the launch window is built, since the row is expected to be current as
        // soon as it has been constructed.
        QSettings().setValue(MS::MachineSelectionIndex, stored);
        LaunchWindow launch;
        QCOMPARE(itemTexts(selectorOf(&launch)), QStringList({"A", "B"}));
        QCOMPARE(selectorOf(&launch)->currentIndex(), current);
    }

    void settingsMenuOpensTheConfigurationWindow()
    {
        LaunchWindow launch;
        QAction *roasters = nullptr;
        // Searches the submenus by visible text, so the test depends on the wording "Roasters" but
        // not on which menu holds it.
        for (QAction *menu : launch.menuBar()->actions()) {
            if (!menu->menu())
                continue;
            for (QAction *action : menu->menu()->actions())
                if (action->text() == QStringLiteral("Roasters"))
                    roasters = action;
        }
        QVERIFY(roasters);
        // Triggered twice on purpose: each time opens a window of its own instead of bringing up
        // the one already there.
        roasters->trigger();
        roasters->trigger();
        QList<RoasterConfigWindow *> opened;
        // The test holds no pointer to the new windows, so it collects them from the application.
        // The count of two relies on earlier tests having destroyed theirs.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *config = qobject_cast<RoasterConfigWindow *>(w))
                opened.append(config);
        QCOMPARE(opened.size(), 2);
        QVERIFY(opened.at(0)->isVisible());
        // Destroys the windows here, as they would otherwise stay open after the test.
        qDeleteAll(opened);
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header; its generated code needs the full class definition.
QUIREL_APPLICATION_TEST_MAIN(RoasterConfigTest)
#include "tst_roasterconfig.moc"
