#include "TestEnvironment.h"

#include <QSettings>
#include <QStandardPaths>

TestEnvironment::TestEnvironment()
{
    QStandardPaths::setTestModeEnabled(true);
    placeSettingsIn(m_folder.path());
    // The program sets no port, so the driver's default (PGPORT) must lead
    // to the test server; set before any thread can read the environment.
    if (qEnvironmentVariableIsSet("QUIREL_TEST_PGPORT"))
        qputenv("PGPORT", qgetenv("QUIREL_TEST_PGPORT"));
}

void TestEnvironment::placeSettingsIn(const QString &folder)
{
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    qputenv("XDG_CONFIG_HOME", folder.toLocal8Bit());
}

void TestEnvironment::clearSettings()
{
    QSettings().clear();
}

bool TestDatabaseServer::isAvailable()
{
    return qEnvironmentVariableIsSet("QUIREL_TEST_PGHOST");
}

QString TestDatabaseServer::host()
{
    return qEnvironmentVariable("QUIREL_TEST_PGHOST");
}

int TestDatabaseServer::port()
{
    return qEnvironmentVariableIntValue("QUIREL_TEST_PGPORT");
}

QString TestDatabaseServer::userName()
{
    return qEnvironmentVariable("QUIREL_TEST_PGUSER");
}
