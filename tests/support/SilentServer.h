#pragma once

// A TCP listener on the loopback address that accepts connections and never
// answers: a database server that hangs. Clients must give up on their own.
class SilentServer
{
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;

    bool isValid() const { return m_port > 0; }
    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};
