#include "DatabasePassword.h"

#include "CredentialStore.h"

#include <QDebug>
#include <QSettings>

namespace {
const char *const LegacyPasswordKey = "database/password";
}

QString DatabasePassword::read(CredentialStore &store)
{
    const CredentialStore::Reading reading = store.readPassword();
    QSettings settings;
    const bool hasLegacy = settings.contains(LegacyPasswordKey);
    const QString legacy = settings.value(LegacyPasswordKey).toString();

    switch (reading.status) {
    case CredentialStore::ReadStatus::Found:
        if (hasLegacy)
            forgetLegacyPassword();
        return reading.password;
    case CredentialStore::ReadStatus::Missing:
        if (!hasLegacy)
            return QString();
        if (store.writePassword(legacy)) {
            forgetLegacyPassword();
            qDebug() << "Moved the database password from the settings into the credential store.";
        }
        return legacy;
    case CredentialStore::ReadStatus::Failed:
        break;
    }
    // The store cannot be asked now: use the old key without losing it.
    return legacy;
}

void DatabasePassword::forgetLegacyPassword()
{
    QSettings().remove(LegacyPasswordKey);
}
