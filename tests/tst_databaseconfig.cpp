#include "Application.h"
#include "DatabaseConfigWindow.h"
#include "InMemoryCredentialStore.h"
#include "LaunchWindow.h"
#include "RequestInfo.h"
#include "RequestRecorder.h"
#include "SilentServer.h"
#include "StorageInterface.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QtTest>

namespace {
// Distinctive enough that finding it in the settings file can mean nothing but a leaked password.
const char *const Secret = "Roast-Secret-42";

// The cast is unchecked and holds because main installs an InMemoryCredentialStore before a test
// runs; with another kind of store it would be undefined behaviour.
InMemoryCredentialStore &store()
{
    return static_cast<InMemoryCredentialStore &>(CredentialStore::instance());
}

// Finds the field by its object name, so renaming it in the window breaks the tests. The result is
// null for an unknown name, and the callers use it without a check.
QLineEdit *edit(QWidget *window, const char *name)
{
    return window->findChild<QLineEdit *>(QString::fromLatin1(name));
}

QPushButton *button(QWidget *window, const char *name)
{
    return window->findChild<QPushButton *>(QString::fromLatin1(name));
}

QLabel *passwordStatus(QWidget *window)
{
    return window->findChild<QLabel *>(QStringLiteral("passwordStatus"));
}

// isVisible is also false for a label in a window that was not shown, so a test that expects a
// text here has to call show first.
QString shownPasswordStatus(QWidget *window)
{
    QLabel *label = passwordStatus(window);
    return label && label->isVisible() ? label->text() : QString();
}

// The window reads the stored password without blocking; waits for it.
bool passwordSettled(QWidget *window)
{
    // Asks isHidden, the label's own flag, because isVisible would be false in a window that was
    // not shown and the wait would end at once. A read that failed counts as settled too, and its
    // text stays on display. Gives false if neither happens within the default timeout.
    return QTest::qWaitFor([window] {
        QLabel *label = passwordStatus(window);
        return label && (label->isHidden() || label->text().contains("could not"));
    });
}

// The connection test's outcome as the window shows it; null while hidden.
QString testOutcome(QWidget *window)
{
    auto *label = window->findChild<QLabel *>(QStringLiteral("connectionTestOutcome"));
    return label && label->isVisible() ? label->text() : QString();
}

// Reads the file as raw bytes, so a password is found under whatever key it was written. The sync
// first brings pending changes to the disk.
QByteArray settingsFileText()
{
    QSettings settings;
    settings.sync();
    QFile file(settings.fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}

class DatabaseConfigTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The store lives for the whole run, so what one test sets would reach the next. The tests
    // that hold back answers do not switch the hold off again; it is done here, after letting go
    // of answers still waiting from a test that stopped early.
    void init()
    {
        TestEnvironment::clearSettings();
        store().setStoredPassword(std::nullopt);
        store().setFailing(false);
        store().releaseLaterReads();
        store().holdLaterReads(false);
        store().releaseLaterWrites();
        store().holdLaterWrites(false);
    }

    // With no stored password the read must still settle and leave the fields blank, without
    // taking its absence for a failure.
    void opensEmptyWithNothingStored()
    {
        DatabaseConfigWindow window;
        QVERIFY(passwordSettled(&window));
        QVERIFY(shownPasswordStatus(&window).isEmpty());
        for (const char *name : {"hostName", "databaseName", "userName", "password"})
            QVERIFY(edit(&window, name)->text().isEmpty());
        QCOMPARE(edit(&window, "password")->echoMode(), QLineEdit::Password);
        window.close();
    }

    void opensWithTheStoredSettings()
    {
        // QSettings objects with the same scope share their values within a process, so the window
        // sees what these temporaries wrote. They must be written before the window is built, as
        // it fills its fields from them.
        QSettings().setValue("database/hostName", "db.example");
        QSettings().setValue("database/databaseName", "roastery");
        QSettings().setValue("database/userName", "roaster");
        store().setStoredPassword(QString::fromLatin1(Secret));
        DatabaseConfigWindow window;
        QVERIFY(passwordSettled(&window));
        QCOMPARE(edit(&window, "hostName")->text(), QStringLiteral("db.example"));
        QCOMPARE(edit(&window, "databaseName")->text(), QStringLiteral("roastery"));
        QCOMPARE(edit(&window, "userName")->text(), QStringLiteral("roaster"));
        QCOMPARE(edit(&window, "password")->text(), QString::fromLatin1(Secret));
        window.close();
    }

    // A password left in the settings file is moved to the store when the window opens. The key
    // may go once the store holds a password; dropping it while the store is unreachable would
    // lose the sole copy.
    void legacyPasswordIsMoved_data()
    {
        QTest::addColumn<bool>("storeHolds");
        QTest::addColumn<bool>("storeFails");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("keyRemains");
        QTest::newRow("store empty: moved") << false << false << QStringLiteral("legacy") << false;
        // The store's password wins over the one in the settings, which must not overwrite it.
        QTest::newRow("store holds one: key dropped") << true << false << QString::fromLatin1(Secret) << false;
        QTest::newRow("store unreachable: key kept") << false << true << QStringLiteral("legacy") << true;
    }
    void legacyPasswordIsMoved()
    {
        QFETCH(bool, storeHolds);
        QFETCH(bool, storeFails);
        QFETCH(QString, shown);
        QFETCH(bool, keyRemains);
        QSettings().setValue("database/password", "legacy");
        if (storeHolds)
            store().setStoredPassword(QString::fromLatin1(Secret));
        store().setFailing(storeFails);
        DatabaseConfigWindow window;
        QVERIFY(passwordSettled(&window));
        QCOMPARE(edit(&window, "password")->text(), shown);
        // The move may finish after the field is filled, hence the waiting comparisons. With a
        // failing store there is nothing to compare but the key that remains.
        if (!storeFails)
            QTRY_COMPARE(store().storedPassword().value_or(QString()), shown);
        QTRY_COMPARE(QSettings().contains("database/password"), keyRemains);
        window.close();
    }

    // A successful save writes the password to the store, then resets the storage once and closes
    // the window, with the legacy key gone from the settings.
    void saveWritesStoreThenResets()
    {
        QSettings().setValue("database/password", "legacy");
        store().setFailing(true); // keeps the legacy key while the window opens
        QPointer<DatabaseConfigWindow> window = new DatabaseConfigWindow;
        QVERIFY(passwordSettled(window));
        store().setFailing(false);
        edit(window, "hostName")->clear();
        edit(window, "databaseName")->setText("roastery");
        edit(window, "userName")->setText("roaster");
        edit(window, "password")->setText(QString::fromLatin1(Secret));

        // The spy must exist before the click, or a reset during it would go uncounted.
        QSignalSpy resets(Application::instance()->storage(), &StorageInterface::reset);
        QTest::mouseClick(button(window, "saveSettings"), Qt::LeftButton);
        // The store answers later: no reset before the password is there.
        QCOMPARE(resets.count(), 0);
        QTRY_COMPARE(resets.count(), 1);
        // Compared as soon as the reset is seen: by then the password has to be in the store
        // already.
        QCOMPARE(store().storedPassword().value_or(QString()), QString::fromLatin1(Secret));
        QTRY_VERIFY(!window);

        QSettings settings;
        QCOMPARE(settings.value("database/hostName").toString(), QString());
        // toString gives an empty string for a missing key as well, so this shows that the cleared
        // host name was really written.
        QVERIFY(settings.contains("database/hostName"));
        QCOMPARE(settings.value("database/databaseName").toString(), QStringLiteral("roastery"));
        QCOMPARE(settings.value("database/userName").toString(), QStringLiteral("roaster"));
        QVERIFY(!settings.contains("database/password"));
        QVERIFY(!settingsFileText().contains(Secret));
    }

    void failedStoreKeepsTheWindowOpen()
    {
        QPointer<DatabaseConfigWindow> window = new DatabaseConfigWindow;
        QVERIFY(passwordSettled(window));
        edit(window, "password")->setText(QString::fromLatin1(Secret));
        // Set after the window has read the store, so that it is the write that fails and not the
        // read.
        store().setFailing(true);
        // An announced message that does not arrive fails the test, so this also checks that the
        // warning is logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be stored"));
        QSignalSpy resets(Application::instance()->storage(), &StorageInterface::reset);
        QPushButton *save = button(window, "saveSettings");
        QTest::mouseClick(save, Qt::LeftButton);
        // No second save while the store has not answered.
        QVERIFY(!save->isEnabled());
        // The reset comes even though the password was refused.
        QTRY_COMPARE(resets.count(), 1);
        // Gives a deferred deletion time to happen; without the wait the next check could pass
        // just before the window goes away.
        QTest::qWait(50);
        QVERIFY(window);
        QVERIFY(save->isEnabled());
        QVERIFY(!settingsFileText().contains(Secret));
        // The user may try again, and then it is stored.
        store().setFailing(false);
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY(!window);
        QCOMPARE(store().storedPassword().value_or(QString()), QString::fromLatin1(Secret));
    }

    // A store slower than the wait bound: the window says it has not
    // answered (not that the password was not stored), and tells the answer
    // when it comes, in the window or, once that is closed, in a message.
    void aSlowStoreIsToldAsNotAnsweredThenItsAnswer_data()
    {
        // Two independent choices make four rows: whether the window is closed before the answer,
        // and whether the answer is a success.
        QTest::addColumn<bool>("closedMeanwhile");
        QTest::addColumn<bool>("stored");
        QTest::newRow("window open, stored") << false << true;
        QTest::newRow("window open, refused") << false << false;
        QTest::newRow("window closed, stored") << true << true;
        QTest::newRow("window closed, refused") << true << false;
    }
    void aSlowStoreIsToldAsNotAnsweredThenItsAnswer()
    {
        QFETCH(bool, closedMeanwhile);
        QFETCH(bool, stored);
        QPointer<DatabaseConfigWindow> window = new DatabaseConfigWindow;
        // Needed because the status text is read through shownPasswordStatus, which reports
        // nothing for a window not shown.
        window->show();
        QVERIFY(passwordSettled(window));
        QTest::keyClicks(edit(window, "password"), Secret);
        // Held after the opening read has settled, so that the save is what waits.
        store().holdLaterWrites(true);
        QSignalSpy resets(Application::instance()->storage(), &StorageInterface::reset);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("has not answered yet"));
        QPushButton *save = button(window, "saveSettings");
        QTest::mouseClick(save, Qt::LeftButton);
        // The window gives up waiting on its own; its bound has to fall within the default timeout
        // of QTRY_VERIFY.
        QTRY_VERIFY(shownPasswordStatus(window).contains("has not answered yet"));
        QVERIFY(!shownPasswordStatus(window).contains("could not be stored"));
        // Saving stays locked while the first write is still open, and the reset waits for its
        // answer too.
        QVERIFY(!save->isEnabled());
        QCOMPARE(resets.count(), 0);

        if (closedMeanwhile) {
            window->close();
            QTRY_VERIFY(!window);
        }
        // Decides the outcome of the held write, so it has to be set before the release; the
        // expected warning is announced before it for the same reason.
        store().setFailing(!stored);
        if (!stored)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be stored"));
        store().releaseLaterWrites();
        // One reset follows the late answer whether it was stored or refused, and whether the
        // window is still there or not.
        QTRY_COMPARE(resets.count(), 1);
        QCOMPARE(store().storedPassword().has_value(), stored);
        const QString told = stored ? QStringLiteral("now stored") : QStringLiteral("could not be stored");
        if (closedMeanwhile) {
            // With the window gone, the outcome can be found just by searching the top-level
            // widgets by object name. No match, or a widget of another class, gives null and fails
            // the check below.
            auto *message = qobject_cast<QMessageBox *>(
                [] {
                    for (QWidget *widget : QApplication::topLevelWidgets())
                        if (widget->objectName() == "passwordWriteOutcome" && widget->isVisible())
                            return widget;
                    // The cast gives both returns the type QWidget *, which the deduced return
                    // type of the lambda requires.
                    return static_cast<QWidget *>(nullptr);
                }());
            QVERIFY(message);
            QVERIFY2(message->text().contains(told), qPrintable(message->text()));
            message->close();
        } else {
            QVERIFY(window);
            QVERIFY2(shownPasswordStatus(window).contains(told), qPrintable(shownPasswordStatus(window)));
            QVERIFY(save->isEnabled());
            window->close();
        }
    }

