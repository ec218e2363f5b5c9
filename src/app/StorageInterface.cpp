#include "StorageInterface.h"

#include "RequestInfo.h"
#include "StorageWorker.h"

StorageInterface::StorageInterface() : QObject(nullptr), m_worker(new StorageWorker)
{
    m_thread.setObjectName(QStringLiteral("storage"));
    m_worker->moveToThread(&m_thread);

    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(this, &StorageInterface::start, m_worker, &StorageWorker::init);
    connect(this, &StorageInterface::stop, m_worker, &StorageWorker::aboutToQuit);
    connect(this, &StorageInterface::reset, m_worker, &StorageWorker::receiveReset);
    connect(this, &StorageInterface::newRequest, m_worker, &StorageWorker::receiveRequest);

    m_thread.start(QThread::InheritPriority);
    Q_EMIT start();
}

StorageInterface::~StorageInterface()
{
    m_worker->requestStop();
    Q_EMIT stop();
    m_thread.quit();
    m_thread.wait();
}

void StorageInterface::sendRequest(RequestInfo *request)
{
    if (!request)
        return;
    request->markSent(this);
    Q_EMIT newRequest(request);
}

void StorageInterface::postRequest(RequestInfo *request)
{
    if (!request)
        return;
    // A child of the front: freed with it if no delivery comes any more.
    request->setParent(this);
    // Connected after the sender's handler, and deferred: the handler reads
    // the request before it goes.
    connect(request, &RequestInfo::requestFinished, request, &QObject::deleteLater);
    sendRequest(request);
}

void StorageInterface::sendReset()
{
    Q_EMIT reset();
}
