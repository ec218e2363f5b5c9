#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// A new, empty database on the throwaway test server (QUIREL_TEST_PG*
// variables), for tests of the schema check itself. It is created through a
// connection to "postgres" and dropped again, with every connection to it,
// by the destructor.
class EmptyDatabase
{
public:
    EmptyDatabase();
    ~EmptyDatabase();
    EmptyDatabase(const EmptyDatabase &) = delete;
    EmptyDatabase &operator=(const EmptyDatabase &) = delete;

    bool isValid() const { return m_valid; }
    QString name() const { return m_name; }

    // A connection of its own to the database, opened as the test server's
    // login or as another login; every call gives a new connection.
    QSqlDatabase connect(const QString &userName = QString());

    // Runs a statement on the server's maintenance database "postgres".
    static bool execOnServer(const QString &statement);

private:
    QString m_name;
    QStringList m_connectionNames;
    bool m_valid = false;
};
