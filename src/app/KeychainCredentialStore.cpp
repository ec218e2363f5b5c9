#include "KeychainCredentialStore.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QSemaphore>

#include <qt6keychain/keychain.h>

namespace {
const char *const ServiceName = "Quirel";
const char *const EntryKey = "database";
// Longer than a healthy keyring ever needs, short enough not to stall a quit.
const int AnswerTimeoutMs = 10000;

void configure(QKeychain::Job *job)
{
    job->setInsecureFallback(false);
    job->setKey(QString::fromLatin1(EntryKey));
}

struct Answer
{
    QSemaphore done;
    QKeychain::Error error = QKeychain::OtherError;
    QString password;
};
}

KeychainCredentialStore::KeychainCredentialStore()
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

CredentialStore::Reading KeychainCredentialStore::readPassword()
{
    auto answer = std::make_shared<Answer>();
    QMetaObject::invokeMethod(jobContext(), [answer] {
        auto *job = new QKeychain::ReadPasswordJob(QString::fromLatin1(ServiceName));
        configure(job);
        QObject::connect(job, &QKeychain::Job::finished, [answer, job] {
            answer->error = job->error();
            answer->password = job->textData();
            answer->done.release();
        });
        job->start();
    });
    Reading reading;
    if (!answer->done.tryAcquire(1, AnswerTimeoutMs)) {
        qWarning() << "The keyring did not answer in time.";
        return reading;
    }
    switch (answer->error) {
    case QKeychain::NoError:
        reading.status = ReadStatus::Found;
        reading.password = answer->password;
        break;
    case QKeychain::EntryNotFound:
        reading.status = ReadStatus::Missing;
        break;
    default:
        qWarning() << "The keyring could not be read, error" << int(answer->error);
        break;
    }
    return reading;
}

bool KeychainCredentialStore::writePassword(const QString &password)
{
    auto answer = std::make_shared<Answer>();
    QMetaObject::invokeMethod(jobContext(), [answer, password] {
        auto *job = new QKeychain::WritePasswordJob(QString::fromLatin1(ServiceName));
        configure(job);
        job->setTextData(password);
        QObject::connect(job, &QKeychain::Job::finished, [answer, job] {
            answer->error = job->error();
            answer->done.release();
        });
        job->start();
    });
    if (!answer->done.tryAcquire(1, AnswerTimeoutMs)) {
        qWarning() << "The keyring did not answer in time.";
        return false;
    }
    if (answer->error != QKeychain::NoError)
        qWarning() << "The keyring could not store the password, error" << int(answer->error);
    return answer->error == QKeychain::NoError;
}

void KeychainCredentialStore::writePasswordLater(const QString &password, QObject *context,
                                                 std::function<void(bool)> done)
{
    // The answer crosses back as the relay's destroyed signal: a queued call
    // on context's thread, which Qt drops when context is gone first.
    QObject *jobs = jobContext();
    auto written = std::make_shared<bool>(false);
    auto *relay = new QObject;
    QObject::connect(relay, &QObject::destroyed, context, [done, written] { done(*written); },
                     Qt::QueuedConnection);
    relay->moveToThread(&m_thread);
    QMetaObject::invokeMethod(jobs, [relay, written, password] {
        auto *job = new QKeychain::WritePasswordJob(QString::fromLatin1(ServiceName));
        configure(job);
        job->setTextData(password);
        QObject::connect(job, &QKeychain::Job::finished, relay, [relay, written, job] {
            *written = job->error() == QKeychain::NoError;
            if (!*written)
                qWarning() << "The keyring could not store the password, error" << int(job->error());
            delete relay;
        });
        job->start();
    });
}
