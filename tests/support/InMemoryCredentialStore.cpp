#include "InMemoryCredentialStore.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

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

void InMemoryCredentialStore::readPasswordLater(QObject *context, std::function<void(Reading)> done)
{
    QPointer<QObject> target(context);
    auto answer = [this, target, done] {
        const Reading reading = readPassword();
        if (target)
            QMetaObject::invokeMethod(target, [done, reading] { done(reading); }, Qt::QueuedConnection);
    };
    {
        QMutexLocker locker(&m_mutex);
        if (m_holdReads) {
            m_heldReads.append(answer);
            return;
        }
    }
    answer();
}

void InMemoryCredentialStore::holdLaterReads(bool hold)
{
    QMutexLocker locker(&m_mutex);
    m_holdReads = hold;
}

void InMemoryCredentialStore::releaseLaterReads()
{
    QList<std::function<void()>> held;
    {
        QMutexLocker locker(&m_mutex);
        held.swap(m_heldReads);
    }
    for (const auto &answer : held)
        answer();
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
