#include "CallbackContextRegistry.h"

#include <QHash>
#include <QWriteLocker>

namespace {

struct Registry
{
    // Recursive, so a callback may call into the library, which may call back
    // on the same thread, while a remove() waits.
    QReadWriteLock lock{QReadWriteLock::Recursive};
    QHash<quintptr, void *> targets;
    quintptr lastToken = 0;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

void *CallbackContextRegistry::add(void *target)
{
    Registry &r = registry();
    QWriteLocker locker(&r.lock);
    const quintptr token = ++r.lastToken;
    r.targets.insert(token, target);
    return reinterpret_cast<void *>(token);
}

void CallbackContextRegistry::remove(void *token)
{
    Registry &r = registry();
    QWriteLocker locker(&r.lock);
    r.targets.remove(reinterpret_cast<quintptr>(token));
}

QReadWriteLock &CallbackContextRegistry::lock()
{
    return registry().lock;
}

void *CallbackContextRegistry::find(void *token)
{
    return registry().targets.value(reinterpret_cast<quintptr>(token), nullptr);
}
