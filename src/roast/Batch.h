#pragma once

#include "BatchColumn.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

class QIODevice;

// One roast log in memory: an ordered list of batch columns and a time
// translation that shifts the whole batch against another one. Column time
// is what the columns store; batch time is column time plus the translation.
// The batch merges the columns' notes into one list of note times, keeps the
// largest time, relays every new entry with its column's position, and reads
// and writes roast-log documents.
class Batch : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qlonglong maxTime READ maxTime NOTIFY maxTimeChanged)
    Q_PROPERTY(QList<qint64> noteTimes READ noteTimes NOTIFY noteTimesChanged)
    Q_PROPERTY(int columns READ columns NOTIFY columnsChanged)

public:
    Batch();

    // Does not take ownership; the column's position becomes its columnIndex.
    void addColumn(BatchColumn *column);

    QVariant valueAt(qint64 time, int column) const;
    qint64 maxTime() const;
    QVariant untranslatedValueAt(qint64 time, int column) const;
    qint64 untranslatedMaxTime() const;

    int columns() const { return m_columnList.size(); }
    BatchColumn *column(int position) const;
    BatchColumn *columnByName(const QString &name) const;
    QString columnName(int position) const;
    SeriesType columnType(int position) const;
    QColor columnColor(int position) const;
    void setColumnColor(const QColor &color, int position);

    QList<qint64> noteTimes() const { return m_noteTimes; }
    QList<qint64> untranslatedNoteTimes() const { return gatherNoteTimes(0); }
    qint64 translation() const { return m_translationOffset; }

    // The roast-log document of the batch (UTF-8); empty, with the reason in
    // `problem`, when it could not be written whole.
    QByteArray toXml(QString *problem = nullptr) const;
    // Where and why the last loadBatch stopped short of the document's end;
    // empty after a whole document, a load without a device or a clear.
    QString loadProblem() const { return m_loadProblem; }
    // Why the last loadBatch refused its document before taking any of it,
    // leaving the batch as it was; empty when it took the document, and
    // after a clear.
    QString loadRefusal() const { return m_loadRefusal; }

Q_SIGNALS:
    void maxTimeChanged(qlonglong time);
    void untranslatedMaxTimeChanged(qlonglong time);
    void noteTimesChanged(const QList<qint64> &times);
    void columnsChanged(int count);
    void newTimeWithIndex(qlonglong time, int index);
    void batchLoaded();
    void cleared();
    // A column's colour changed; what draws it follows at once.
    void columnColorChanged(int position);

public Q_SLOTS:
    void clear();
    void translate(qlonglong offset);
    void refreshNotes();
    void updateMaxTime();
    void receiveNewTimeWithIndex(qlonglong time, int index);
    // Replaces the columns by those of the roast-log document on the device;
    // without a device the batch is left without columns. A document refused
    // before any of it is read changes nothing (see loadRefusal).
    void loadBatch(QIODevice *d = nullptr);

private Q_SLOTS:
    void handleColumnMaxTime(qlonglong time);

private:
    QList<qint64> gatherNoteTimes(qint64 offset) const;
    qint64 largestColumnTime() const;
    void dropColumns();

    QList<BatchColumn *> m_columnList;
    QList<qint64> m_noteTimes;
    qint64 m_translationOffset = 0;
    // The largest column time, kept up to date from the columns' signals so
    // that a new reading costs nothing however many columns there are.
    qint64 m_untranslatedMaxTime = 0;
    // While the batch clears its columns or reads a document, work that
    // would be repeated for every column or every note is done once after.
    bool m_clearing = false;
    bool m_maxTimeStale = false;
    bool m_loading = false;
    bool m_notesStale = false;
    QString m_loadProblem;
    QString m_loadRefusal;
};
