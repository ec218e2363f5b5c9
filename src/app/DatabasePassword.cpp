/*
 * Reads the database password through the credential store and moves a leftover settings key into
 * it. The blocking and the non-blocking read both hand the store's answer to settle(), which
 * chooses between that answer and the legacy key. The key is removed only once the store is known
 * to hold a password, so a failed move is tried again at the next read.
 */
#include "DatabasePassword.h"

#include <QDebug>
#include <QSettings>

namespace {
const char *const LegacyPasswordKey = "database/password";

void legacyMoved(bool written)
{
    // On the non-blocking path this can run twice: NotAnswered keeps the key, and a later Written
    // removes it.
    if (!written)
        return;
    DatabasePassword::forgetLegacyPassword();
    qDebug() << "Moved the database password from the settings into the credential store.";
}
}

QString DatabasePassword::read(CredentialStore &store)
{
    return settle(store, store.readPassword(), nullptr).password;
}

void DatabasePassword::readLater(CredentialStore &store, QObject *context,
                                 std::function<void(CredentialStore::Reading)> done)
{
    // The store calls back only while context lives, on its thread.
    store.readPasswordLater(context, [&store, context, done](const CredentialStore::Reading &reading) {
        done(settle(store, reading, context));
    });
}

CredentialStore::Reading DatabasePassword::settle(CredentialStore &store, const CredentialStore::Reading &reading,
                                                  QObject *context)
{
    QSettings settings;
    const bool hasLegacy = settings.contains(LegacyPasswordKey);
    const QString legacy = settings.value(LegacyPasswordKey).toString();
    const CredentialStore::Reading fromLegacy{CredentialStore::ReadStatus::Found, legacy};

    switch (reading.status) {
    case CredentialStore::ReadStatus::Found:
        if (hasLegacy)
            forgetLegacyPassword();
        return reading;
    case CredentialStore::ReadStatus::Missing:
        if (!hasLegacy)
            return reading;
        // A context marks the non-blocking path, where the legacy password is returned before the
        // move has finished.
        if (context)
            store.writePasswordLater(legacy, context, [](CredentialStore::WriteStatus status) {
                legacyMoved(status == CredentialStore::WriteStatus::Written);
            });
        else
            legacyMoved(store.writePassword(legacy));
        return fromLegacy;
    case CredentialStore::ReadStatus::Failed:
        break;
    }
    // The store cannot be asked now: use the old key without losing it.
    return hasLegacy ? fromLegacy : reading;
}

void DatabasePassword::forgetLegacyPassword()
{
    QSettings().remove(LegacyPasswordKey);
}
