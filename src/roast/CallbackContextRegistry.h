#pragma once

#include <QReadWriteLock>

// Context tokens for the callbacks of a foreign library that calls back on
// threads of its own. The library is handed a token, never an object's
// address: a callback looks its object up and runs while the object is
// registered, and remove() waits for callbacks in flight, so a callback that
// arrives after its object was closed finds nothing instead of freed memory.
class CallbackContextRegistry
{
public:
    // Registers target and returns its token (never null, never reused).
    static void *add(void *target);
    // Unregisters the token's object; returns once no callback uses it.
    static void remove(void *token);

    // Runs visitor(target) when the token's object is still registered;
    // returns whether it ran.
    template <typename Target, typename Visitor>
    static bool visit(void *token, Visitor &&visitor)
    {
        QReadLocker locker(&lock());
        auto *target = static_cast<Target *>(find(token));
        if (!target)
            return false;
        visitor(target);
        return true;
    }

private:
    static QReadWriteLock &lock();
    static void *find(void *token);  // the caller holds lock()
};
