#pragma once

#include "CredentialStore.h"

#include <QList>
#include <QMutex>

#include <optional>

// A credential store for tests: keeps the password in memory and answers at
// once; it can be made to fail, and its later reads can be held back (a slow
// or locked keyring) until released.
class InMemoryCredentialStore : public CredentialStore
{
public:
    Reading readPassword() override;
    bool writePassword(const QString &password) override;
    void readPasswordLater(QObject *context, std::function<void(Reading)> done) override;
    void writePasswordLater(const QString &password, QObject *context,
                            std::function<void(bool)> done) override;

    void setStoredPassword(const std::optional<QString> &password);
    std::optional<QString> storedPassword() const;
    void setFailing(bool failing);
    int writeCount() const;
    void holdLaterReads(bool hold);
    // Answers the held reads with the store as it is now.
    void releaseLaterReads();

private:
    mutable QMutex m_mutex;
    std::optional<QString> m_password;
    bool m_failing = false;
    int m_writes = 0;
    bool m_holdReads = false;
    QList<std::function<void()>> m_heldReads;
};