    // A store that cannot be read as the window opens: the password it
    // holds survives a save unless the user typed a new one.
    void unreadStoredPasswordIsKept_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("nothing typed") << QString() << QString::fromLatin1(Secret);
        QTest::newRow("new one typed") << QStringLiteral("n3w") << QStringLiteral("n3w");
    }
    void unreadStoredPasswordIsKept()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        store().setStoredPassword(QString::fromLatin1(Secret));
        store().setFailing(true);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not read the stored password"));
        QPointer<DatabaseConfigWindow> window = new DatabaseConfigWindow;
        window->show();
        QVERIFY(passwordSettled(window));
        QVERIFY(shownPasswordStatus(window).contains("could not be read"));
        QVERIFY(edit(window, "password")->text().isEmpty());
        // The store works again before the save, so a mistaken write of the empty field would
        // succeed and show up below.
        store().setFailing(false);

        edit(window, "userName")->setText("roaster");
        // Key clicks emit textEdited as real typing does; setText would not.
        if (!typed.isEmpty())
            QTest::keyClicks(edit(window, "password"), typed);
        QSignalSpy resets(Application::instance()->storage(), &StorageInterface::reset);
        // The count runs on through the whole test run, so the difference is what matters.
        const int writes = store().writeCount();
        QTest::mouseClick(button(window, "saveSettings"), Qt::LeftButton);
        QTRY_VERIFY(!window);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(store().storedPassword().value_or(QString()), stored);
        // With nothing typed no write may happen at all, since the empty field stands for a
        // password that could not be read, not for one the user cleared.
        QCOMPARE(store().writeCount() - writes, typed.isEmpty() ? 0 : 1);
        QCOMPARE(QSettings().value("database/userName").toString(), QStringLiteral("roaster"));
    }

    // A slow store: the window opens at once, and what the user types
    // before the answer comes is not replaced by it.
    void slowStoreNeitherBlocksNorOverwritesTyping()
    {
        store().setStoredPassword(QString::fromLatin1(Secret));
        // Must be set before the window is built, because the opening read is the one to hold
        // back.
        store().holdLaterReads(true);
        QPointer<DatabaseConfigWindow> window = new DatabaseConfigWindow;
        window->show();
        QVERIFY(edit(window, "password")->text().isEmpty());
        // The status text tells the user that the stored password is still awaited.
        QVERIFY(!shownPasswordStatus(window).isEmpty());
        QTest::keyClicks(edit(window, "password"), "typed");
        store().releaseLaterReads();
        QVERIFY(passwordSettled(window));
        QCOMPARE(edit(window, "password")->text(), QStringLiteral("typed"));
        QTest::mouseClick(button(window, "saveSettings"), Qt::LeftButton);
        QTRY_VERIFY(!window);
        QCOMPARE(store().storedPassword().value_or(QString()), QStringLiteral("typed"));
    }

    // Here the save comes while the read is still open and nothing was typed, so the password
    // field says nothing about the stored password and must not be written.
    void saveBeforeTheSlowStoreAnsweredKeepsThePassword()
    {
        store().setStoredPassword(QString::fromLatin1(Secret));
        store().holdLaterReads(true);
        const int writes = store().writeCount();
        QPointer<DatabaseConfigWindow> window = new DatabaseConfigWindow;
        edit(window, "hostName")->setText("db.example");
        QTest::mouseClick(button(window, "saveSettings"), Qt::LeftButton);
        // The window closes without waiting for the held read, while the other settings are saved
        // as usual.
        QTRY_VERIFY(!window);
        store().releaseLaterReads();
        QCoreApplication::processEvents(); // the late answer finds no window
        QCOMPARE(store().storedPassword().value_or(QString()), QString::fromLatin1(Secret));
        QCOMPARE(store().writeCount(), writes);
        QCOMPARE(QSettings().value("database/hostName").toString(), QStringLiteral("db.example"));
    }

    void testSettingsIsRepeatableAndLeavesNoConnection()
    {
        if (!TestDatabaseServer::isAvailable())
            QSKIP("needs the test server (scripts/test-services)");
        TestDatabase database;
        // Written before the window is built, so that its fields open with the test database's
        // connection.
        database.writeSettings();
        DatabaseConfigWindow window;
        window.show();
        // Two rounds, because a named connection left behind by the first would still be
        // registered at the second. An ignored message covers one occurrence, so it is announced
        // anew in each round.
        for (int i = 0; i < 2; ++i) {
            QTest::ignoreMessage(QtDebugMsg, "Connection Test Passed");
            QTest::mouseClick(button(&window, "testSettings"), Qt::LeftButton);
            // Checked right after the click, with no waiting: the test connection must be gone by
            // the time the click returns.
            QVERIFY(!QSqlDatabase::contains(QStringLiteral("testConnection")));
        }
        QCOMPARE(testOutcome(&window), QStringLiteral("Connection test passed."));
        // The same window goes from a passed to a failed test, so the new outcome has to replace
        // the old text.
        edit(&window, "databaseName")->setText("no_such_database");
        QTest::ignoreMessage(QtDebugMsg, "Connection Test Failed");
        QTest::mouseClick(button(&window, "testSettings"), Qt::LeftButton);
        QVERIFY(testOutcome(&window).startsWith("Connection test failed"));
        window.close();
    }

    // The outcome is shown, not only logged, as plain text whatever the
    // driver's message holds.
    void testSettingsShowsTheOutcome()
    {
        DatabaseConfigWindow window;
        window.show();
        QVERIFY(testOutcome(&window).isNull()); // nothing tried yet
        // An absolute path as host means a Unix socket folder to libpq. This one does not exist,
        // so the attempt fails without a server, and its name brings markup and %1 that the
        // driver's message may repeat.
        edit(&window, "hostName")->setText(QDir::temp().filePath("no-such-socket-folder-<b>%1</b>"));
        edit(&window, "databaseName")->setText("roastery");
        QTest::ignoreMessage(QtDebugMsg, "Connection Test Failed");
        QTest::mouseClick(button(&window, "testSettings"), Qt::LeftButton);
        QVERIFY2(testOutcome(&window).startsWith("Connection test failed"), qPrintable(testOutcome(&window)));
        // QLabel detects rich text by default and could render the markup; plain text shows it as
        // it is.
        QCOMPARE(window.findChild<QLabel *>("connectionTestOutcome")->textFormat(), Qt::PlainText);
        window.close();
    }

    void settingsMenuOpensTheWindows_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("windowClass");
        QTest::newRow("Databases") << QStringLiteral("Databases") << QStringLiteral("DatabaseConfigWindow");
        QTest::newRow("Operators") << QStringLiteral("Operators") << QStringLiteral("OperatorsConfigWindow");
    }
    void settingsMenuOpensTheWindows()
    {
        QFETCH(QString, entry);
        QFETCH(QString, windowClass);
        auto *launch = new LaunchWindow;
        QAction *action = nullptr;
        // The entry is found by its visible text, which must match exactly, including the absence
        // of an ampersand.
        for (QAction *candidate : launch->findChildren<QAction *>())
            if (candidate->text() == entry)
                action = candidate;
        QVERIFY(action);
        // Triggered twice because the entry is expected to open a new window each time instead of
        // raising the one already open.
        action->trigger();
        action->trigger();
        int opened = 0;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            // Comparing the class name avoids including the header of each window. Hidden windows
            // are left out, so one that was closed earlier but not yet deleted is not counted.
            if (QString::fromLatin1(widget->metaObject()->className()) == windowClass && widget->isVisible()) {
                ++opened;
                // Closing within the loop does not disturb it, as topLevelWidgets returned its own
                // list.
                widget->close();
            }
        }
        QCOMPARE(opened, 2);
        launch->close();
    }

    // Clicks the test button against a server that accepts no login and measures how long the
    // window is kept busy.
    void testOfAnUnreachableHostIsBounded()
    {
        // The storage thread reads the port when it connects: let it settle.
        RequestRecorder recorder;
        // The environment is shared by the whole process, so PGPORT is changed only after the
        // storage has answered a request and is done connecting.
        RequestInfo settled(Request_None);
        recorder.watch(&settled);
        Application::instance()->storage()->sendRequest(&settled);
        QVERIFY(recorder.waitFor(1));

        SilentServer server;
        QVERIFY(server.isValid());
        const QByteArray testPort = qgetenv("PGPORT");
        // libpq takes the port from PGPORT when the connection names none, which leads the test
        // connection to this server.
        qputenv("PGPORT", QByteArray::number(server.port()));
        DatabaseConfigWindow window;
        edit(&window, "hostName")->setText("127.0.0.1");
        edit(&window, "databaseName")->setText("roastery");
        QElapsedTimer timer;
        timer.start();
        QTest::ignoreMessage(QtDebugMsg, "Connection Test Failed");
        QTest::mouseClick(button(&window, "testSettings"), Qt::LeftButton);
        // The click returns when the attempt is over, so the elapsed time covers the whole
        // connection test; it has to end within 8 seconds.
        QVERIFY(timer.elapsed() < 8000);
        // Put back so that later connections in this process reach the test server again.
        qputenv("PGPORT", testPort);
        window.close();
    }
};

// The order matters: the environment is set up and the in-memory store installed before the
// Application exists, and the tests need both that store and Application::instance(). The exit
// code is qExec's, which is 0 when no test failed.
int main(int argc, char **argv)
{
    TestEnvironment environment;
    CredentialStore::install(std::make_shared<InMemoryCredentialStore>());
    Application app(argc, argv);
    DatabaseConfigTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_databaseconfig.moc"
