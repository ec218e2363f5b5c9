#pragma once

#include "CredentialStore.h"

#include <QString>

#include <functional>

class QObject;

// The database password: kept in the credential store only. A "password"
// key that an earlier installation left in the "database" settings group is
// moved into the store and removed from the settings store once the store
// holds a password; it is never written again.
class DatabasePassword
{
public:
    // Blocks for the store's answer (the storage thread).
    static QString read(CredentialStore &store);
    // Never blocks: done gets the outcome on context's thread. Found when a
    // password is known (from the store or the legacy key), Missing when
    // none is kept, Failed when the store could not be read and no legacy
    // key stands in.
    static void readLater(CredentialStore &store, QObject *context,
                          std::function<void(CredentialStore::Reading)> done);
    // Removes the legacy key; call once the store holds the password.
    static void forgetLegacyPassword();

private:
    // Applies the legacy key to what the store answered; context null
    // moves the key with a blocking write.
    static CredentialStore::Reading settle(CredentialStore &store, const CredentialStore::Reading &reading,
                                           QObject *context);
};
