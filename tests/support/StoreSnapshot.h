#pragma once

#include <QMap>
#include <QString>
#include <QVariant>
#include <QtGlobal>

// The settings store's contents below a group as text, key path to value, so
// a test can compare what a window wrote, or that it wrote nothing.
class StoreSnapshot
{
public:
    // Every key below the group (relative paths), or the whole store for an
    // empty group.
    static QMap<QString, QString> below(const QString &group = QString());
    // Only the group's own keys, not those of its subgroups.
    static QMap<QString, QString> own(const QString &group);
    // The identity of the store's file. A file-backed store replaces its file
    // on every write, so a test sees whether anything was written at all,
    // even a value the store held already. Every file identified stays linked
    // until the test ends, so its number is never given to a later file.
    static quint64 fileId();
    // The same for a file named beforehand. Opening a store object writes any
    // edits held back, so a test that watches for a later write names the
    // file first and then looks only at the file.
    static quint64 fileId(const QString &storeFile);
    static QString storeFile();
    // A value as the file holds it, read from a copy, so the store objects of
    // the test, which share the parsed file, neither answer nor write it.
    static QVariant onDisk(const QString &storeFile, const QString &keyPath);
};
