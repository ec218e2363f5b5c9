/*
 * Keeps one password in memory and guards it with a mutex, both for direct calls and for the later
 * variants. A later call wraps the direct read or write in a closure, which either runs at once or
 * waits in a held list until release runs it. The store is touched only when the closure runs, so
 * a held read sees the password as it is at release. Results reach the caller through a queued
 * call on the context object.
 */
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
    // Counted before the failure check, so refused writes count too.
    ++m_writes;
    if (m_failing)
        return false;
    m_password = password;
    return true;
}

void InMemoryCredentialStore::readPasswordLater(QObject *context, std::function<void(Reading)> done)
{
    // Becomes null when the context is destroyed: done is then dropped, but the read itself still
    // runs.
    QPointer<QObject> target(context);
    auto answer = [this, target, done] {
        const Reading reading = readPassword();
        if (target)
            QMetaObject::invokeMethod(target, [done, reading] { done(reading); }, Qt::QueuedConnection);
    };
    if (!keep(m_heldReads, answer))
        answer();
}

void InMemoryCredentialStore::holdLaterReads(bool hold)
{
    setHolding(m_heldReads, hold);
}

void InMemoryCredentialStore::releaseLaterReads()
{
    release(m_heldReads);
}

bool InMemoryCredentialStore::keep(Held &held, const std::function<void()> &answer)
{
    QMutexLocker locker(&m_mutex);
    if (held.hold)
        held.answers.append(answer);
    return held.hold;
}

void InMemoryCredentialStore::setHolding(Held &held, bool hold)
{
    QMutexLocker locker(&m_mutex);
    // Turning hold off does not run answers already kept; they wait for release, which in turn
    // leaves hold as it is.
    held.hold = hold;
}

void InMemoryCredentialStore::release(Held &held)
{
    QList<std::function<void()>> answers;
    {
        QMutexLocker locker(&m_mutex);
        // Taken out under the lock but run after it, since each answer locks the same
        // non-recursive mutex again.
        answers.swap(held.answers);
    }
    for (const auto &answer : answers)
        answer();
}

void InMemoryCredentialStore::writePasswordLater(const QString &password, QObject *context,
                                                 std::function<void(WriteStatus)> done)
{
    QPointer<QObject> target(context);
    auto answer = [this, target, done, password] {
        const WriteStatus status = writePassword(password) ? WriteStatus::Written : WriteStatus::Failed;
        // Answers later, as a real keyring does.
        if (target)
            QMetaObject::invokeMethod(target, [done, status] { done(status); }, Qt::QueuedConnection);
    };
    // When held, done can run twice for one call: NotAnswered now, then Written or Failed after
    // the release.
    if (!keep(m_heldWrites, answer))
        answer();
    else if (target) // as at the wait bound
        QMetaObject::invokeMethod(target, [done] { done(WriteStatus::NotAnswered); }, Qt::QueuedConnection);
}

void InMemoryCredentialStore::holdLaterWrites(bool hold)
{
    setHolding(m_heldWrites, hold);
}

void InMemoryCredentialStore::releaseLaterWrites()
{
    release(m_heldWrites);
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
