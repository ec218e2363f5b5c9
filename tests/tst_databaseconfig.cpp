#include "Application.h"
#include "DatabaseConfigWindow.h"
#include "InMemoryCredentialStore.h"
#include "SilentServer.h"
#include "StorageInterface.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QtTest>

namespace {
const char *const Secret = "Roast-Secret-42";

InMemoryCredentialStore &store()
{
    return static_cast<InMemoryCredentialStore &>(CredentialStore::instance());
}

QLineEdit *edit(QWidget *window, const char *name)
{
    return window->findChild<QLineEdit *>(QString::fromLatin1(name));
}

QPushButton *button(QWidget *window, const char *name)
{
    return window->findChild<QPushButton *>(QString::fromLatin1(name));
}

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
    void init()
    {
        TestEnvironment::clearSettings();
        store().setStoredPassword(std::nullopt);
        store().setFailing(false);
    }

    void opensEmptyWithNothingStored()
    {
        DatabaseConfigWindow window;
        for (const char *name : {"hostName", "databaseName", "userName", "password"})
            QVERIFY(edit(&window, name)->text().isEmpty());
        QCOMPARE(edit(&window, "password")->echoMode(), QLineEdit::Password);
        window.close();
    }

    void opensWithTheStoredSettings()
    {
        QSettings().setValue("database/hostName", "db.example");
        QSettings().setValue("database/databaseName", "roastery");
        QSettings().setValue("database/userName", "roaster");
        store().setStoredPassword(QString::fromLatin1(Secret));
        DatabaseConfigWindow window;
        QCOMPARE(edit(&window, "hostName")->text(), QStringLiteral("db.example"));
        QCOMPARE(edit(&window, "databaseName")->text(), QStringLiteral("roastery"));
        QCOMPARE(edit(&window, "userName")->text(), QStringLiteral("roaster"));
        QCOMPARE(edit(&window, "password")->text(), QString::fromLatin1(Secret));
        window.close();
    }

    void legacyPasswordIsMoved_data()
    {
        QTest::addColumn<bool>("storeHolds");
        QTest::addColumn<bool>("storeFails");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("keyRemains");
        QTest::newRow("store empty: moved") << false << false << QStringLiteral("legacy") << false;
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
        QCOMPARE(edit(&window, "password")->text(), shown);
        QCOMPARE(QSettings().contains("database/password"), keyRemains);
        if (!storeFails)
            QCOMPARE(store().storedPassword().value_or(QString()), shown);
        window.close();
    }

    void saveWritesStoreThenResets()
    {
        QSettings().setValue("database/password", "legacy");
        store().setFailing(true); // keeps the legacy key while the window opens
        QPointer<DatabaseConfigWindow> window = new DatabaseConfigWindow;
        store().setFailing(false);
        edit(window, "hostName")->clear();
        edit(window, "databaseName")->setText("roastery");
        edit(window, "userName")->setText("roaster");
        edit(window, "password")->setText(QString::fromLatin1(Secret));

        QSignalSpy resets(Application::instance()->storage(), &StorageInterface::reset);
        QTest::mouseClick(button(window, "saveSettings"), Qt::LeftButton);
        // The store answers later: no reset before the password is there.
        QCOMPARE(resets.count(), 0);
        QTRY_COMPARE(resets.count(), 1);
        QCOMPARE(store().storedPassword().value_or(QString()), QString::fromLatin1(Secret));
        QTRY_VERIFY(!window);

        QSettings settings;
        QCOMPARE(settings.value("database/hostName").toString(), QString());
        QVERIFY(settings.contains("database/hostName"));
        QCOMPARE(settings.value("database/databaseName").toString(), QStringLiteral("roastery"));
        QCOMPARE(settings.value("database/userName").toString(), QStringLiteral("roaster"));
        QVERIFY(!settings.contains("database/password"));
        QVERIFY(!settingsFileText().contains(Secret));
    }

    void failedStoreKeepsTheWindowOpen()
    {
        QPointer<DatabaseConfigWindow> window = new DatabaseConfigWindow;
        edit(window, "password")->setText(QString::fromLatin1(Secret));
        store().setFailing(true);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be stored"));
        QSignalSpy resets(Application::instance()->storage(), &StorageInterface::reset);
        QTest::mouseClick(button(window, "saveSettings"), Qt::LeftButton);
        QTRY_COMPARE(resets.count(), 1);
        QTest::qWait(50);
        QVERIFY(window);
        QVERIFY(window->isEnabled());
        QVERIFY(!settingsFileText().contains(Secret));
        window->close();
    }

    void testSettingsIsRepeatableAndLeavesNoConnection()
    {
        if (!TestDatabaseServer::isAvailable())
            QSKIP("needs the test server (scripts/test-services)");
        TestDatabase database;
        database.writeSettings();
        DatabaseConfigWindow window;
        for (int i = 0; i < 2; ++i) {
            QTest::ignoreMessage(QtDebugMsg, "Connection Test Passed");
            QTest::mouseClick(button(&window, "testSettings"), Qt::LeftButton);
            QVERIFY(!QSqlDatabase::contains(QStringLiteral("testConnection")));
        }
        edit(&window, "databaseName")->setText("no_such_database");
        QTest::ignoreMessage(QtDebugMsg, "Connection Test Failed");
        QTest::mouseClick(button(&window, "testSettings"), Qt::LeftButton);
        window.close();
    }

    void testOfAnUnreachableHostIsBounded()
    {
        SilentServer server;
        QVERIFY(server.isValid());
        qputenv("PGPORT", QByteArray::number(server.port()));
        DatabaseConfigWindow window;
        edit(&window, "hostName")->setText("127.0.0.1");
        edit(&window, "databaseName")->setText("roastery");
        QElapsedTimer timer;
        timer.start();
        QTest::ignoreMessage(QtDebugMsg, "Connection Test Failed");
        QTest::mouseClick(button(&window, "testSettings"), Qt::LeftButton);
        QVERIFY(timer.elapsed() < 8000);
        window.close();
    }
};

int main(int argc, char **argv)
{
    TestEnvironment environment;
    CredentialStore::install(std::make_shared<InMemoryCredentialStore>());
    Application app(argc, argv);
    DatabaseConfigTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_databaseconfig.moc"
