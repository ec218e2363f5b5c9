#pragma once

#include <QString>
#include <QStringList>

// For an end of the program that cannot ask (a termination signal): writes
// the batches that the end would lose as roast logs into the program's data
// folder, and tells at the next start where they are.
class UnkeptBatchRescue
{
public:
    // Writes every batch that ending now would lose, each into a new file of
    // its own; returns the files written. Every file is logged.
    static QStringList writeAll();
    // The files written at earlier ends that no start has told of yet; each
    // is handed out once.
    static QStringList takeUntold();
    // Where the files go.
    static QString folder();
};
