#pragma once

// Waits until every request sent to the application's storage before has
// been served and its result delivered to this thread.
class StorageDrain
{
public:
    static bool drain(int timeoutMs = 10000);
};
