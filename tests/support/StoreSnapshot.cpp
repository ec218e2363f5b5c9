/*
 * Looks at the application's settings store from two sides: the values QSettings reports, and the
 * file behind them. below() and own() read values through QSettings, onDisk() reads what has
 * really been written, and fileId() tells whether the store is still the same file or has been
 * replaced.
 */
#include "StoreSnapshot.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {
QMap<QString, QString> snapshot(const QString &group, bool ownOnly)
{
    QSettings settings;
    settings.beginGroup(group);
    QMap<QString, QString> values;
    // childKeys() stops at the group itself, while allKeys() also lists subgroup keys as
    // "sub/key".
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
    return fileId(storeFile());
}

QString StoreSnapshot::storeFile()
{
    return QSettings().fileName();
}

QVariant StoreSnapshot::onDisk(const QString &storeFile, const QString &keyPath)
{
    static QTemporaryDir copies;
    static int count = 0;
    // QSettings objects on one file share their values in memory, unsaved ones included. A copy
    // under a new name each time shows only what is on disk.
    const QString copy = copies.filePath(QStringLiteral("copy%1.ini").arg(++count));
    if (!QFile::copy(storeFile, copy))
        return {};
    return QSettings(copy, QSettings::IniFormat).value(keyPath);
}

quint64 StoreSnapshot::fileId(const QString &storeFile)
{
    const QByteArray path = QFile::encodeName(storeFile);
    struct stat info {};
    // Zero stands for a file that cannot be examined, such as a missing one.
    if (::stat(path.constData(), &info) != 0)
        return 0;
    // A hard link keeps the file's number taken while the test runs, so no
    // later file of the store can be given the same number.
    static QTemporaryDir marks;
    static int count = 0;
    if (marks.isValid())
        ::link(path.constData(), QFile::encodeName(marks.filePath(QString::number(++count))).constData());
    return quint64(info.st_ino);
}
