#pragma once

#include "RequestResult.h"
#include "RequestType.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

class QSqlDatabase;

// A database request. The sender creates it without a parent, connects to
// requestFinished and hands it to StorageInterface::sendRequest; the result
// is stored and requestFinished emitted on the request's own thread (the
// sender's). A request may be sent again; its retry count carries over.
//
// Ownership: the sender deletes the request once requestFinished arrived, or
// keeps it to send again. A sender that may go away while its request is in
// flight names itself with setOwner(): when the owner is destroyed, the
// request deletes itself right away when idle, or after its last delivery;
// until then the storage front keeps it, so one that the stopping storage
// thread dropped goes with the front.
class RequestInfo : public QObject
{
    Q_OBJECT

public:
    explicit RequestInfo(int requestType = Request_None);
    ~RequestInfo() override;

    QList<QVariant> parameters() const { return m_parameters; }
    void setParameters(const QList<QVariant> &parameters) { m_parameters = parameters; }

    int requestType() const { return m_requestType; }
    void setRequestType(int requestType) { m_requestType = requestType; }

    RequestResult result() const { return m_result; }
    int retries() const { return m_retries; }

    // Call on the request's own thread, before sending.
    void setOwner(QObject *owner);
    // Counted on the request's own thread by StorageInterface::sendRequest,
    // which names itself as the front.
    void markSent(QObject *front = nullptr);
    bool isInFlight() const { return m_deliveriesPending > 0; }

    // Kind 7: runs on the storage thread with its connection. The base
    // version checks that the connection answers.
    virtual void run(QSqlDatabase &db);

Q_SIGNALS:
    void requestFinished(RequestResult result);

public Q_SLOTS:
    // Called by the worker on the storage thread: the result is handed over
    // to the request's own thread, and the caller must not touch the request
    // afterwards. On the request's own thread it is delivered at once.
    void finishRequest(RequestResult result);
    void incrementRetries();

private:
    void deliver(const RequestResult &result);
    void ownerDestroyed();

    RequestResult m_result;
    QList<QVariant> m_parameters;
    int m_requestType = Request_None;
    int m_retries = 0;

    // Touched on the request's own thread only.
    QPointer<QObject> m_owner;
    bool m_hadOwner = false;
    QPointer<QObject> m_front;
    bool m_hadFront = false;
    int m_deliveriesPending = 0;
};
