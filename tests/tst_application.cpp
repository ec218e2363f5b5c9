#include "Application.h"
#include "TestEnvironment.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

class ApplicationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs first: the application started on an empty settings store.
    void startupWithoutOperatorWritesNothing()
    {
        auto *app = Application::instance();
        QCOMPARE(app->userName(), QString());
        QVERIFY(QSettings().allKeys().isEmpty());
    }

    void placesTheSettingsStore()
    {
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Quirel"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Quirel"));
        QVERIFY(!QCoreApplication::organizationDomain().isEmpty());
        QVERIFY(!QApplication::windowIcon().isNull());
    }

    void emptyOperatorIsNeverStored()
    {
        auto *app = Application::instance();
        QVERIFY(app);
        QSettings().setValue("currentOperator", "Ana");
        QSignalSpy spy(app, &Application::userNameChanged);
        app->setUserName(QString());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QString());
        QCOMPARE(app->userName(), QString());
        QCOMPARE(QSettings().value("currentOperator").toString(), QStringLiteral("Ana"));
        app->setUserName("Ben");
        QCOMPARE(QSettings().value("currentOperator").toString(), QStringLiteral("Ben"));
    }

    void roasterListNotificationDefaultsToRowZero()
    {
        auto *app = Application::instance();
        QSignalSpy spy(app, &Application::roasterListChanged);
        app->notifyRoasterListChanged();
        app->notifyRoasterListChanged(3);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toInt(), 0);
        QCOMPARE(spy.at(1).at(0).toInt(), 3);
    }
};

QUIREL_APPLICATION_TEST_MAIN(ApplicationTest)
#include "tst_application.moc"
