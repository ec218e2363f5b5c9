#pragma once

#include "RequestResult.h"

#include <QList>
#include <QObject>
#include <QSet>

class RequestInfo;

// Records the results that requests deliver, received on the test's own
// thread (queued, as a window receives them).
class RequestRecorder : public QObject
{
    Q_OBJECT

public:
    void watch(RequestInfo *request);
    // Waits until at least count results arrived.
    bool waitFor(int count, int timeoutMs = 30000);

    QList<RequestResult> results;
    QList<RequestInfo *> senders; // in order of delivery

private:
    QSet<RequestInfo *> m_watched;
};
