#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A PostgreSQL server of one test's own (QUIREL_TEST_PGBIN), for faults that
// must not touch the shared test server: stopping and restarting it. It
// listens only on a Unix socket in its own folder; trust login for the
// QUIREL_TEST_PGUSER role until a password is required.
class PrivateTestServer
{
public:
    // Extra server options ("-c name=value ...") for every start.
    explicit PrivateTestServer(const QString &serverOptions = QString());
    ~PrivateTestServer();
    PrivateTestServer(const PrivateTestServer &) = delete;
    PrivateTestServer &operator=(const PrivateTestServer &) = delete;

    // A streaming standby of a running server, made with pg_basebackup -R
    // and started: the same system identifier, until promote() gives it a
    // timeline of its own.
    static std::unique_ptr<PrivateTestServer> standbyOf(const PrivateTestServer &primary);
    bool promote();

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

    // Statements run by psql, stopping at the first error.
    bool psql(const QString &statements, const QString &databaseName = QStringLiteral("postgres")) const;
    // A connection of the test's own to a database of this server, opened
    // if it is not (a failure comes back closed).
    QSqlDatabase connection(const QString &connectionName, const QString &databaseName) const;

private:
    enum class Standby { Of };
    PrivateTestServer(Standby, const PrivateTestServer &primary);
    bool prepareFolder();
    bool run(const QStringList &arguments, const QString &input = QString()) const;
    QString dataFolder() const;

    QTemporaryDir m_folder;
    QString m_options;
    int m_port = 0;
    bool m_valid = false;
};
