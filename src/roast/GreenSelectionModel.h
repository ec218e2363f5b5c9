#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

class ResultTable;

// The green coffees that went into a batch: one row per coffee with its
// weight, and one empty row at the end into which a new coffee is entered.
// Columns: delete button, coffee, quantity, remaining stock (read only).
class GreenSelectionModel : public QAbstractItemModel
{
    Q_OBJECT
    Q_PROPERTY(double totalWeight READ totalWeight NOTIFY totalWeightChanged)

public:
    enum Column { DeleteColumn = 0, CoffeeColumn = 1, QuantityColumn = 2, RemainingColumn = 3 };

    GreenSelectionModel();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The sum of the weights that are numbers.
    double totalWeight() const;
    // Whether the total and every coffee's sum are finite: finite weights
    // can still add up past the largest number.
    bool hasFiniteTotals() const;
    // The first row whose weight is a number below 0, or -1: a batch takes
    // no coffee back into stock.
    int firstNegativeRow() const;

    // Learns the names, stock and bag sizes of the green coffees in stock
    // (id, name, quantity, pounds per bag).
    void setItems(const ResultTable &table);
    // Replaces the rows. When any id is not a coffee in stock, no row is
    // shown at all: a partial selection would understate the batch.
    void setSelection(const QVariantList &ids, const QVariantList &quantities);
    // Weight per coffee, rows of the same coffee added up; coffees without a
    // positive total are left out.
    QMap<int, double> selectedWeights() const;

Q_SIGNALS:
    void totalWeightChanged(double totalWeight);

private:
    int entryCount() const;
    bool removeEntry(int row);
    bool appendEntry(const QVariant &id);
    void announceRowChanged(int row);
    QString remainingText(int id) const;

    QList<QVariant> m_ids;
    QList<QVariant> m_weights;
    QMap<int, QString> m_names;
    QMap<int, double> m_remaining;
    QMap<int, double> m_bagConversion;
};
