/*
 * Keeps coffees and their weights in two parallel lists, one index per row, and presents them as a
 * flat table with an extra empty row at the end. Stock data comes in through setItems, which has
 * to run before setSelection, because a selection is checked against the names learned there.
 * Edits arrive through setData, which replaces a value, removes a row or turns the empty row into
 * an entry, then tells the views. Weights are kept as they were entered, so the display, the sums
 * and the checks read them through toNumber.
 */
#include "GreenSelectionModel.h"

#include "NumberTexts.h"
#include "ResultTable.h"

#include <QIcon>

#include <algorithm>
#include <cmath>

namespace {
// Qt 6.4 has no QIcon::ThemeIcon enumeration; this is the freedesktop name
// behind QIcon::ThemeIcon::EditDelete.
const char *const DeleteIconName = "edit-delete";

// Only finite weights are numbers: "inf" or "nan" would reach the stock.
bool toNumber(const QVariant &value, double *number)
{
    // On failure *number keeps its old value; callers set it to 0 first, so a weight that is no
    // number counts as 0.
    bool ok = false;
    const double converted = value.toDouble(&ok);
    if (!ok || !std::isfinite(converted))
        return false;
    *number = converted;
    return true;
}
} // namespace

GreenSelectionModel::GreenSelectionModel() : QAbstractItemModel(nullptr) {}

int GreenSelectionModel::entryCount() const
{
    return int(std::max(m_ids.size(), m_weights.size()));
}

int GreenSelectionModel::rowCount(const QModelIndex &parent) const
{
    // The extra row is the empty one for a new coffee: two entries give three rows, and a model
    // without entries still has one.
    return parent.isValid() ? 0 : entryCount() + 1;
}

int GreenSelectionModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QModelIndex GreenSelectionModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex GreenSelectionModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

QVariant GreenSelectionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case DeleteColumn:
        return tr("Delete");
    case CoffeeColumn:
        return tr("Coffee");
    case QuantityColumn:
        return tr("Quantity");
    case RemainingColumn:
        return tr("Remaining");
    default:
        return QVariant();
    }
}

Qt::ItemFlags GreenSelectionModel::flags(const QModelIndex &index) const
{
    if (index.parent().isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags base = Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    switch (index.column()) {
    case DeleteColumn:
        return base | Qt::ItemIsEnabled;
    case CoffeeColumn:
    case QuantityColumn:
        return base | Qt::ItemIsEnabled | Qt::ItemIsEditable;
    case RemainingColumn:
        return base;
    default:
        return Qt::NoItemFlags;
    }
}

QVariant GreenSelectionModel::data(const QModelIndex &index, int role) const
{
    // The empty last row lies at entryCount(), so it stops here and shows nothing, not even a
    // delete icon.
    if (!index.isValid() || index.parent().isValid() || index.row() >= entryCount())
        return QVariant();
    const int row = index.row();
    const bool hasId = row < m_ids.size();
    const int id = hasId ? m_ids.at(row).toInt() : 0;
    switch (index.column()) {
    case DeleteColumn:
        if (role == Qt::DecorationRole)
            return QIcon::fromTheme(QString::fromLatin1(DeleteIconName));
        break;
    case CoffeeColumn:
        if (role == Qt::UserRole && hasId)
            return id;
        if (role == Qt::DisplayRole && hasId)
            return m_names.value(id);
        break;
    case QuantityColumn:
        if (role == Qt::DisplayRole && row < m_weights.size()) {
            double weight = 0.0;
            if (toNumber(m_weights.at(row), &weight))
                return NumberTexts::shortest(weight);
        }
        break;
    case RemainingColumn:
        if (role == Qt::DisplayRole && hasId)
            return remainingText(id);
        break;
    default:
        break;
    }
    return QVariant();
}

QString GreenSelectionModel::remainingText(int id) const
{
    // An id that was not learned counts as 0 in stock with a bag size of 1. With 300 left and 150
    // per bag, bags is 2 and both figures are shown; with a bag size of 0 the weight stands alone.
    const double remaining = m_remaining.value(id, 0.0);
    const double perBag = m_bagConversion.value(id, 1.0);
    // A bag size of 0 (or one the database left empty) gives no bag count,
    // and a size next to nothing none either, only an overflow.
    const double bags = perBag > 0.0 ? remaining / perBag : 0.0;
    if (perBag <= 0.0 || !std::isfinite(bags))
        return NumberTexts::shortest(remaining);
    return QStringLiteral("%1 (%2 bags)")
        .arg(NumberTexts::shortest(remaining), NumberTexts::bagCount(bags, NumberTexts::Zeros::Kept));
}

bool GreenSelectionModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.parent().isValid()
        || index.row() >= rowCount())
        return false;
    const int row = index.row();
    switch (index.column()) {
    case DeleteColumn:
        // Writing a true value to the delete column is the command to remove the row; the empty
        // last row lies past m_ids and can't be removed.
        return row < m_ids.size() && value.toBool() && removeEntry(row);
    case CoffeeColumn: {
        // Only an item id names a coffee; anything else would add a row no
        // save could store.
        bool isId = false;
        value.toInt(&isId);
        if (!isId)
            return false;
        if (row == m_ids.size())
            return appendEntry(value);
        if (row > m_ids.size())
            return false;
        // The weight stays with the row when its coffee is exchanged, so the total is unchanged
        // and no signal for it is needed.
        m_ids[row] = value;
        announceRowChanged(row);
        return true;
    }
    case QuantityColumn:
        if (row >= m_weights.size())
            return false;
        // The value is stored as it comes: text that is no finite number shows as an empty cell
        // and adds nothing to the total. The empty last row takes no quantity until it has a
        // coffee.
        m_weights[row] = value;
        announceRowChanged(row);
        Q_EMIT totalWeightChanged(totalWeight());
        return true;
    default:
        return false;
    }
}

