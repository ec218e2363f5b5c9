#include "ReportRequest.h"

#include "ReportRun.h"
#include "RequestPoster.h"
#include "StorageInterface.h"

#include <QMutexLocker>
#include <QtDebug>

ReportRequest::ReportRequest() : RequestInfo(Request_Run)
{
    // Delivered on the request's own thread, the GUI thread, where the rows
    // are taken over.
    connect(this, &RequestInfo::requestFinished, this, &ReportRequest::runDelivered);
}

ReportRequest::~ReportRequest() = default;

void ReportRequest::queueRun()
{
    QueuedRun queued{++m_lastSerial, makeRun()};
    QMutexLocker locker(&m_queueLock);
    m_pending.push_back(std::move(queued));
}

void ReportRequest::post()
{
    StorageInterface *storage = RequestPoster::storage();
    if (!storage) {
        qWarning() << "Report request not sent: no storage front";
        return;
    }
    queueRun();
    storage->sendRequest(this);
}

void ReportRequest::run(QSqlDatabase &db)
{
    QueuedRun queued;
    {
        QMutexLocker locker(&m_queueLock);
        if (m_pending.empty())
            return; // sent without a run queued: nothing to do
        queued = std::move(m_pending.front());
        m_pending.pop_front();
    }
    if (queued.run)
        queued.run->execute(db);
    QMutexLocker locker(&m_queueLock);
    m_finished.push_back(std::move(queued));
}

void ReportRequest::runDelivered()
{
    QueuedRun queued;
    {
        QMutexLocker locker(&m_queueLock);
        if (m_finished.empty())
            return; // a delivery without a run of its own
        queued = std::move(m_finished.front());
        m_finished.pop_front();
    }
    // Only the run posted last shows; an older one is already out of date.
    if (!queued.run || queued.serial != m_lastSerial)
        return;
    takeRows(*queued.run);
    m_loaded = true;
    Q_EMIT refresh();
}
