#pragma once

#include "CredentialStore.h"

#include <QMutex>

#include <optional>

// A credential store for tests: keeps the password in memory and answers at
// once; writes can be made to fail.
class InMemoryCredentialStore : public CredentialStore
{
public:
    Reading readPassword() override;
    bool writePassword(const QString &password) override;
    void writePasswordLater(const QString &password, QObject *context,
                            std::function<void(bool)> done) override;

    void setStoredPassword(const std::optional<QString> &password);
    std::optional<QString> storedPassword() const;
    void setFailing(bool failing);
    int writeCount() const;

private:
    mutable QMutex m_mutex;
    std::optional<QString> m_password;
    bool m_failing = false;
    int m_writes = 0;
};
