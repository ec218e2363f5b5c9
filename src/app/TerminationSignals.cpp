/*
 * Turns a termination signal into an ordinary quit of the event loop. Handler and event loop share
 * s_pair: the handler writes to one end, and a QSocketNotifier on the other calls readSignal,
 * where work that is not async-signal-safe can run. The constructor makes the pair before it
 * installs the handlers, and the destructor removes the handlers before it closes the pair, so the
 * descriptors outlast the handlers' installation.
 */
#include "TerminationSignals.h"

#include "DeferredStoreWrite.h"
#include "UnkeptBatchQuestion.h"
#include "UnkeptBatchRescue.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int Handled[] = {SIGTERM, SIGINT, SIGHUP};

// [0] is written by the handler, [1] read by the event loop.
int s_pair[2] = {-1, -1};

extern "C" void onTerminationSignal(int signalNumber)
{
    // The signal can land between a failed call and the code that reads its errno, and write may
    // change it.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    // Nothing but an async-signal-safe write; a full socket drops the byte,
    // and one byte already waiting quits all the same.
    [[maybe_unused]] const ssize_t written = ::write(s_pair[0], &number, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    // Another instance holds the pair. This one keeps a null m_notifier, so its destructor leaves
    // that instance's handlers and sockets alone.
    if (s_pair[0] >= 0) {
        qWarning() << "TerminationSignals: already installed";
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, s_pair) != 0) {
        qWarning() << "TerminationSignals: no socket pair:" << qt_error_string(errno)
                   << "; a termination signal ends the program without writing held settings";
        s_pair[0] = s_pair[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(s_pair[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signalNumber : Handled)
        ::sigaction(signalNumber, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    for (int signalNumber : Handled)
        ::signal(signalNumber, SIG_DFL);
    delete m_notifier;
    ::close(s_pair[0]);
    ::close(s_pair[1]);
    s_pair[0] = s_pair[1] = -1;
}

void TerminationSignals::readSignal()
{
    unsigned char number = 0;
    if (::read(s_pair[1], &number, 1) != 1)
        return;
    qInfo().noquote() << "Signal" << int(number) << "received; quitting.";
    Q_EMIT received(int(number));
    UnkeptBatchRescue::writeAll();
    // Written first: a window may still refuse to close, and the quit with it.
    DeferredStoreWrite::flushPending();
    // Needs a name: a temporary would be destroyed before quit() is called.
    const UnkeptBatchQuestion::EndAgreed agreed;
    QCoreApplication::quit();
}
