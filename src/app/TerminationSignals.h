#pragma once

#include <QObject>

class QSocketNotifier;

// Makes SIGTERM, SIGINT and SIGHUP (a kill, Ctrl+C, a logout) end the program
// the way "Quit" does, so held settings edits are written and storage stops
// in order. Nobody can be asked then: a batch kept nowhere is written as a
// roast log into the data folder first. The handler only writes the signal's
// number into a socket pair; the event loop reads it and quits. Each handler
// acts once: a second signal of the same kind ends the process at once,
// should the event loop be stuck.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    // One per process; it restores the default handlers when it goes.
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    bool isInstalled() const { return m_notifier != nullptr; }

Q_SIGNALS:
    // Before the application is asked to quit.
    void received(int signalNumber);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};
