#include "AnswerDroppingProxy.h"

#include "TestEnvironment.h"

#include <QSettings>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
struct Pipe
{
    int client = -1;
    int server = -1;
    bool cut = false; // the client is gone; the server's answer is awaited
    bool held = false; // the client waits for an answer that never comes
};

QByteArray socketPath(const QString &socketFolder, int port)
{
    return QStringLiteral("%1/.s.PGSQL.%2").arg(socketFolder, QString::number(port)).toLocal8Bit();
}

// The statement of a simple-query message: its type, its length, the text.
QByteArray statementOf(const QByteArray &message)
{
    return message.startsWith('Q') && message.size() > 5 ? message.mid(5) : QByteArray();
}

bool writeAll(int fd, const char *data, ssize_t size)
{
    while (size > 0) {
        // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished
        // peer into an error return instead of a SIGPIPE that would end the test process.
        const ssize_t written = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

int connectToServer(const QByteArray &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure starts zeroed and its last byte is left alone, so the path stays terminated; a
    // longer path is cut.
    std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}
} // namespace

AnswerDroppingProxy::AnswerDroppingProxy(const QString &socketFolder, int port)
    : m_serverPath(socketPath(socketFolder, port))
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
        || ::listen(m_listener, 16) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0
        || ::pipe(m_wake) != 0) {
        closeFd(m_listener);
        return;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

AnswerDroppingProxy::~AnswerDroppingProxy()
{
    if (m_thread.joinable()) {
        const char stop = 's';
        (void)::write(m_wake[1], &stop, 1);
        // serve() still uses the listener and the wake pipe, so they may be closed only after the
        // join.
        m_thread.join();
    }
    closeFd(m_listener);
    closeFd(m_wake[0]);
    closeFd(m_wake[1]);
}

void AnswerDroppingProxy::dropAnswerTo(const QByteArray &text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_armedWith = text;
    m_armedFor = Armed::Drop;
}

void AnswerDroppingProxy::holdMessage(const QByteArray &text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_armedWith = text;
    m_armedFor = Armed::Hold;
}

void AnswerDroppingProxy::release()
{
    const char release = 'r';
    (void)::write(m_wake[1], &release, 1);
}

void AnswerDroppingProxy::redirectSessionsAfterDrop(const QString &socketFolder, int port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_redirectPath = socketPath(socketFolder, port);
}

QByteArray AnswerDroppingProxy::serverPathForNewSession()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_drops > 0 && !m_redirectPath.isEmpty() ? m_redirectPath : m_serverPath;
}

AnswerDroppingProxy::Armed AnswerDroppingProxy::takesArmed(const QByteArray &message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_armedWith.isEmpty() || !statementOf(message).startsWith(m_armedWith))
        return Armed::No;
    const Armed armed = m_armedFor;
    m_armedWith.clear();
    m_armedFor = Armed::No;
    if (armed == Armed::Drop)
        ++m_drops;
    else
        ++m_holds;
    return armed;
}

void AnswerDroppingProxy::writeSettings(const QString &databaseName) const
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("database"));
    settings.setValue(QStringLiteral("hostName"), QStringLiteral("127.0.0.1"));
    settings.setValue(QStringLiteral("databaseName"), databaseName);
    settings.setValue(QStringLiteral("userName"), TestDatabaseServer::userName());
    qputenv("PGPORT", QByteArray::number(m_port));
}

void AnswerDroppingProxy::serve()
{
    std::vector<Pipe> pipes;
    char buffer[65536];
    for (;;) {
        std::vector<pollfd> watched{{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        for (const Pipe &pipe : pipes) {
            watched.push_back({pipe.client, short(pipe.cut || pipe.held ? 0 : POLLIN), 0});
            watched.push_back({pipe.server, POLLIN, 0});
        }
        if (::poll(watched.data(), watched.size(), -1) < 0)
            continue;
        if (watched[0].revents) {
            char command = 's';
            if (::read(m_wake[0], &command, 1) != 1 || command != 'r')
                break;
            for (Pipe &pipe : pipes) {
                if (pipe.held) {
                    ::shutdown(pipe.client, SHUT_RDWR);
                    closeFd(pipe.client);
                    closeFd(pipe.server);
                }
            }
        }
        const size_t polled = pipes.size(); // a session accepted now waits for the next poll
        if (watched[1].revents & POLLIN) {
            int client = ::accept(m_listener, nullptr, nullptr);
            if (client >= 0 && m_refuseAfterDrop && m_drops > 0)
                closeFd(client);
            if (client >= 0) {
                const int server = connectToServer(serverPathForNewSession());
                if (server < 0)
                    closeFd(client);
                else
                    pipes.push_back({client, server, false, false});
            }
        }
        for (size_t i = 0; i < polled; ++i) {
            Pipe &pipe = pipes[i];
            const pollfd &client = watched[2 + 2 * i];
            const pollfd &server = watched[3 + 2 * i];
            if (pipe.client < 0 && pipe.server < 0)
                continue; // released above
            bool open = true;
            if (!pipe.cut && !pipe.held && client.revents) {
                const ssize_t size = ::recv(pipe.client, buffer, sizeof(buffer), 0);
                const QByteArray message = size > 0 ? QByteArray::fromRawData(buffer, int(size)) : QByteArray();
                const Armed armed = size > 0 ? takesArmed(message) : Armed::No;
                if (armed == Armed::Hold) {
                    pipe.held = true;
                } else {
                    open = size > 0 && writeAll(pipe.server, buffer, size);
                    if (open && armed == Armed::Drop) {
                        pipe.cut = true;
                        ::shutdown(pipe.client, SHUT_RDWR);
                        closeFd(pipe.client);
                    }
                }
            }
            if (open && server.revents) {
                const ssize_t size = ::recv(pipe.server, buffer, sizeof(buffer), 0);
                if (pipe.held) {
                    // The server may go away meanwhile; the client still waits.
                    if (size <= 0)
                        closeFd(pipe.server);
                    continue;
                }
                // Once cut, the answer has come: the server may learn now.
                open = size > 0 && !pipe.cut && writeAll(pipe.client, buffer, size);
            }
            if (!open) {
                closeFd(pipe.client);
                closeFd(pipe.server);
            }
        }
        pipes.erase(std::remove_if(pipes.begin(), pipes.end(),
                                   [](const Pipe &pipe) {
                                       return pipe.server < 0 && (pipe.client < 0 || !pipe.held);
                                   }),
                    pipes.end());
    }
    for (Pipe &pipe : pipes) {
        closeFd(pipe.client);
        closeFd(pipe.server);
    }
}
