#pragma once

class RequestInfo;
class StorageInterface;

// Hands a request of the inventory windows to the storage thread. The
// request deletes itself once its requestFinished has been delivered, and
// goes with the storage front when that stops first, so neither a window
// that closed meanwhile nor the quit leaves anything behind; the sender
// connects its handler (with itself as the context) before posting.
class RequestPoster
{
public:
    // False, with the request deleted and a warning logged, when there is no
    // storage to post to: no result will ever arrive.
    static bool post(RequestInfo *request);
    // The application's storage front; nullptr when there is none.
    static StorageInterface *storage();
};
