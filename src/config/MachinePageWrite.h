#pragma once

#include "MachineSettings.h"

#include <QString>

// The write of one edited value on a page of the machine editor.
class MachinePageWrite
{
public:
    // Into the group that `group` makes of the page's machine key; nothing
    // while the page is bound to no machine (an empty key).
    template <typename K, typename V>
    static void write(const QString &machineKey, QString (*group)(const QString &), const K &key, const V &value)
    {
        if (machineKey.isEmpty())
            return;
        MachineSettings::update(group(machineKey), key, value);
    }
};
