#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// A fresh, empty-of-data PostgreSQL database on the throwaway server that
// scripts/test-services starts (QUIREL_TEST_PG* variables), one per test.
//
// Use:
//     TestEnvironment environment;          // private settings store
//     TestDatabase database;                // creates quirel_test_<pid>_<n>
//     if (!database.isValid()) QSKIP("no test server");
//     database.writeSettings();             // "database" group points at it
//     ... start a StorageInterface or the Application, send requests ...
//     QCOMPARE(database.scalar("SELECT count(*) FROM quirel_users").toInt(), 1);
//
// A database is cloned from a template on which the schema check ran once
// per server, so it holds the current schema already and the clone takes
// milliseconds; TestDatabase(TestDatabase::Empty) gives one without any
// schema. The destructor drops the database, ending every connection to it.
//
// With QUIREL_TEST_ISOLATION set ("repeatable read", "serializable"), the
// database's default transaction isolation is that level.
class TestDatabase
{
public:
    enum Contents { CurrentSchema, Empty };

    explicit TestDatabase(Contents contents = CurrentSchema);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    bool isValid() const { return m_valid; }
    QString name() const { return m_name; }

    // Writes "hostName", "databaseName" and "userName" of the "database"
    // settings group and points the driver's default port at the server.
    // Call while the storage thread is idle: it reads them when it connects.
    void writeSettings() const;

    // A connection of the test's own to the database (not the storage
    // thread's), opened on first use.
    QSqlDatabase connection();
    // Runs one statement on that connection; the first column of its first
    // row, or an invalid value when it failed (the error is logged).
    QVariant scalar(const QString &statement);
    bool exec(const QString &statement);

    // Ends every other session on the database, as a server fault would;
    // returns how many ended.
    int terminateOtherSessions();

    // A connection of its own, under the given name, to a database of the
    // test server (another station's, a thread's), opened if it is not; a
    // failure is logged and the handle comes back closed.
    static QSqlDatabase openConnection(const QString &connectionName, const QString &databaseName);
    // The same on another server (a private one).
    static QSqlDatabase openConnection(const QString &connectionName, const QString &databaseName,
                                       const QString &host, int port);

    // The level QUIREL_TEST_ISOLATION names, or an empty text.
    static QString defaultIsolation();

    // Runs a statement on the server's maintenance database "postgres".
    static bool execOnServer(const QString &statement);

private:
    QString m_name;
    QString m_connectionName;
    bool m_valid = false;
};
