#pragma once

#include "SeriesType.h"

#include <QHash>
#include <QString>
#include <QXmlStreamReader>

class Batch;
class NoteColumn;
class QIODevice;
class ValueColumn;

// Reads a roast-log document, of the current form or of the older
// single-series form, into new columns of a batch. The document is outside
// input: it is read up to its first fault, and a fault is logged in one line.
class RoastLogReader
{
public:
    explicit RoastLogReader(QIODevice *device);

    // Reads up to the document type. False when the document is refused
    // before any of it is taken: the device cannot be read, there is no
    // document type, or it declares entities.
    bool readPrologue();
    // After readPrologue(): adds the document's series, then a note column
    // "Note", to `batch` and fills them. True when the whole document was
    // read; the final "End" note is added only then.
    bool readInto(Batch &batch);
    // Where and why the last read stopped short; empty after a whole read.
    QString stopReason() const { return m_stopReason; }

    // Longest time a document may hold.
    static constexpr qint64 LongestTime = 24 * 3600 * 1000;

private:
    bool readDocumentType();
    bool refuseEntityDeclarations();
    bool readSeriesDeclarations();
    bool readRoast();
    void addEndNote();
    bool readTime();
    bool readValue();
    bool readAnnotation();
    ValueColumn *addSeries(const QString &name, const QString &registeredName, SeriesType type);
    bool fail(const QString &what);

    QIODevice *m_device;
    QXmlStreamReader m_xml;
    Batch *m_batch = nullptr;
    NoteColumn *m_noteColumn = nullptr;
    QHash<QString, ValueColumn *> m_series;
    qint64 m_time = 0;
    qint64 m_skippedValues = 0;
    QString m_stopReason;
};
