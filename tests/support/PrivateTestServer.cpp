/*
 * Runs a PostgreSQL cluster in a temporary folder by calling the server's command line tools
 * through run(), which turns a failed start, a timeout or a non-zero exit into false. Both
 * constructors chain prepareFolder(), a step that fills the data folder and start() with &&, so
 * the first failure ends the setup and leaves m_valid false. Socket, data and log share the one
 * folder. The destructor stops the server in its body, before the members and with them the folder
 * are destroyed.
 */
#include "PrivateTestServer.h"

#include "TestDatabase.h"
#include "TestEnvironment.h"

#include <QDebug>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>

#include <unistd.h>

namespace {
bool runningAsRoot()
{
    return ::geteuid() == 0;
}

QString tool(const QString &name)
{
    return qEnvironmentVariable("QUIREL_TEST_PGBIN") + QLatin1Char('/') + name;
}
}

bool PrivateTestServer::prepareFolder()
{
    if (!isAvailable() || !m_folder.isValid())
        return false;
    // bounded(20000) gives 0 to 19999, so the port lies in 40000 to 59999. With TCP switched off
    // in start() it only names the socket file in this server's own folder.
    m_port = 40000 + int(QRandomGenerator::global()->bounded(20000));
    // The server refuses to run as root; its folder belongs to its own user.
    if (runningAsRoot()
        && QProcess::execute(QStringLiteral("/bin/chown"), {QStringLiteral("postgres"), m_folder.path()}) != 0)
        return false;
    // Made through run(), so the folder belongs to the user the server runs as. As root this needs
    // the chown above, or that user could not write here.
    return run({QStringLiteral("/bin/mkdir"), host()});
}

PrivateTestServer::PrivateTestServer(const QString &serverOptions) : m_options(serverOptions)
{
    m_valid = prepareFolder()
              && run({tool(QStringLiteral("initdb")), QStringLiteral("-D"), dataFolder(),
                      QStringLiteral("-U"), TestDatabaseServer::userName(), QStringLiteral("-A"),
                      QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                      QStringLiteral("--locale=C.UTF-8")})
              && start();
}

PrivateTestServer::PrivateTestServer(Standby, const PrivateTestServer &primary) : m_options(primary.m_options)
{
    // The standby starts with the primary's options. -R writes the settings that make start()
    // bring the copy up as a standby, and "-c fast" asks for a checkpoint at once instead of
    // waiting for a spread-out one.
    m_valid = primary.isValid() && prepareFolder()
              && run({tool(QStringLiteral("pg_basebackup")), QStringLiteral("-D"), dataFolder(),
                      QStringLiteral("-h"), primary.host(), QStringLiteral("-p"), QString::number(primary.port()),
                      QStringLiteral("-U"), TestDatabaseServer::userName(), QStringLiteral("-R"),
                      QStringLiteral("-X"), QStringLiteral("stream"), QStringLiteral("-c"), QStringLiteral("fast")})
              && start();
}

std::unique_ptr<PrivateTestServer> PrivateTestServer::standbyOf(const PrivateTestServer &primary)
{
    return std::unique_ptr<PrivateTestServer>(new PrivateTestServer(Standby::Of, primary));
}

bool PrivateTestServer::promote()
{
    return run({tool(QStringLiteral("pg_ctl")), QStringLiteral("-D"), dataFolder(), QStringLiteral("-w"),
                QStringLiteral("promote")});
}

