#pragma once

#include "CredentialStore.h"

#include <QList>
#include <QMutex>

#include <optional>

// A credential store for tests: keeps the password in memory and answers at
// once; it can be made to fail, and its later reads and writes can be held
// back (a slow or locked keyring) until released. A held write is answered
// NotAnswered at once, as at the wait bound, and its answer comes on release.
class InMemoryCredentialStore : public CredentialStore
{
public:
    Reading readPassword() override;
    bool writePassword(const QString &password) override;
    void readPasswordLater(QObject *context, std::function<void(Reading)> done) override;
    void writePasswordLater(const QString &password, QObject *context,
                            std::function<void(WriteStatus)> done) override;

    void setStoredPassword(const std::optional<QString> &password);
    std::optional<QString> storedPassword() const;
    void setFailing(bool failing);
    int writeCount() const;
    void holdLaterReads(bool hold);
    // Answers the held reads with the store as it is now.
    void releaseLaterReads();
    void holdLaterWrites(bool hold);
    // Writes the held passwords now and answers.
    void releaseLaterWrites();

private:
    // Later answers held back while hold is on, answered on release.
    struct Held
    {
        bool hold = false;
        QList<std::function<void()>> answers;
    };
    // Keeps answer while held; false when it is to run now.
    bool keep(Held &held, const std::function<void()> &answer);
    void setHolding(Held &held, bool hold);
    void release(Held &held);

    mutable QMutex m_mutex;
    std::optional<QString> m_password;
    bool m_failing = false;
    int m_writes = 0;
    Held m_heldReads;
    Held m_heldWrites;
};
