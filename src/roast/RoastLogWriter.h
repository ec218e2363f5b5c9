#pragma once

#include <QByteArray>
#include <QString>

class Batch;

// Writes a batch as a roast-log document: every typed column declared, then
// one tuple per whole second of the batch and one at every other note time,
// in column time (the batch's translation is not applied).
// Every text it writes is first made one XML can hold: half a surrogate pair
// becomes U+FFFD, other characters XML has no place for are dropped.
class RoastLogWriter
{
public:
    // The document, or nothing, with the reason in `problem`, when it could
    // not be written whole: no save may take a part of one.
    static QByteArray write(const Batch &batch, QString *problem = nullptr);
};
