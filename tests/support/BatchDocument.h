#pragma once

#include "Batch.h"

#include <QBuffer>
#include <QByteArray>

// Loads a roast-log document held in memory into `batch`, the way a file
// or a stored document reaches it.
inline void loadDocument(Batch &batch, const QByteArray &document)
{
    QBuffer buffer;
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly);
    batch.loadBatch(&buffer);
}
