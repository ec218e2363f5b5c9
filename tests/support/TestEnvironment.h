#pragma once

#include <QString>
#include <QTemporaryDir>

// Points the per-user settings store and the standard locations at a private
// temporary folder, so no test ever touches the user's own settings.
class TestEnvironment
{
public:
    TestEnvironment();

    QString settingsFolder() const { return m_folder.path(); }
    // Points the settings store at a folder that outlives this process (a
    // child process's store, read by the test after the child ended).
    static void placeSettingsIn(const QString &folder);
    // Removes every key of the settings store.
    static void clearSettings();

private:
    QTemporaryDir m_folder;
};

// Connection parameters of the throwaway PostgreSQL server that scripts/test
// starts; isAvailable() is false when the test runs without one.
struct TestDatabaseServer
{
    static bool isAvailable();
    static QString host();     // socket folder
    static int port();
    static QString userName();
};

// A main() for tests that need the real Application object (settings store
// placement, signals); the test class is run inside it.
#define QUIREL_APPLICATION_TEST_MAIN(TestClass)                                 \
    int main(int argc, char **argv)                                            \
    {                                                                          \
        TestEnvironment environment;                                           \
        Application app(argc, argv);                                           \
        TestClass test;                                                        \
        return QTest::qExec(&test, argc, argv);                                \
    }

// A main() for tests that need an event loop and the private settings store
// but not the Application object.
#define QUIREL_CORE_TEST_MAIN(TestClass)                                        \
    int main(int argc, char **argv)                                            \
    {                                                                          \
        TestEnvironment environment;                                           \
        QCoreApplication app(argc, argv);                                      \
        TestClass test;                                                        \
        return QTest::qExec(&test, argc, argv);                                \
    }
