#pragma once

#include "CredentialStore.h"

#include <QThread>

#include <mutex>

namespace QKeychain {
class Job;
}

// The password in the desktop keyring through QtKeychain, never with its
// plain-text fallback. QtKeychain answers asynchronously and keeps its job
// queue on one thread, so every job runs on a private thread; blocking calls
// wait for it there.
class KeychainCredentialStore : public CredentialStore
{
public:
    // Longer than a healthy keyring ever needs, short enough not to stall a quit.
    static constexpr int DefaultAnswerTimeoutMs = 10000;

    explicit KeychainCredentialStore(int answerTimeoutMs = DefaultAnswerTimeoutMs);
    ~KeychainCredentialStore() override;

    Reading readPassword() override;
    bool writePassword(const QString &password) override;
    void readPasswordLater(QObject *context, std::function<void(Reading)> done) override;
    void writePasswordLater(const QString &password, QObject *context,
                            std::function<void(WriteStatus)> done) override;

protected:
    // Runs on the keyring thread.
    virtual void startJob(QKeychain::Job *job);

private:
    struct Answer;
    QObject *jobContext();
    Answer answerNow(std::function<QKeychain::Job *()> makeJob);
    enum class LateAnswer { Dropped, Delivered };
    // Runs the job made by makeJob on the keyring thread; done gets its
    // answer on context's thread, or an unanswered one once the bound passed,
    // and then, when late answers are delivered, the answer if it comes.
    void answerLater(std::function<QKeychain::Job *()> makeJob, QObject *context, LateAnswer late,
                     std::function<void(const Answer &)> done);

    const int m_answerTimeoutMs;

    std::once_flag m_started;
    QThread m_thread;
    QObject *m_jobContext = nullptr; // lives on m_thread
};
