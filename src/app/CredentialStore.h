#pragma once

#include <QString>

#include <functional>
#include <memory>

class QObject;

// The platform's protected store for the database password. Every call is
// safe from any thread; the blocking calls wait a bounded time and never run
// the calling thread's event loop, so a worker thread is not re-entered.
class CredentialStore
{
public:
    enum class ReadStatus {
        Found,
        Missing, // the store answered: no password is kept
        Failed,  // the store could not be asked (locked, absent, timed out)
    };
    struct Reading
    {
        ReadStatus status = ReadStatus::Failed;
        QString password;
    };
    enum class WriteStatus {
        Written,
        Failed,      // the store answered that it did not keep the password
        NotAnswered, // no answer within the wait bound; one may still come
    };

    virtual ~CredentialStore();

    virtual Reading readPassword() = 0;
    virtual bool writePassword(const QString &password) = 0;
    // The later calls never block: they call done on context's thread once
    // the store answered or the wait bound passed; done is dropped when
    // context is gone by then. A read not answered in time is a failure. A
    // write not answered in time gets NotAnswered, and then its answer,
    // Written or Failed, if the store gives one later.
    virtual void readPasswordLater(QObject *context, std::function<void(Reading)> done) = 0;
    virtual void writePasswordLater(const QString &password, QObject *context,
                                    std::function<void(WriteStatus)> done) = 0;

    // The process-wide store: the platform keyring unless another one was
    // installed (tests install an in-memory one before storage starts).
    static CredentialStore &instance();
    static void install(std::shared_ptr<CredentialStore> store);
};
