#pragma once

#include <QString>

class CredentialStore;

// The database password: kept in the credential store only. A "password"
// key that an earlier installation left in the "database" settings group is
// moved into the store and removed from the settings store once the store
// holds a password; it is never written again.
class DatabasePassword
{
public:
    static QString read(CredentialStore &store);
    // Removes the legacy key; call once the store holds the password.
    static void forgetLegacyPassword();
};
