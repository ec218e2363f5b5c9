/*
 * Follows the list of operators from the database table through Application to the switchers and
 * the window that adds names. Tests that need given names call listOperators(), which fills
 * quirel_users, asks the application to refresh and waits until the new list is announced. They
 * then check the current operator and the menus that follow from it. The tests share one
 * Application, including its current user name, so a test that depends on that name sets it first.
 */
#include "Application.h"
#include "InMemoryCredentialStore.h"
#include "OperatorListRequest.h"
#include "OperatorSwitcher.h"
#include "OperatorsConfigWindow.h"
#include "QuirelWindow.h"
#include "RequestRecorder.h"
#include "StorageInterface.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include <memory>

class OperatorsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> m_database;

    Application *app() { return Application::instance(); }

    // Replaces the operators and waits until the switchers refilled their
    // menus with them.
    void listOperators(const QStringList &active, const QStringList &inactive = {})
    {
        QVERIFY(m_database->exec(QStringLiteral("DELETE FROM quirel_users")));
        // Names are put straight into the SQL text, so callers must pass names without a single
        // quote. A quoted name is tested through the window instead.
        for (const QString &name : active)
            QVERIFY(m_database->exec(QStringLiteral("INSERT INTO quirel_users VALUES ('%1', NULL, true, false)").arg(name)));
        for (const QString &name : inactive)
            QVERIFY(m_database->exec(QStringLiteral("INSERT INTO quirel_users VALUES ('%1', NULL, false, false)").arg(name)));
        // Only active operators are expected back, and in sorted order, so callers can pass them
        // in whatever order they like.
        QStringList expected = active;
        expected.sort();
        // The one held request is sent again by every refresh, so a
        // userListChanged may still belong to an earlier send that listed the
        // table before it was filled. Wait for the one that announces these
        // names; the switchers, connected before this watcher, refilled then.
        bool refilled = false;
        // Ends the connection when the helper returns. Declared after the flag, it is destroyed
        // first, so the lambda cannot run with a reference to a flag that is gone. The flag stays
        // true once set, even if a later announcement differs.
        QObject watcher;
        connect(app(), &Application::userListChanged, &watcher,
                [&] { refilled = refilled || app()->userList() == expected; });
        app()->refreshUserList();
        QTRY_VERIFY_WITH_TIMEOUT(refilled, 10000);
    }

