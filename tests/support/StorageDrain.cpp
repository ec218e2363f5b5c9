#include "StorageDrain.h"

#include "Application.h"
#include "RequestInfo.h"
#include "StorageInterface.h"

#include <QtTest>

bool StorageDrain::drain(int timeoutMs)
{
    Application *application = Application::instance();
    if (!application || !application->storage())
        return false;
    RequestInfo marker(Request_None);
    bool served = false;
    // Received on this thread, where the results arrive queued in the order
    // the requests were served.
    QObject receiver;
    QObject::connect(&marker, &RequestInfo::requestFinished, &receiver, [&served] { served = true; });
    application->storage()->sendRequest(&marker);
    return QTest::qWaitFor([&served] { return served; }, timeoutMs);
}
