#include "InMemoryCredentialStore.h"

#include <QMetaObject>
#include <QObject>

CredentialStore::Reading InMemoryCredentialStore::readPassword()
{
    QMutexLocker locker(&m_mutex);
    if (m_failing)
        return {ReadStatus::Failed, QString()};
    if (!m_password)
        return {ReadStatus::Missing, QString()};
    return {ReadStatus::Found, *m_password};
}

bool InMemoryCredentialStore::writePassword(const QString &password)
{
    QMutexLocker locker(&m_mutex);
    ++m_writes;
    if (m_failing)
        return false;
    m_password = password;
    return true;
}

void InMemoryCredentialStore::writePasswordLater(const QString &password, QObject *context,
                                                 std::function<void(bool)> done)
{
    const bool written = writePassword(password);
    // Answers later, as a real keyring does.
    QMetaObject::invokeMethod(context, [done, written] { done(written); }, Qt::QueuedConnection);
}

void InMemoryCredentialStore::setStoredPassword(const std::optional<QString> &password)
{
    QMutexLocker locker(&m_mutex);
    m_password = password;
}

std::optional<QString> InMemoryCredentialStore::storedPassword() const
{
    QMutexLocker locker(&m_mutex);
    return m_password;
}

void InMemoryCredentialStore::setFailing(bool failing)
{
    QMutexLocker locker(&m_mutex);
    m_failing = failing;
}

int InMemoryCredentialStore::writeCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_writes;
}
