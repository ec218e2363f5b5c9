#pragma once

#include "RequestInfo.h"

#include <QString>

class WriteTransaction;

// A kind 7 request that stores something in one write transaction. run()
// begins it, lets the subclass write, and commits; the outcome is read on
// the sender's thread once requestFinished arrived. A commit whose answer
// was lost is looked up on the server, so "stored" and "not stored" are
// what the database holds, and an outcome it cannot tell is said as such.
class WriteRequest : public RequestInfo
{
    Q_OBJECT

public:
    enum class Outcome { Stored, NotStored, Unknown };

    void run(QSqlDatabase &db) final;

    Outcome outcome() const { return m_outcome; }
    bool succeeded() const { return m_outcome == Outcome::Stored; }
    bool outcomeUnknown() const { return m_outcome == Outcome::Unknown; }
    // Why it was not stored, or what is known of an unknown outcome.
    QString errorMessage() const { return m_errorMessage; }

protected:
    WriteRequest();

    // Checks that need no database, before anything is begun; false after
    // fail().
    virtual bool isWritable() { return true; }
    // Runs the statements through transaction.exec(); false after a
    // failure (fail() for one that is not a statement's).
    virtual bool write(WriteTransaction &transaction) = 0;
    void fail(const QString &message);

private:
    Outcome m_outcome = Outcome::NotStored;
    QString m_errorMessage;
};
