#pragma once

#include "Note.h"
#include "SeriesType.h"
#include "TemperatureUnit.h"

#include <QAbstractItemModel>
#include <QList>
#include <optional>

class Batch;

// Several batches as one table: a time column, then every column of every
// batch. Rows lie on a regular grid of the first batch's time line, with
// extra rows at note times and at the batches' ends; the other batches are
// looked up at the matching aligned time.
//
// Changes of the batches are coalesced: whatever the batches report during
// one pass of the event loop leads to one rebuild at the next pass, followed
// by rowUpdate(), dataUpdate() and columnsChanged() as the changes call for.
// When the batches only grew (new readings and notes, nothing translated,
// cleared or replaced), the rebuild tells its views which rows changed, were
// added or went, so that they repaint only those; otherwise it resets the
// model. Row times and column counts change only inside these notices, so
// the model stays consistent with its views in between.
class MultiBatchModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit MultiBatchModel(QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Does not take ownership. The first batch sets the time line.
    void addBatch(Batch *batch);
    // Spacing of the regular rows in ms; must be positive.
    void setTableResolution(qint64 ms);
    int currentRow() const { return m_currentRowIndex; }
    QList<Batch *> batches() const { return m_batchList; }
    qint64 timeAt(int row) const;
    int rowForTime(qint64 time) const;
    // The series type of the batch column a table column shows; untyped for
    // the time column and outside the table.
    SeriesType columnType(int column) const;

Q_SIGNALS:
    void rowUpdate(int row);
    void dataUpdate();
    void columnsChanged();

public Q_SLOTS:
    void handleMaxTimeChange(qlonglong time);
    void handleNoteTimesChange(const QList<qint64> &times);
    void handleColumnsChange(int count);
    void handleNewTimeWithIndex(qlonglong time, int index);
    // Rebuilds the row times; callers wrap it in a model reset.
    void updateTimes();
    void setDisplayUnit(TemperatureUnit unit);

private:
    struct Pending
    {
        bool rebuild = false;
        bool dataUpdate = false;
        bool columnsChanged = false;
        bool restarted = false; // a batch was cleared or loaded
        std::optional<qint64> newestTime; // batch time
    };

    // What a rebuild compares with, to tell which rows changed.
    struct BatchSnapshot
    {
        const Batch *batch = nullptr;
        qint64 translation = 0;
        qint64 untranslatedMaxTime = 0;
        QList<qint64> columnMaxTimes; // column time
        QList<QList<Note>> columnNotes;
        QList<qint64> noteTimes;      // batch time
    };

    void scheduleRebuild();
    void applyPendingChanges();
    void resetWithRebuild();
    // Rebuilds the rows and announces only the rows that changed; false,
    // with nothing changed, when the batches did more than grow.
    bool rebuildInPlace();
    // The earliest row time whose cells may differ from the snapshot's, or
    // nothing when the batches did more than grow.
    std::optional<qint64> firstChangedRowTime() const;
    void takeSnapshots();
    bool isInside(const QModelIndex &index) const;
    // The batch and its column position that a table column shows; false
    // for the time column and outside the table.
    bool locate(int column, int *batch, int *position) const;
    QVariant displayValue(int row, int column) const;

    QList<qint64> m_rowTimes;
    QList<Batch *> m_batchList;
    QList<int> m_columnCounts; // per batch, as of the last reset
    QList<BatchSnapshot> m_snapshots; // per batch, as of the last rebuild
    qint64 m_tableResolution = 30000;
    int m_currentRowIndex = 0;
    TemperatureUnit m_displayUnit = TemperatureUnit::Fahrenheit;
    Pending m_pending;
};
