#pragma once

#include <QMap>
#include <QString>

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
};
