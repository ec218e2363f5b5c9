#pragma once

#include <QObject>
#include <QThread>

class RequestInfo;
class StorageWorker;

// The one entry to the storage thread. Owns the thread and its worker;
// destroying the front stops the thread in order: the running statement
// finishes, queued requests are dropped, and the thread has ended before
// the destructor returns. Requests the front holds that are still in flight
// then are freed with it.
class StorageInterface : public QObject
{
    Q_OBJECT

public:
    StorageInterface();
    ~StorageInterface() override;

    // The request must stay alive until its requestFinished arrived (see
    // RequestInfo::setOwner for senders that may go away first).
    void sendRequest(RequestInfo *request);
    // Sends a request that its sender lets go of: the front holds it, frees
    // it once its requestFinished has been delivered, and frees it when the
    // front stops before that. Call on the front's thread; the sender
    // connects its handler first.
    void postRequest(RequestInfo *request);

Q_SIGNALS:
    void start();
    void stop();
    void reset();
    void newRequest(RequestInfo *request);

public Q_SLOTS:
    void sendReset();

private:
    QThread m_thread;
    StorageWorker *m_worker = nullptr;
};