private Q_SLOTS:
    void init()
    {
        if (!TestDatabaseServer::isAvailable())
            QSKIP("needs the test server (scripts/test-services)");
        m_database = std::make_unique<TestDatabase>();
        QVERIFY(m_database->exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS quirel_users (name text PRIMARY KEY, password text, "
            "active boolean NOT NULL, auto_login boolean NOT NULL)")));
        m_database->writeSettings();
        // Must follow writeSettings(): the new storage connection has to find this test's
        // database, with its table already created.
        app()->resetStorage();
    }

    void cleanup()
    {
        m_database.reset(); // the next test resets the storage thread
    }

    void listIsActiveOperatorsByName()
    {
        // Given out of order and with an inactive name, so the check covers both the sorting and
        // the leaving out of Ben.
        listOperators({QStringLiteral("Zoe"), QStringLiteral("Ana"), QStringLiteral("Mia")},
                      {QStringLiteral("Ben")});
        QCOMPARE(app()->userList(), QStringList({"Ana", "Mia", "Zoe"}));
    }

    void refillKeepsAListedOperator()
    {
        app()->setUserName(QStringLiteral("Mia"));
        listOperators({QStringLiteral("Ana"), QStringLiteral("Mia")});
        OperatorSwitcher switcher;
        QCOMPARE(switcher.text(), QStringLiteral("Mia"));
        QCOMPARE(switcher.menu()->actions().size(), 2);
        // A second refill by hand has to replace the entries: two actions remain, not four, and
        // the chosen operator stays.
        switcher.populateMenu();
        QCOMPARE(app()->userName(), QStringLiteral("Mia"));
        QCOMPARE(switcher.menu()->actions().size(), 2);
    }

    void unlistedOperatorGivesWayToTheFirst()
    {
        app()->setUserName(QStringLiteral("Ana"));
        OperatorSwitcher first;
        OperatorSwitcher second;
        // The name is missing from the table filled next, so the refill has to choose the first
        // listed one, Mia. Both switchers exist before the change and have to follow it, and the
        // choice has to reach the settings too.
        app()->setUserName(QStringLiteral("Gone"));
        listOperators({QStringLiteral("Mia"), QStringLiteral("Zoe")});
        QCOMPARE(app()->userName(), QStringLiteral("Mia"));
        QCOMPARE(QSettings().value(QStringLiteral("currentOperator")).toString(), QStringLiteral("Mia"));
        QCOMPARE(first.text(), QStringLiteral("Mia"));
        QCOMPARE(second.text(), QStringLiteral("Mia"));
    }

    void noOperatorsLeavesTheStoredName()
    {
        app()->setUserName(QStringLiteral("Ana"));
        // With an empty list there is no first name to fall back on, so the current one is kept
        // rather than blanked.
        listOperators({});
        OperatorSwitcher switcher;
        QVERIFY(switcher.menu()->actions().isEmpty());
        QCOMPARE(switcher.text(), QStringLiteral("Ana"));
        QCOMPARE(app()->userName(), QStringLiteral("Ana"));
    }

    void choosingAnEntrySwitchesEverySwitcher()
    {
        listOperators({QStringLiteral("Ana"), QStringLiteral("Mia")});
        QuirelWindow window;
        auto *inWindow = window.statusBar()->findChild<OperatorSwitcher *>();
        QVERIFY(inWindow);
        OperatorSwitcher switcher;
        // Armed before the click, because the open menu holds up mouseClick() until an entry is
        // chosen. The checks after the click rely on that choice being made.
        QTimer::singleShot(200, this, [&switcher] {
            QMenu *menu = switcher.menu();
            QVERIFY(menu->isVisible());
            // Entries are sorted by name, so index 1 is Mia.
            menu->setActiveAction(menu->actions().at(1));
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QTest::mouseClick(&switcher, Qt::LeftButton);
        QCOMPARE(app()->userName(), QStringLiteral("Mia"));
        QCOMPARE(inWindow->text(), QStringLiteral("Mia"));
        QCOMPARE(switcher.text(), QStringLiteral("Mia"));
    }

    void namesShowAsTyped()
    {
        const QString markup = QStringLiteral("Ana <b>");
        const QString ampersand = QStringLiteral("Ben & Co");
        listOperators({markup, ampersand});
        app()->setUserName(markup);
        OperatorSwitcher switcher;
        auto *label = switcher.findChild<QLabel *>();
        QVERIFY(label);
        // With automatic format detection a label could take "<b>" for markup and hide it.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), markup);
        const QList<QAction *> actions = switcher.menu()->actions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions.at(0)->text(), markup);
        // A single ampersand in an action's text marks a shortcut letter, so the menu needs it
        // doubled to show one. The icon text gives the plain form back, and triggering the entry
        // has to set the name with one ampersand, not the doubled text.
        QCOMPARE(actions.at(1)->text(), QStringLiteral("Ben && Co"));
        QCOMPARE(actions.at(1)->iconText(), ampersand);
        actions.at(1)->trigger();
        QCOMPARE(app()->userName(), ampersand);
    }

    void rightPressOpensNothing()
    {
        listOperators({QStringLiteral("Ana")});
        OperatorSwitcher switcher;
        QTest::mouseClick(&switcher, Qt::RightButton);
        QVERIFY(!switcher.menu()->isVisible());
    }

    void windowAddsOperators_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("one") << QStringList{"Ana"} << QStringList{"Ana"};
        // The name is the table's primary key, so the second attempt cannot add a row; the field
        // is still expected to clear.
        QTest::newRow("same twice") << QStringList{"Ana", "Ana"} << QStringList{"Ana"};
        QTest::newRow("empty") << QStringList{""} << QStringList{};
        QTest::newRow("quote in name") << QStringList{"O'Brien"} << QStringList{"O'Brien"};
    }
    void windowAddsOperators()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, listed);
        auto *window = new OperatorsConfigWindow;
        QCOMPARE(window->windowTitle(), QStringLiteral("Configure Operators - Quirel"));
        auto *edit = window->findChild<QLineEdit *>(QStringLiteral("operatorName"));
        auto *button = window->findChild<QPushButton *>(QStringLiteral("newOperator"));
        for (const QString &name : typed) {
            edit->setText(name);
            QTest::mouseClick(button, Qt::LeftButton);
            // The cleared field shows that the entry was taken. Without this wait the next name
            // could overwrite one still being handled.
            QTRY_VERIFY(edit->text().isEmpty());
        }
        QTRY_COMPARE(app()->userList(), listed);
        // Counts rows in the table itself, since the list shows only active operators and would
        // hide an unwanted inactive row.
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT count(*) FROM quirel_users")).toInt(), listed.size());
        window->close();
    }

    void closingWhileAddingLosesNothing()
    {
        // The window deletes itself after closing, and the guarded pointer turns null when that
        // has happened.
        QPointer<OperatorsConfigWindow> window = new OperatorsConfigWindow;
        window->findChild<QLineEdit *>(QStringLiteral("operatorName"))->setText(QStringLiteral("Ana"));
        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("newOperator")), Qt::LeftButton);
        // No events are processed between the click and this call, so the insert may still be
        // under way. The window has to go away and the row has to arrive all the same.
        window->close();
        QTRY_VERIFY(!window);
        QTRY_COMPARE(m_database->scalar(QStringLiteral("SELECT count(*) FROM quirel_users")).toInt(), 1);
    }
};

int main(int argc, char **argv)
{
    // The test environment and the in-memory credential store are in place before the application
    // is constructed, so its start-up already uses them.
    TestEnvironment environment;
    CredentialStore::install(std::make_shared<InMemoryCredentialStore>());
    Application app(argc, argv);
    OperatorsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_operators.moc"
