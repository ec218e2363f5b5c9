#include "RequestPoster.h"

#include "Application.h"
#include "RequestInfo.h"
#include "StorageInterface.h"

#include <QtDebug>

bool RequestPoster::post(RequestInfo *request)
{
    Application *application = Application::instance();
    if (!application || !application->storage()) {
        qWarning() << "No storage to send the request to";
        delete request;
        return false;
    }
    // Connected after the sender's handler, and deferred: the handler reads
    // the request before it goes.
    QObject::connect(request, &RequestInfo::requestFinished, request, &QObject::deleteLater);
    application->storage()->sendRequest(request);
    return true;
}
