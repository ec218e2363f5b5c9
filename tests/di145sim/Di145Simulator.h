#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// A DI-145 unit on a pseudo-terminal, for tests and for trying the program
// without hardware. The host opens portName() (a stable link to the current
// pseudo-terminal), writes "H0C", a channel-mask character and "S1", and then
// receives scan lines "s <value of each enabled input> <sequence>\r" at the
// chosen rate until it writes "S0" or closes the port.
//
// Every open of the port by the host is one session; the bytes the host wrote
// during it are kept, so a test can check that each open carried exactly one
// start-up command and that "S0" came at the end.
//
// All public functions may be called from any thread; the pseudo-terminal is
// served by a thread of the simulator's own.
class Di145Simulator
{
public:
    Di145Simulator();
    ~Di145Simulator();

    Di145Simulator(const Di145Simulator &) = delete;
    Di145Simulator &operator=(const Di145Simulator &) = delete;

    // Creates the pseudo-terminal and starts serving it; false when the
    // system gives none.
    bool start();
    QString portName() const { return m_linkPath; }

    // Scan lines per second while the host has started scanning.
    void setRate(double linesPerSecond);
    // The reading of each of the four inputs; a scan carries those of the
    // inputs enabled by the host's channel mask. Texts, so a test can also
    // send tokens that are no numbers.
    void setInputTokens(const QList<QByteArray> &tokens);
    void setInputValues(const QList<double> &values);

    // Bytes sent as they are, whether or not the host has started scanning
    // (garbage, half a line, a line without its carriage return).
    void sendRaw(const QByteArray &bytes);

    // The unit is unplugged: the pseudo-terminal and the link go away, and the
    // host's open port breaks.
    void vanish();
    // The unit is plugged in again, under the same port name.
    bool comeBack();

    // Bytes the host wrote during each of its opens, oldest first.
    QList<QByteArray> sessions() const;
    int openCount() const;
    // Scan lines sent so far.
    qint64 scanCount() const;
    bool isScanning() const;

    // Waits until the condition holds or the time is up; returns the condition.
    bool waitForOpenCount(int count, int timeoutMs = 10000) const;
    bool waitForScanCount(qint64 count, int timeoutMs = 10000) const;
    bool waitForSessionBytes(const QByteArray &bytes, int timeoutMs = 10000) const;

private:
    bool openTerminal();
    void closeTerminal();
    void serve();
    void readHostBytes();
    void interpretCommands();
    void sendDueScans();
    QByteArray nextScanLine();
    void writeToHost(const QByteArray &bytes);

    QString m_folder;
    QString m_linkPath;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    int m_master = -1;
    bool m_hostPresent = false;
    QList<QByteArray> m_sessions;
    int m_parsed = 0;  // bytes of the current session already interpreted
    int m_mask = 0;
    bool m_scanning = false;
    double m_rate = 10.0;
    QList<QByteArray> m_tokens{"0", "0", "0", "0"};
    qint64 m_scans = 0;
    qint64 m_nextScanNs = 0;
    QByteArray m_pending;  // bytes waiting to go out

    std::atomic<bool> m_running{false};
    std::thread m_thread;
};
