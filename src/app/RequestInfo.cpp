#include "RequestInfo.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

namespace {
const int ResultMetaTypeId = qRegisterMetaType<RequestResult>("RequestResult");
}

RequestInfo::RequestInfo(int requestType) : QObject(nullptr), m_requestType(requestType)
{
    Q_UNUSED(ResultMetaTypeId);
}

RequestInfo::~RequestInfo() = default;

void RequestInfo::setOwner(QObject *owner)
{
    m_owner = owner;
    m_hadOwner = owner != nullptr;
    if (owner)
        connect(owner, &QObject::destroyed, this, &RequestInfo::ownerDestroyed);
}

void RequestInfo::markSent(QObject *front)
{
    ++m_deliveriesPending;
    if (front) {
        m_front = front;
        m_hadFront = true;
    }
}

void RequestInfo::run(QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("SELECT 1")) && query.next())
        qDebug() << "Connection used on thread" << QThread::currentThreadId();
    else
        qDebug() << "Query failed";
}

void RequestInfo::finishRequest(RequestResult result)
{
    if (thread() == QThread::currentThread()) {
        deliver(result);
        return;
    }
    // The posted call is the last thing the storage thread does with the
    // request: it may be gone by the time this returns.
    QMetaObject::invokeMethod(
        this, [this, result] { deliver(result); }, Qt::QueuedConnection);
}

void RequestInfo::incrementRetries()
{
    ++m_retries;
}

void RequestInfo::deliver(const RequestResult &result)
{
    m_result = result;
    if (m_deliveriesPending > 0)
        --m_deliveriesPending;
    // A receiver may delete the request.
    const QPointer<RequestInfo> self(this);
    Q_EMIT requestFinished(m_result);
    if (self && m_hadOwner && !m_owner && m_deliveriesPending == 0)
        deleteLater();
}

void RequestInfo::ownerDestroyed()
{
    if (m_deliveriesPending == 0) {
        deleteLater();
        return;
    }
    // In flight: the front keeps it, and frees it after the storage thread
    // ended when no delivery comes any more. With the front gone already,
    // none will come.
    if (m_front && m_front->thread() == thread())
        setParent(m_front);
    else if (m_hadFront && !m_front)
        deleteLater();
}
