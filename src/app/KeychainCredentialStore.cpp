/*
 * Runs keychain jobs for a single entry on a thread of its own, so that callers either wait for a
 * bounded time or are called back. The blocking calls get their answer through a promise, the
 * later ones through relay objects destroyed on the keyring thread. Both ways post the job to the
 * object from jobContext(), which starts the thread on first use, and both turn the finished job
 * into an Answer.
 */
#include "KeychainCredentialStore.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <atomic>
#include <future>

namespace {
const char *const ServiceName = "Quirel";
const char *const EntryKey = "database";

QKeychain::Job *configured(QKeychain::Job *job)
{
    // Without the fallback, a missing keyring ends in an error instead of a password kept in plain
    // text.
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

// The outcome of one job, copied out of it because a QKeychain job deletes itself after it has
// finished. A default Answer stands for no answer within the bound.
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
        // A Reading starts out as Failed, which also serves for silence and for the errors below.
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

    WriteStatus writeStatus() const
    {
        // Silence is sorted out first, because written() returns false both for a refusal and for
        // no answer.
        if (!answered)
            return WriteStatus::NotAnswered;
        return written() ? WriteStatus::Written : WriteStatus::Failed;
    }
};

KeychainCredentialStore::KeychainCredentialStore(int answerTimeoutMs) : m_answerTimeoutMs(answerTimeoutMs)
{
    m_thread.setObjectName(QStringLiteral("keyring"));
}

KeychainCredentialStore::~KeychainCredentialStore()
{
    // A running QThread must not be destroyed. Its end also deletes m_jobContext, and with it the
    // answer relays still parented there.
    if (m_thread.isRunning()) {
        m_thread.quit();
        m_thread.wait();
    }
}

QObject *KeychainCredentialStore::jobContext()
{
    std::call_once(m_started, [this] {
        // It has no parent, since Qt does not move a child object to another thread; the finished
        // signal deletes it instead.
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
    // The password is captured by value, because the job may be made after a timed-out caller has
    // returned.
    return answerNow([password] { return writeJob(password); }).written();
}

void KeychainCredentialStore::readPasswordLater(QObject *context, std::function<void(Reading)> done)
{
    // After the bound the caller has been told Failed, so a read that answers later is dropped.
    answerLater(readJob, context, LateAnswer::Dropped,
                [done](const Answer &answer) { done(answer.reading()); });
}

void KeychainCredentialStore::writePasswordLater(const QString &password, QObject *context,
                                                 std::function<void(WriteStatus)> done)
{
    // A slow keyring may still store the password: its late answer is told.
    answerLater([password] { return writeJob(password); }, context, LateAnswer::Delivered,
                [done](const Answer &answer) { done(answer.writeStatus()); });
}

KeychainCredentialStore::Answer KeychainCredentialStore::answerNow(std::function<QKeychain::Job *()> makeJob)
{
    // Waits without running this thread's event loop, so a worker thread
    // is not re-entered.
    auto promise = std::make_shared<std::promise<Answer>>();
    QMetaObject::invokeMethod(jobContext(), [this, promise, makeJob] {
        QKeychain::Job *job = makeJob();
        // Connected before the start, so that a quick finish is not missed. The lambda runs on the
        // emitting thread and needs nothing from the caller, which is blocked; the shared promise
        // stays valid even after the caller timed out.
        QObject::connect(job, &QKeychain::Job::finished, [promise, job] { promise->set_value(Answer::of(job)); });
        startJob(job);
    });
    std::future<Answer> future = promise->get_future();
    if (future.wait_for(std::chrono::milliseconds(m_answerTimeoutMs)) != std::future_status::ready) {
        warnTimedOut();
        // This reads as Failed for a read and as not written for a write.
        return Answer();
    }
    return future.get();
}

// Calls done once or twice. With a bound of 1000 ms, an answer at 300 ms gives one call with that
// answer. An answer at 1500 ms gives a read only the empty Answer at the bound, and a write the
// empty Answer first and the real one after it.
void KeychainCredentialStore::answerLater(std::function<QKeychain::Job *()> makeJob, QObject *context,
                                          LateAnswer late, std::function<void(const Answer &)> done)
{
    // Each delivery crosses back as a relay's destroyed signal: a queued call
    // on context's thread, which Qt drops when context is gone first. The
    // bound's relay goes at the bound, or silently at an answer in time; the
    // answer's relay goes at the answer, at the bound when a late answer is
    // dropped, or with the keyring thread.
    struct Deliveries
    {
        Answer answer;
        std::atomic<bool> boundPassed{false};
    };
    QObject *jobs = jobContext();
    auto state = std::make_shared<Deliveries>();
    auto *boundRelay = new QObject;
    auto *answerRelay = new QObject;
    // A relay's end only triggers the call; the state decides whether there is something to tell.
    // A bound relay deleted by an answer in time finds boundPassed false and stays silent.
    QObject::connect(boundRelay, &QObject::destroyed, context, [done, state] {
        if (state->boundPassed)
            done(Answer());
    }, Qt::QueuedConnection);
    QObject::connect(answerRelay, &QObject::destroyed, context, [done, state] {
        if (state->answer.answered)
            done(state->answer);
    }, Qt::QueuedConnection);
    // Both relays are deleted by code on the keyring thread, so they have to live there.
    boundRelay->moveToThread(&m_thread);
    answerRelay->moveToThread(&m_thread);
    const int timeoutMs = m_answerTimeoutMs;
    QMetaObject::invokeMethod(jobs, [this, jobs, boundRelay, answerRelay, state, makeJob, late, timeoutMs] {
        answerRelay->setParent(jobs); // gone with the keyring thread, if no answer ever comes
        QPointer<QObject> bound(boundRelay);
        QKeychain::Job *job = makeJob();
        // With answerRelay as context, a finish after a dropped late answer reaches nobody.
        QObject::connect(job, &QKeychain::Job::finished, answerRelay, [answerRelay, bound, state, job] {
            // Set before the relay is deleted, because that deletion posts the call that reads it.
            state->answer = Answer::of(job);
            delete answerRelay;
            delete bound.data(); // in time: nothing to tell for the bound
        });
        // The timer is tied to boundRelay, so an answer in time, which deletes that relay, also
        // cancels the timeout.
        QTimer::singleShot(timeoutMs, boundRelay, [boundRelay, answerRelay, state, late] {
            warnTimedOut();
            state->boundPassed = true;
            delete boundRelay;
            if (late == LateAnswer::Dropped)
                delete answerRelay;
        });
        // Started last, once the answer's connection and the timer are in place.
        startJob(job);
    });
}
