#pragma once

#include <QString>
#include <QTemporaryDir>

// A PostgreSQL server of one test's own (QUIREL_TEST_PGBIN), for faults that
// must not touch the shared test server: stopping and restarting it. It
// listens only on a Unix socket in its own folder; trust login for the
// QUIREL_TEST_PGUSER role until a password is required.
class PrivateTestServer
{
public:
    PrivateTestServer();
    ~PrivateTestServer();

    static bool isAvailable();
    bool isValid() const { return m_valid; }
    QString host() const; // socket folder
    int port() const { return m_port; }

    bool start();
    bool stop();
    bool createDatabase(const QString &name);
    // From now on the role logs in with this password only.
    bool requirePassword(const QString &password);
    // Writes the "database" settings group and PGPORT for this server.
    void writeSettings(const QString &databaseName) const;

private:
    bool run(const QStringList &arguments, const QString &input = QString()) const;
    bool psql(const QString &statements) const;
    QString dataFolder() const;

    QTemporaryDir m_folder;
    int m_port = 0;
    bool m_valid = false;
};
