#include "StoreSnapshot.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <QFile>

#include <sys/stat.h>

namespace {
QMap<QString, QString> snapshot(const QString &group, bool ownOnly)
{
    QSettings settings;
    settings.beginGroup(group);
    QMap<QString, QString> values;
    const QStringList keys = ownOnly ? settings.childKeys() : settings.allKeys();
    for (const QString &key : keys)
        values.insert(key, settings.value(key).toString());
    return values;
}
} // namespace

QMap<QString, QString> StoreSnapshot::below(const QString &group)
{
    return snapshot(group, false);
}

QMap<QString, QString> StoreSnapshot::own(const QString &group)
{
    return snapshot(group, true);
}

quint64 StoreSnapshot::fileId()
{
    struct stat info {};
    if (::stat(QFile::encodeName(QSettings().fileName()).constData(), &info) != 0)
        return 0;
    return quint64(info.st_ino);
}
