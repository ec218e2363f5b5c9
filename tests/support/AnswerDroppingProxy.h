#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

// A TCP listener on the loopback address in front of the test server's Unix
// socket, forwarding bytes both ways on a thread of its own. Armed with a
// text, it forwards the next client message (a simple-query 'Q' message)
// whose statement starts with the text to the server and then cuts the
// client off without the server's answer; the server end is closed only
// once the server has answered. What the message asked for is done, and the
// client never learns it.
//
// Told to hold such a message instead, it keeps the message from the
// server and the client waiting, until release() cuts the client off: the
// server never learns of it, whatever happens to it meanwhile.
class AnswerDroppingProxy
{
public:
    // The server's socket folder and port, as libpq names them.
    AnswerDroppingProxy(const QString &socketFolder, int port);
    ~AnswerDroppingProxy();
    AnswerDroppingProxy(const AnswerDroppingProxy &) = delete;
    AnswerDroppingProxy &operator=(const AnswerDroppingProxy &) = delete;

    bool isListening() const { return m_port > 0; }
    int port() const { return m_port; }

    void dropAnswerTo(const QByteArray &text);
    // After the drop, new sessions are refused too: nobody can be asked.
    void refuseSessionsAfterDrop(bool refuse) { m_refuseAfterDrop = refuse; }
    // After the drop, new sessions go to this other server.
    void redirectSessionsAfterDrop(const QString &socketFolder, int port);
    int drops() const { return m_drops; }

    void holdMessage(const QByteArray &text);
    int holds() const { return m_holds; }
    // Cuts off the clients whose messages are held.
    void release();

    // Points the "database" settings and the driver's default port at the
    // proxy, for the given database.
    void writeSettings(const QString &databaseName) const;

private:
    void serve();
    enum class Armed { No, Drop, Hold };
    // Whether the client's message is the armed one; disarms then.
    Armed takesArmed(const QByteArray &message);
    QByteArray serverPathForNewSession();

    QByteArray m_serverPath;
    QByteArray m_redirectPath;
    int m_listener = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::mutex m_mutex;
    QByteArray m_armedWith;
    Armed m_armedFor = Armed::No;
    std::atomic_bool m_refuseAfterDrop{false};
    std::atomic_int m_drops{0};
    std::atomic_int m_holds{0};
    std::thread m_thread;
};
