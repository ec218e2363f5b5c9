/*
 * Plays the unit's side of a serial line on a pseudo-terminal. One thread runs serve(), which in
 * each pass reads what the host wrote, interprets the commands, sends the scan lines that are due
 * and retries unsent bytes. The public functions change or read the same state under m_mutex, and
 * the private helpers expect the caller to hold it. Every pass notifies m_changed, which is what
 * wakes the waitFor functions. Sessions and the scan count survive an unplugging, while the
 * terminal, the scanning state and the pending bytes do not.
 */
#include "Di145Simulator.h"

#include <QDir>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

qint64 nowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// Longest the serving thread sleeps, so opens and closes of the host are seen
// promptly.
constexpr std::chrono::microseconds PollInterval(500);
// Scans sent in one go when the thread fell behind a high rate.
constexpr int MaxCatchUpScans = 256;

} // namespace

Di145Simulator::Di145Simulator()
{
    // mkdtemp() replaces the X characters in place. If it fails, m_folder stays empty and start()
    // returns false.
    QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/di145sim-XXXXXX";
    if (mkdtemp(pattern.data()))
        m_folder = QString::fromLocal8Bit(pattern);
    m_linkPath = m_folder + QStringLiteral("/ttyDI145");
}

Di145Simulator::~Di145Simulator()
{
    // The thread must have ended before the terminal is closed, since closeTerminal() runs here
    // without the lock. A notification that misses the thread costs at most one PollInterval.
    m_running = false;
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    closeTerminal();
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
}

bool Di145Simulator::start()
{
    if (m_folder.isEmpty())
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!openTerminal())
            return false;
    }
    // Set before the thread exists, or serve() could find it false and return at once.
    m_running = true;
    m_thread = std::thread([this] { serve(); });
    return true;
}

bool Di145Simulator::openTerminal()
{
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return false;
    // Raw from the start: no echo, no carriage-return translation, whatever
    // the host sets.
    termios settings{};
    tcgetattr(slave, &settings);
    cfmakeraw(&settings);
    tcsetattr(slave, TCSANOW, &settings);
    // Copied while the slave is still open: ttyname() needs an open descriptor and returns a
    // buffer that later calls reuse.
    const QByteArray slavePath = ttyname(slave);
    // The simulator keeps no slave open, so the master sees the host's opens
    // and closes as the hang-up state going away and coming back.
    ::close(slave);
    // Without O_NONBLOCK the read loop and a write to a full terminal would block the thread while
    // it holds the mutex.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    // The path stays the same while the terminal behind it changes; an old link has to go first,
    // because symlink() fails on an existing name.
    const QByteArray link = m_linkPath.toLocal8Bit();
    ::unlink(link.constData());
    if (::symlink(slavePath.constData(), link.constData()) != 0) {
        ::close(master);
        return false;
    }
    m_master = master;
    m_hostPresent = false;
    m_scanning = false;
    m_pending.clear();
    return true;
}

void Di145Simulator::closeTerminal()
{
    if (m_master < 0)
        return;
    ::unlink(m_linkPath.toLocal8Bit().constData());
    ::close(m_master);
    // A negative descriptor makes serve() skip its work and lets comeBack() open a new terminal.
    m_master = -1;
    m_hostPresent = false;
    m_scanning = false;
    m_pending.clear();
}

void Di145Simulator::vanish()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    closeTerminal();
    m_changed.notify_all();
}

bool Di145Simulator::comeBack()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_master >= 0)
        return true;
    const bool opened = openTerminal();
    m_changed.notify_all();
    return opened;
}

void Di145Simulator::setRate(double linesPerSecond)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rate = linesPerSecond;
    // Makes the next scan due now instead of at a time computed from the old rate.
    m_nextScanNs = nowNs();
}

void Di145Simulator::setInputTokens(const QList<QByteArray> &tokens)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tokens = tokens;
    // nextScanLine() indexes up to input 3 whatever the mask, so a shorter list is filled up:
    // 350,300 becomes 350,300,0,0.
    while (m_tokens.size() < 4)
        m_tokens.append("0");
}

void Di145Simulator::setInputValues(const QList<double> &values)
{
    QList<QByteArray> tokens;
    for (double value : values)
        tokens.append(QByteArray::number(value, 'f', 2));
    setInputTokens(tokens);
}

void Di145Simulator::sendRaw(const QByteArray &bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    writeToHost(bytes);
    m_changed.notify_all();
}

QList<QByteArray> Di145Simulator::sessions() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sessions;
}

int Di145Simulator::openCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sessions.size();
}

qint64 Di145Simulator::scanCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_scans;
}

bool Di145Simulator::isScanning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_scanning;
}

bool Di145Simulator::waitForOpenCount(int count, int timeoutMs) const
{
    // wait_for() releases the mutex while it sleeps, so the serving thread can go on and make the
    // condition true.
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_sessions.size() >= count; });
}

