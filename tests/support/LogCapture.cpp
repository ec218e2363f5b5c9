/*
 * Records Qt log messages while a capture object lives, by installing a static handler that finds
 * the object through a shared pointer variable and then passes the message on.
 */
#include "LogCapture.h"

#include <QMutexLocker>

namespace {
// Guards current, so a message logged on another thread never meets a
// capture that is going away.
QBasicMutex currentMutex;
LogCapture *current = nullptr;
} // namespace

LogCapture::LogCapture()
{
    QMutexLocker locker(&currentMutex);
    current = this;
    m_previous = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture()
{
    QMutexLocker locker(&currentMutex);
    qInstallMessageHandler(m_previous);
    current = nullptr;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QtMessageHandler previous = nullptr;
    {
        QMutexLocker locker(&currentMutex);
        if (!current)
            return;
        QMutexLocker capture(&current->m_mutex);
        current->m_messages.append(message);
        previous = current->m_previous;
    }
    // Called with both locks released, so slow output there does not block other threads that log
    // or read the messages.
    if (previous)
        previous(type, context, message);
}

QStringList LogCapture::messages() const
{
    QMutexLocker locker(&m_mutex);
    return m_messages;
}

int LogCapture::count(const QString &text) const
{
    QMutexLocker locker(&m_mutex);
    // Counts messages equal to the whole text, not those that merely contain it.
    return int(m_messages.count(text));
}

void LogCapture::clear()
{
    QMutexLocker locker(&m_mutex);
    m_messages.clear();
}
