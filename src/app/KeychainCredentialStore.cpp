#include "KeychainCredentialStore.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <future>

namespace {
const char *const ServiceName = "Quirel";
const char *const EntryKey = "database";

QKeychain::Job *configured(QKeychain::Job *job)
{
    job->setInsecureFallback(false);
    job->setKey(QString::fromLatin1(EntryKey));
    return job;
}

QKeychain::Job *readJob()
{
    return configured(new QKeychain::ReadPasswordJob(QString::fromLatin1(ServiceName)));
}

QKeychain::Job *writeJob(const QString &password)
{
    auto *job = new QKeychain::WritePasswordJob(QString::fromLatin1(ServiceName));
    job->setTextData(password);
    return configured(job);
}

void warnTimedOut()
{
    qWarning() << "The keyring did not answer in time.";
}
}

struct KeychainCredentialStore::Answer
{
    bool answered = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString password;

    static Answer of(QKeychain::Job *job)
    {
        Answer answer;
        answer.answered = true;
        answer.error = job->error();
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(job))
            answer.password = read->textData();
        return answer;
    }

    Reading reading() const
    {
        Reading reading;
        if (!answered)
            return reading;
        switch (error) {
        case QKeychain::NoError:
            reading.status = ReadStatus::Found;
            reading.password = password;
            break;
        case QKeychain::EntryNotFound:
            reading.status = ReadStatus::Missing;
            break;
        default:
            qWarning() << "The keyring could not be read, error" << int(error);
            break;
        }
        return reading;
    }

    bool written() const
    {
        if (answered && error != QKeychain::NoError)
            qWarning() << "The keyring could not store the password, error" << int(error);
        return answered && error == QKeychain::NoError;
    }
};

KeychainCredentialStore::KeychainCredentialStore(int answerTimeoutMs) : m_answerTimeoutMs(answerTimeoutMs)
{
    m_thread.setObjectName(QStringLiteral("keyring"));
}

KeychainCredentialStore::~KeychainCredentialStore()
{
    if (m_thread.isRunning()) {
        m_thread.quit();
        m_thread.wait();
    }
}

QObject *KeychainCredentialStore::jobContext()
{
    std::call_once(m_started, [this] {
        m_jobContext = new QObject;
        m_jobContext->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_jobContext, &QObject::deleteLater);
        m_thread.start();
    });
    return m_jobContext;
}

void KeychainCredentialStore::startJob(QKeychain::Job *job)
{
    job->start();
}

CredentialStore::Reading KeychainCredentialStore::readPassword()
{
    return answerNow(readJob).reading();
}

bool KeychainCredentialStore::writePassword(const QString &password)
{
    return answerNow([password] { return writeJob(password); }).written();
}

void KeychainCredentialStore::readPasswordLater(QObject *context, std::function<void(Reading)> done)
{
    answerLater(readJob, context, [done](const Answer &answer) { done(answer.reading()); });
}

void KeychainCredentialStore::writePasswordLater(const QString &password, QObject *context,
                                                 std::function<void(bool)> done)
{
    answerLater([password] { return writeJob(password); }, context,
                [done](const Answer &answer) { done(answer.written()); });
}

KeychainCredentialStore::Answer KeychainCredentialStore::answerNow(std::function<QKeychain::Job *()> makeJob)
{
    // Waits without running this thread's event loop, so a worker thread
    // is not re-entered.
    auto promise = std::make_shared<std::promise<Answer>>();
    QMetaObject::invokeMethod(jobContext(), [this, promise, makeJob] {
        QKeychain::Job *job = makeJob();
        QObject::connect(job, &QKeychain::Job::finished, [promise, job] { promise->set_value(Answer::of(job)); });
        startJob(job);
    });
    std::future<Answer> future = promise->get_future();
    if (future.wait_for(std::chrono::milliseconds(m_answerTimeoutMs)) != std::future_status::ready) {
        warnTimedOut();
        return Answer();
    }
    return future.get();
}

void KeychainCredentialStore::answerLater(std::function<QKeychain::Job *()> makeJob, QObject *context,
                                          std::function<void(const Answer &)> done)
{
    // The answer crosses back as the relay's destroyed signal: a queued call
    // on context's thread, which Qt drops when context is gone first. The
    // relay goes at the job's answer or at the bound, whichever comes first.
    QObject *jobs = jobContext();
    auto answer = std::make_shared<Answer>();
    auto *relay = new QObject;
    QObject::connect(relay, &QObject::destroyed, context, [done, answer] { done(*answer); },
                     Qt::QueuedConnection);
    relay->moveToThread(&m_thread);
    const int timeoutMs = m_answerTimeoutMs;
    QMetaObject::invokeMethod(jobs, [this, relay, answer, makeJob, timeoutMs] {
        QKeychain::Job *job = makeJob();
        QObject::connect(job, &QKeychain::Job::finished, relay, [relay, answer, job] {
            *answer = Answer::of(job);
            delete relay;
        });
        QTimer::singleShot(timeoutMs, relay, [relay] {
            warnTimedOut();
            delete relay;
        });
        startJob(job);
    });
}
