/*
 * Holds the process-wide credential store: an installed one is reached through an atomic pointer,
 * and without one a keychain-backed store is built on first use.
 */
#include "CredentialStore.h"

#include "KeychainCredentialStore.h"

#include <atomic>

namespace {
// Owns the installed store; currentStore only points to it.
std::shared_ptr<CredentialStore> &installedStore()
{
    static std::shared_ptr<CredentialStore> store;
    return store;
}
std::atomic<CredentialStore *> currentStore{nullptr};
}

CredentialStore::~CredentialStore() = default;

CredentialStore &CredentialStore::instance()
{
    if (CredentialStore *store = currentStore.load())
        return *store;
    static KeychainCredentialStore keychain;
    return keychain;
}

void CredentialStore::install(std::shared_ptr<CredentialStore> store)
{
    installedStore() = std::move(store);
    currentStore.store(installedStore().get());
}
