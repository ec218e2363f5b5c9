/*
 * Starts an Xvfb server and then openbox on it, waiting in the constructor until both have shown
 * that they are ready. The server reports its display number over standard output, and the window
 * manager gets that number through its environment. Logs and the ready mark lie in one temporary
 * folder, and the reason for a failed start is put together from those logs.
 */
#include "VirtualScreen.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

namespace {
// In milliseconds and for each program separately, so the constructor can block for about twice as
// long.
constexpr int StartTimeout = 20000;
} // namespace

QString VirtualScreen::serverProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
}

QString VirtualScreen::windowManagerProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("openbox"));
}

VirtualScreen::VirtualScreen(const QSize &size)
{
    // The order matters: startWindowManager() needs the display that startServer() found, and the
    // chain stops at the first step that fails.
    m_running = m_folder.isValid() && startServer(size) && startWindowManager();
}

VirtualScreen::~VirtualScreen()
{
    // The window manager goes first because it is a client of the server and would otherwise lose
    // its display while running. Each gets five seconds to end by itself before it is killed.
    for (QProcess *process : {&m_windowManager, &m_server}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
}

bool VirtualScreen::startServer(const QSize &size)
{
    // The server picks a free display and writes its number to standard
    // output once it accepts clients.
    m_server.setProgram(serverProgram());
    // Descriptor 1 is standard output, which is read below. A size of 1280 by 800 gives the screen
    // "1280x800x24", and -noreset keeps the server from resetting when its last client leaves.
    m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
                           QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    m_server.setStandardErrorFile(m_folder.filePath(QStringLiteral("server.log")));
    m_server.start();
    const QDeadlineTimer deadline(StartTimeout);
    QByteArray number;
    // The number may arrive in pieces, and only the newline shows that it is complete: "1"
    // followed by "2\n" must become ":12", not ":1".
    while (!number.endsWith('\n') && !deadline.hasExpired()) {
        if (!m_server.waitForReadyRead(int(deadline.remainingTime())))
            break;
        number += m_server.readAllStandardOutput();
    }
    if (!number.endsWith('\n')) {
        QFile log(m_folder.filePath(QStringLiteral("server.log")));
        log.open(QIODevice::ReadOnly);
        m_problem = QStringLiteral("Xvfb did not start: %1 %2")
                        .arg(m_server.errorString(), QString::fromLocal8Bit(log.readAll()));
        return false;
    }
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    return true;
}

bool VirtualScreen::startWindowManager()
{
    // openbox runs its start-up command once it manages the screen.
    const QString ready = m_folder.filePath(QStringLiteral("ready"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    // A private configuration folder keeps the user's own openbox settings from changing how
    // windows are framed.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder.filePath(QStringLiteral("config")));
    environment.remove(QStringLiteral("XAUTHORITY"));
    m_windowManager.setProcessEnvironment(environment);
    m_windowManager.setProgram(windowManagerProgram());
    m_windowManager.setArguments({QStringLiteral("--startup"), QStringLiteral("touch %1").arg(ready)});
    m_windowManager.setProcessChannelMode(QProcess::MergedChannels);
    m_windowManager.setStandardOutputFile(m_folder.filePath(QStringLiteral("manager.log")));
    m_windowManager.start();
    const QDeadlineTimer deadline(StartTimeout);
    while (!QFile::exists(ready) && !deadline.hasExpired() && m_windowManager.state() != QProcess::NotRunning)
        QThread::msleep(20);
    // Looks once more, since the file may have appeared after the loop's last check.
    if (QFile::exists(ready))
        return true;
    QFile log(m_folder.filePath(QStringLiteral("manager.log")));
    log.open(QIODevice::ReadOnly);
    m_problem = QStringLiteral("openbox did not start on %1: %2 %3")
                    .arg(m_display, m_windowManager.errorString(), QString::fromLocal8Bit(log.readAll()));
    return false;
}