bool GreenSelectionModel::removeEntry(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    m_ids.removeAt(row);
    if (row < m_weights.size())
        m_weights.removeAt(row);
    endRemoveRows();
    Q_EMIT totalWeightChanged(totalWeight());
    return true;
}

bool GreenSelectionModel::appendEntry(const QVariant &id)
{
    // The edited row keeps its place; the row that appears is the new empty
    // one after it.
    const int newTrailingRow = int(m_ids.size()) + 1;
    // With two entries the rows are 0 to 2 and the edited one is row 2; the insertion announced is
    // row 3. Both lists must grow between the begin and end calls, because rowCount() is computed
    // from them.
    beginInsertRows(QModelIndex(), newTrailingRow, newTrailingRow);
    m_ids.append(id);
    m_weights.append(0);
    endInsertRows();
    announceRowChanged(newTrailingRow - 1);
    Q_EMIT totalWeightChanged(totalWeight());
    return true;
}

void GreenSelectionModel::announceRowChanged(int row)
{
    // The whole row is announced, since a new coffee changes its remaining stock as well as its
    // name.
    Q_EMIT dataChanged(index(row, DeleteColumn), index(row, RemainingColumn));
}

double GreenSelectionModel::totalWeight() const
{
    double total = 0.0;
    for (const QVariant &weight : m_weights) {
        double number = 0.0;
        if (toNumber(weight, &number))
            total += number;
    }
    return total;
}

bool GreenSelectionModel::hasFiniteTotals() const
{
    if (!std::isfinite(totalWeight()))
        return false;
    // A finite total does not prove the parts: rows of 1e308 for one coffee, -1e308 for another
    // and 1e308 for the first again total 1e308, while the first coffee alone adds up to infinity.
    const QMap<int, double> weights = selectedWeights();
    return std::all_of(weights.cbegin(), weights.cend(),
                       [](double weight) { return std::isfinite(weight); });
}

int GreenSelectionModel::firstNegativeRow() const
{
    for (int row = 0; row < m_weights.size(); ++row) {
        double weight = 0.0;
        if (toNumber(m_weights.at(row), &weight) && weight < 0.0)
            return row;
    }
    return -1;
}

void GreenSelectionModel::setItems(const ResultTable &table)
{
    for (int row = 0; row < table.rowCount(); ++row) {
        const int id = table.value(row, 0).toInt();
        m_names[id] = table.value(row, 1).toString();
        m_remaining[id] = table.value(row, 2).toDouble();
        m_bagConversion[id] = table.value(row, 3).toDouble();
    }
}

void GreenSelectionModel::setSelection(const QVariantList &ids, const QVariantList &quantities)
{
    beginResetModel();
    m_ids.clear();
    m_weights.clear();
    // Checked against the names setItems learned: before any are learned, the result is a table
    // with nothing but its empty row.
    const bool allInStock = !ids.isEmpty()
        && std::all_of(ids.cbegin(), ids.cend(),
                       [this](const QVariant &id) { return m_names.contains(id.toInt()); });
    if (allInStock) {
        for (int i = 0; i < ids.size(); ++i) {
            m_ids.append(ids.at(i).toInt());
            // A quantity the record lacks counts 0, so the coffee still shows.
            double weight = 0.0;
            toNumber(quantities.value(i), &weight);
            m_weights.append(weight);
        }
    }
    endResetModel();
    Q_EMIT totalWeightChanged(totalWeight());
}

QMap<int, double> GreenSelectionModel::selectedWeights() const
{
    QMap<int, double> weights;
    for (int row = 0; row < m_ids.size(); ++row) {
        double weight = 0.0;
        if (row < m_weights.size())
            toNumber(m_weights.at(row), &weight);
        const int id = m_ids.at(row).toInt();
        const double sum = weights.value(id, 0.0) + weight;
        // Rows of 5 and 7 for the same id end as 12; a coffee entered with weight 0 gets no key at
        // all.
        if (sum > 0.0)
            weights[id] = sum;
    }
    return weights;
}
