/*
 * Collects request results over queued connections, which deliver only while this thread's event
 * loop runs, as it does inside waitFor().
 */
#include "RequestRecorder.h"

#include "RequestInfo.h"

#include <QtTest>

void RequestRecorder::watch(RequestInfo *request)
{
    // A second connection would record each result twice.
    if (m_watched.contains(request))
        return;
    m_watched.insert(request);
    connect(request, &RequestInfo::requestFinished, this, [this, request](RequestResult result) {
        results.append(result);
        senders.append(request);
    }, Qt::QueuedConnection);
}

bool RequestRecorder::waitFor(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return results.size() >= count; }, timeoutMs);
}