PrivateTestServer::~PrivateTestServer()
{
    // An immediate stop skips the shutdown checkpoint, which is of no use to data that is about to
    // be deleted. After an explicit stop() m_valid is still true, so the command runs again and
    // its result is ignored.
    if (m_valid)
        run({tool(QStringLiteral("pg_ctl")), QStringLiteral("-D"), dataFolder(),
             QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")});
}

bool PrivateTestServer::isAvailable()
{
    return qEnvironmentVariableIsSet("QUIREL_TEST_PGBIN") && TestDatabaseServer::isAvailable();
}

QString PrivateTestServer::host() const
{
    return m_folder.filePath(QStringLiteral("socket"));
}

bool PrivateTestServer::start()
{
    // -w waits until the server takes connections, so callers can connect as soon as this returns
    // true. An empty listen_addresses turns TCP off, and m_options comes last so that it can
    // override the settings before it.
    return run({tool(QStringLiteral("pg_ctl")), QStringLiteral("-D"), dataFolder(),
                QStringLiteral("-l"), m_folder.filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
                QStringLiteral("-o"),
                QStringLiteral("-k %1 -c listen_addresses= -p %2 -c fsync=off %3").arg(host()).arg(m_port).arg(m_options),
                QStringLiteral("start")});
}

bool PrivateTestServer::stop()
{
    // A fast stop disconnects clients instead of waiting for them to leave, and -w returns after
    // the shutdown, so start() can follow directly on the same port and data.
    return run({tool(QStringLiteral("pg_ctl")), QStringLiteral("-D"), dataFolder(),
                QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
}

bool PrivateTestServer::createDatabase(const QString &name)
{
    return psql(QStringLiteral("CREATE DATABASE %1;").arg(name));
}

bool PrivateTestServer::requirePassword(const QString &password)
{
    // Fed on standard input, so the password is on no command line.
    return psql(QStringLiteral("ALTER ROLE %1 PASSWORD '%2';").arg(TestDatabaseServer::userName(), password))
           && run({QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                   QStringLiteral("printf 'local all all scram-sha-256\\n' > '%1/pg_hba.conf'").arg(dataFolder())})
           && run({tool(QStringLiteral("pg_ctl")), QStringLiteral("-D"), dataFolder(), QStringLiteral("reload")});
}

bool PrivateTestServer::psql(const QString &statements, const QString &databaseName) const
{
    // run() judges by the exit code, and without ON_ERROR_STOP psql would go on after a failed
    // statement and could still exit with 0.
    return run({tool(QStringLiteral("psql")), QStringLiteral("-q"), QStringLiteral("-v"),
                QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), host(), QStringLiteral("-p"),
                QString::number(m_port), QStringLiteral("-U"), TestDatabaseServer::userName(),
                QStringLiteral("-d"), databaseName},
               statements);
}

QSqlDatabase PrivateTestServer::connection(const QString &connectionName, const QString &databaseName) const
{
    return TestDatabase::openConnection(connectionName, databaseName, host(), m_port);
}

QString PrivateTestServer::dataFolder() const
{
    return m_folder.filePath(QStringLiteral("data"));
}

void PrivateTestServer::writeSettings(const QString &databaseName) const
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("database"));
    settings.setValue(QStringLiteral("hostName"), host());
    settings.setValue(QStringLiteral("databaseName"), databaseName);
    settings.setValue(QStringLiteral("userName"), TestDatabaseServer::userName());
    // The settings group holds no port; libpq takes it from PGPORT for later connections in this
    // process that name none.
    qputenv("PGPORT", QByteArray::number(m_port));
}

bool PrivateTestServer::run(const QStringList &arguments, const QString &input) const
{
    QStringList command = arguments;
    // initdb and pg_ctl refuse to run as root, so the command is wrapped to run as postgres. The
    // original list stays in `arguments`, and the warning below names the tool and not runuser.
    if (runningAsRoot())
        command = QStringList{QStringLiteral("/usr/sbin/runuser"), QStringLiteral("-u"), QStringLiteral("postgres"),
                              QStringLiteral("--")} + arguments;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(command.first(), command.mid(1));
    if (!input.isEmpty())
        process.write(input.toUtf8());
    // psql reads until its input ends; with the channel left open it would wait until the 60
    // second limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning().noquote() << "Test server command failed:" << arguments.first()
                             << process.readAll().left(2000);
        return false;
    }
    return true;
}
