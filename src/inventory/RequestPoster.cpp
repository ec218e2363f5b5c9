/*
 * Passes a request to the application's storage front, or deletes it and returns false when there
 * is no application or no storage.
 */
#include "RequestPoster.h"

#include "Application.h"
#include "RequestInfo.h"
#include "StorageInterface.h"

#include <QtDebug>

bool RequestPoster::post(RequestInfo *request)
{
    StorageInterface *front = storage();
    if (!front) {
        qWarning() << "No storage to send the request to";
        // The caller must not use the pointer after false.
        delete request;
        return false;
    }
    front->postRequest(request);
    return true;
}

StorageInterface *RequestPoster::storage()
{
    Application *application = Application::instance();
    return application ? application->storage() : nullptr;
}
