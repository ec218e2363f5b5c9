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

void RequestInfo::markSent()
{
    ++m_deliveriesPending;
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
    m_result = result;
    // Posted before the signal: once requestFinished is out, the sender may
    // delete the request, so nothing here touches it afterwards.
    QMetaObject::invokeMethod(this, &RequestInfo::deliveryArrived, Qt::QueuedConnection);
    Q_EMIT requestFinished(m_result);
}

void RequestInfo::incrementRetries()
{
    ++m_retries;
}

void RequestInfo::deliveryArrived()
{
    if (m_deliveriesPending > 0)
        --m_deliveriesPending;
    if (m_hadOwner && !m_owner && m_deliveriesPending == 0)
        deleteLater();
}

void RequestInfo::ownerDestroyed()
{
    if (m_deliveriesPending == 0)
        deleteLater();
}