bool Di145Simulator::waitForScanCount(qint64 count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_scans >= count; });
}

bool Di145Simulator::waitForSessionBytes(const QByteArray &bytes, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return !m_sessions.isEmpty() && m_sessions.last().contains(bytes);
    });
}

void Di145Simulator::serve()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_running) {
        if (m_master >= 0) {
            // Reading comes first, so an S1 is answered in the same pass and an S0 stops the scans
            // that would have been due.
            readHostBytes();
            sendDueScans();
            // An empty write adds nothing and only retries what the terminal did not take before.
            if (!m_pending.isEmpty())
                writeToHost(QByteArray());
        }
        m_changed.notify_all();
        m_changed.wait_for(lock, PollInterval);
    }
}

void Di145Simulator::readHostBytes()
{
    pollfd descriptor{m_master, POLLIN, 0};
    ::poll(&descriptor, 1, 0);
    const bool hungUp = descriptor.revents & POLLHUP;
    // Input together with a hang-up means that the host opened, wrote and closed between two
    // polls. That still counts as a session, which the end of this method closes again.
    if (!m_hostPresent && (!hungUp || (descriptor.revents & POLLIN))) {
        // The host opened the port: a new session.
        m_hostPresent = true;
        m_sessions.append(QByteArray());
        m_parsed = 0;
        m_scanning = false;
    }
    if (descriptor.revents & POLLIN) {
        char chunk[4096];
        for (;;) {
            const ssize_t count = ::read(m_master, chunk, sizeof chunk);
            // Ends the loop both when nothing is left to read and when the host has closed.
            if (count <= 0)
                break;
            m_sessions.last().append(chunk, int(count));
        }
        interpretCommands();
    }
    if (hungUp && m_hostPresent) {
        m_hostPresent = false;
        m_scanning = false;
        m_pending.clear();
    }
}

// m_parsed moves only past complete commands or unknown bytes. If "H0" arrives alone it stays in
// place, and a following "C5S1" completes both commands.
void Di145Simulator::interpretCommands()
{
    const QByteArray &received = m_sessions.last();
    while (m_parsed < received.size()) {
        const QByteArray rest = received.mid(m_parsed);
        if (rest.startsWith("H0C")) {
            if (rest.size() < 4)
                return;
            // The low four bits select the inputs: '5' gives binary 0101, the first and third.
            m_mask = (rest.at(3) - '0') & 0x0f;
            m_parsed += 4;
        } else if (rest.startsWith("S1")) {
            m_scanning = true;
            m_nextScanNs = nowNs();
            m_parsed += 2;
        } else if (rest.startsWith("S0")) {
            m_scanning = false;
            m_parsed += 2;
        } else if (QByteArray("H0C").startsWith(rest) || rest == "S") {
            return;  // a command still arriving
        } else {
            ++m_parsed;  // a byte this unit does not understand
        }
    }
}

void Di145Simulator::sendDueScans()
{
    if (!m_scanning || !m_hostPresent || m_rate <= 0)
        return;
    // In nanoseconds: 50 lines per second give 20,000,000.
    const qint64 period = qint64(1e9 / m_rate);
    const qint64 now = nowNs();
    QByteArray lines;
    int count = 0;
    while (m_nextScanNs <= now && count < MaxCatchUpScans) {
        lines.append(nextScanLine());
        // Counted from the due time, not from now, so late passes do not slow the average rate.
        m_nextScanNs += period;
        ++count;
    }
    if (m_nextScanNs <= now)
        m_nextScanNs = now + period;  // too far behind: skip, as a real unit would drop
    if (!lines.isEmpty())
        writeToHost(lines);
}

QByteArray Di145Simulator::nextScanLine()
{
    QByteArray line("s");
    for (int input = 0; input < 4; ++input) {
        if (m_mask & (1 << input))
            line.append(' ').append(m_tokens.at(input));
    }
    // With mask 5 and readings 350,300,1.5,0 the first line is "s 350 1.5 0" and a carriage
    // return. The number sent wraps to 0 after 65535, while m_scans counts on.
    line.append(' ').append(QByteArray::number(m_scans & 0xffff)).append('\r');
    ++m_scans;
    return line;
}

void Di145Simulator::writeToHost(const QByteArray &bytes)
{
    if (m_master < 0 || !m_hostPresent)
        return;  // nobody listens: the bytes are lost, as on a real line
    m_pending.append(bytes);
    while (!m_pending.isEmpty()) {
        const ssize_t written = ::write(m_master, m_pending.constData(), size_t(m_pending.size()));
        if (written <= 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                m_pending.clear();  // nobody is listening
            return;
        }
        // After a partial write, say 30 of 50 bytes, the other 20 stay at the front, so the order
        // is kept.
        m_pending.remove(0, int(written));
    }
}
