/*
 * Sets up and tears down a test database around a window test, with the settings written before
 * the application's storage is reset. Teardown goes the other way: windows first, the database
 * last.
 */
#include "InventoryFixture.h"

#include "Application.h"
#include "StorageDrain.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <QtTest>

bool InventoryFixture::start()
{
    // Qt Test leaves the test function out once init() skipped or failed.
    if (!TestDatabaseServer::isAvailable()) {
        // QSKIP and QVERIFY contain a plain return, which a bool function cannot use, so the
        // functions behind them are called directly.
        QTest::qSkip("needs the test server (scripts/test-services)", __FILE__, __LINE__);
        return false;
    }
    TestEnvironment::clearSettings();
    m_database = std::make_unique<TestDatabase>();
    if (!QTest::qVerify(m_database->isValid(), "m_database->isValid()", "", __FILE__, __LINE__))
        return false;
    m_database->writeSettings();
    Application::instance()->resetStorage();
    Application::instance()->setUserName(QStringLiteral("Ana"));
    return true;
}

void InventoryFixture::finish()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        widget->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    StorageDrain::drain();
    // A second pass, for objects whose deleteLater() was called while the storage drained.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_database.reset();
}

QString InventoryFixture::statusText(QWidget *window)
{
    auto *status = window->findChild<QLabel *>(QStringLiteral("status"));
    return status ? status->text() : QStringLiteral("(no status line)");
}
