#pragma once

#include "CredentialStore.h"

#include <QThread>

#include <mutex>

// The password in the desktop keyring through QtKeychain, never with its
// plain-text fallback. QtKeychain answers asynchronously and keeps its job
// queue on one thread, so every job runs on a private thread; blocking calls
// wait for it there.
class KeychainCredentialStore : public CredentialStore
{
public:
    KeychainCredentialStore();
    ~KeychainCredentialStore() override;

    Reading readPassword() override;
    bool writePassword(const QString &password) override;
    void writePasswordLater(const QString &password, QObject *context,
                            std::function<void(bool)> done) override;

private:
    QObject *jobContext();

    std::once_flag m_started;
    QThread m_thread;
    QObject *m_jobContext = nullptr; // lives on m_thread
};
