/*
 * Relays sessions between a loopback TCP port and the server's Unix socket, and can cut one client
 * off after its request has been passed on. The constructor opens the listener and the wake pipe
 * and starts the thread that runs serve(), which alone handles the sessions. Other threads reach
 * it through the armed text, guarded by the mutex, and through atomics. The destructor wakes the
 * thread, joins it and then closes the descriptors.
 */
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
// One relayed session; a descriptor of -1 is closed, and a closed server end marks the session for
// removal.
struct Pipe
{
    int client = -1;
    int server = -1;
    bool cut = false; // the client is gone; the server's answer is awaited
};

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

// Binding with port 0 lets the system pick a free port, which getsockname() reads back. If a step
// fails, m_port stays 0 and no thread starts, so isListening() is false.
AnswerDroppingProxy::AnswerDroppingProxy(const QString &socketFolder, int port)
    : m_serverPath(QStringLiteral("%1/.s.PGSQL.%2").arg(socketFolder, QString::number(port)).toLocal8Bit())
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
}

bool AnswerDroppingProxy::takesArmed(const QByteArray &message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The text has to lie in the same received chunk as the leading 'Q'. Disarming on a match lets
    // one call to dropAnswerTo() cut one session.
    if (m_armedWith.isEmpty() || !message.startsWith('Q') || !message.contains(m_armedWith))
        return false;
    m_armedWith.clear();
    ++m_drops;
    return true;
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
        // Session i has its client at 2 + 2i and its server at 3 + 2i: session 0 uses entries 2
        // and 3, session 1 uses 4 and 5. poll() ignores the -1 of a cut client.
        std::vector<pollfd> watched{{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        for (const Pipe &pipe : pipes) {
            watched.push_back({pipe.client, short(pipe.cut ? 0 : POLLIN), 0});
            watched.push_back({pipe.server, POLLIN, 0});
        }
        if (::poll(watched.data(), watched.size(), -1) < 0)
            continue;
        if (watched[0].revents)
            break;
        const size_t polled = pipes.size(); // a session accepted now waits for the next poll
        if (watched[1].revents & POLLIN) {
            int client = ::accept(m_listener, nullptr, nullptr);
            if (client >= 0 && m_refuseAfterDrop && m_drops > 0)
                closeFd(client);
            if (client >= 0) {
                const int server = connectToServer(m_serverPath);
                if (server < 0)
                    closeFd(client);
                else
                    pipes.push_back({client, server, false});
            }
        }
        for (size_t i = 0; i < polled; ++i) {
            Pipe &pipe = pipes[i];
            const pollfd &client = watched[2 + 2 * i];
            const pollfd &server = watched[3 + 2 * i];
            bool open = true;
            if (!pipe.cut && client.revents) {
                const ssize_t size = ::recv(pipe.client, buffer, sizeof(buffer), 0);
                // Forwarded before the armed text is checked, so the server has the request by the
                // time the client is cut.
                open = size > 0 && writeAll(pipe.server, buffer, size);
                if (open && takesArmed(QByteArray::fromRawData(buffer, int(size)))) {
                    pipe.cut = true;
                    ::shutdown(pipe.client, SHUT_RDWR);
                    closeFd(pipe.client);
                }
            }
            if (open && server.revents) {
                const ssize_t size = ::recv(pipe.server, buffer, sizeof(buffer), 0);
                // Once cut, the answer has come: the server may learn now.
                open = size > 0 && !pipe.cut && writeAll(pipe.client, buffer, size);
            }
            if (!open) {
                closeFd(pipe.client);
                closeFd(pipe.server);
            }
        }
        // Removed only after the loop, since erasing earlier would shift the sessions against
        // their poll entries.
        pipes.erase(std::remove_if(pipes.begin(), pipes.end(), [](const Pipe &pipe) { return pipe.server < 0; }),
                    pipes.end());
    }
    for (Pipe &pipe : pipes) {
        closeFd(pipe.client);
        closeFd(pipe.server);
    }
}
