#pragma once

#include <QString>

class QSqlDatabase;

// Which run of which server a session is on. A transaction id names one
// transaction only within one run: a server that came back from a crash
// hands out again the ids whose record never reached its disk, and a copy
// promoted in a fail-over hands out the ids its origin used after the
// copy left it. So the outcome of a transaction is asked by its id only of
// the run that ran it.
class ServerRun
{
public:
    // Read on its own, outside any transaction: a login that may not read
    // the server's control data gets a run that is not known, and no
    // transaction is aborted by the refusal.
    static ServerRun read(QSqlDatabase &db);

    // False when any part could not be read.
    bool isKnown() const { return !m_system.isEmpty() && !m_timeline.isEmpty() && !m_started.isEmpty(); }
    // Both known and the same run; never true by guess.
    bool isSameRunAs(const ServerRun &other) const;
    QString text() const;

private:
    QString m_system;   // the cluster's system identifier
    QString m_timeline; // a promoted copy goes on on a timeline of its own
    QString m_started;  // the server process's start
    // pg_postmaster_start_time() stays the same across a restart after a
    // crash; the shared statistics are discarded by the crash recovery, so
    // the time they were last reset moves with each such restart.
    QString m_recovered;
};
