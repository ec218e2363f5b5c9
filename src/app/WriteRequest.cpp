/*
 * Runs a subclass's checks and statements inside one transaction and turns the result into an
 * outcome and a message. The outcome starts as not stored and changes only after the commit has
 * answered.
 */
#include "WriteRequest.h"

#include "WriteTransaction.h"

#include <QDebug>

WriteRequest::WriteRequest() : RequestInfo(Request_Run)
{
}

void WriteRequest::fail(const QString &message)
{
    m_errorMessage = message;
}

void WriteRequest::run(QSqlDatabase &db)
{
    m_outcome = Outcome::NotStored;
    m_errorMessage.clear();
    if (!isWritable()) {
        if (!m_errorMessage.isEmpty())
            qDebug().noquote() << m_errorMessage;
        return;
    }
    WriteTransaction transaction(db);
    bool written = transaction.begin();
    if (written)
        written = write(transaction);
    if (!written) {
        // Harmless when a failed exec() has already rolled back, and it leaves lastError() intact.
        // A message set through fail() takes precedence over the database error.
        transaction.rollback();
        if (m_errorMessage.isEmpty())
            m_errorMessage = transaction.lastError().text();
        qDebug().noquote() << m_errorMessage;
        return;
    }
    switch (transaction.commit()) {
    case WriteTransaction::Outcome::Committed:
        m_outcome = Outcome::Stored;
        return;
    case WriteTransaction::Outcome::NotCommitted:
        // The outcome is still NotStored from the start of the run.
        m_errorMessage = transaction.lastError().text();
        break;
    case WriteTransaction::Outcome::Unknown:
        m_outcome = Outcome::Unknown;
        m_errorMessage = transaction.lastError().text();
        break;
    }
    qDebug().noquote() << m_errorMessage;
}
