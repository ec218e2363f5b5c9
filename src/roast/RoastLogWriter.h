#pragma once

#include <QByteArray>

class Batch;

// Writes a batch as a roast-log document: every typed column declared, then
// one tuple per whole second of the batch and one at every other note time,
// in column time (the batch's translation is not applied).
class RoastLogWriter
{
public:
    static QByteArray write(const Batch &batch);
};
