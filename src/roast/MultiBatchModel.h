#pragma once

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
// one pass of the event loop leads to one rebuild and one model reset at the
// next pass, followed by rowUpdate(), dataUpdate() and columnsChanged() as
// the changes call for. Row times and column counts change only inside a
// reset, so the model stays consistent with its views in between.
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
        std::optional<qint64> newestTime; // batch time
    };

    void scheduleRebuild();
    void applyPendingChanges();
    void resetWithRebuild();
    bool isInside(const QModelIndex &index) const;
    // The batch and its column position that a table column shows; false
    // for the time column and outside the table.
    bool locate(int column, int *batch, int *position) const;
    QVariant displayValue(int row, int column) const;

    QList<qint64> m_rowTimes;
    QList<Batch *> m_batchList;
    QList<int> m_columnCounts; // per batch, as of the last reset
    qint64 m_tableResolution = 30000;
    int m_currentRowIndex = 0;
    TemperatureUnit m_displayUnit = TemperatureUnit::Fahrenheit;
    Pending m_pending;
};
