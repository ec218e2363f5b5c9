/*
 * Works out what the green coffee in one unit of each current roasted coffee costs. query first
 * reads the green costs into a hash, then reads the coffees and multiplies each blend's cost by
 * its lowest, highest and mean ratio of green to roasted weight. The order matters, because the
 * second reading looks up the costs gathered by the first. A CostRun carries the rows from query
 * to takeRows, and tableOf turns them into the report.
 */
#include "CostRequest.h"

#include "QueryRows.h"
#include "ReportHtml.h"
#include "ReportRun.h"
#include "ReportTable.h"
#include "TextHelpers.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtDebug>

#include <cmath>

namespace {
// The latest roast is picked as the second statement picks it: of two roasts
// at the same time (two machines) the one of the higher machine, never both.
const char *const GreenCosts =
    "WITH current AS (SELECT item, (SELECT unroasted_id FROM roasting_log WHERE roasted_id = item "
    "ORDER BY \"time\" DESC, machine DESC LIMIT 1) FROM current_items), "
    "gids AS (SELECT DISTINCT UNNEST(unroasted_id) AS id FROM current) "
    "SELECT id, (SELECT cost FROM purchase WHERE item = gids.id) FROM gids";

// The latest roast and the ratios of the approved roasts of its blend, one
// lateral look-up each per coffee; a coffee current twice over is one row.
// The order is the outer statement's: an ORDER BY inside a common table
// expression does not order the result.
const char *const CurrentCoffees =
    "WITH current AS (SELECT item, (SELECT name FROM items WHERE id = item) AS name, "
    "latest.unroasted_id, latest.unroasted_quantity "
    "FROM (SELECT DISTINCT item FROM current_items) AS current_items "
    "LEFT JOIN LATERAL (SELECT unroasted_id, unroasted_quantity FROM roasting_log "
    "WHERE roasted_id = current_items.item ORDER BY \"time\" DESC, machine DESC LIMIT 1) AS latest ON true) "
    "SELECT item, name, unroasted_id, unroasted_quantity, ratios.low, ratios.high, ratios.mean "
    "FROM current LEFT JOIN LATERAL ("
    "SELECT min(unroasted_total_quantity / roasted_quantity) AS low, "
    "max(unroasted_total_quantity / roasted_quantity) AS high, "
    "avg(unroasted_total_quantity / roasted_quantity) AS mean "
    "FROM roasting_log WHERE roasted_id = current.item AND unroasted_id = current.unroasted_id "
    "AND unroasted_total_quantity > 0 AND roasted_quantity > 0 AND approval = true) AS ratios ON true "
    "ORDER BY name, item";

// Needs no input from the request. readable starts false and becomes true only when query has read
// both statements to the end.
class CostRun : public ReportRun
{
public:
    void execute(QSqlDatabase &db) override { rows = CostRequest::query(db, &readable); }

    QList<CostRequest::CostRow> rows;
    bool readable = false;
};

// Costs without their green costs would read as real zeros: a statement that
// fails leaves no rows at all.
bool logged(bool succeeded, const QSqlQuery &query)
{
    if (!succeeded)
        qWarning().noquote() << "Cost report: the costs could not be read:" << query.lastError().text();
    return succeeded;
}
} // namespace

CostRequest::CostRequest() = default;

QString CostRequest::greenCostStatement()
{
    return QString::fromLatin1(GreenCosts);
}

QString CostRequest::currentCoffeesStatement()
{
    return QString::fromLatin1(CurrentCoffees);
}

// Averages the green costs by weight, pairing ids and weights by index. Weights 60 and 40 with
// costs 3.00 and 4.00 give 0.6 * 3.00 + 0.4 * 4.00 = 3.40. Ids beyond the last weight are ignored,
// and an id without an entry in costs adds 0 while its weight still counts in the sum.
double CostRequest::blendCost(const QList<QVariant> &greenIds, const QList<QVariant> &weights,
                              const QHash<int, double> &costs)
{
    double sum = 0;
    for (const QVariant &weight : weights)
        sum += weight.toDouble();
    // No weights, or weights that add up to zero, leave nothing to divide by. NaN marks the blend
    // as having no cost, which query turns into hasCost.
    if (sum == 0 || !std::isfinite(sum))
        return std::nan("");
    double cost = 0;
    for (int i = 0; i < weights.size(); ++i) {
        const int id = i < greenIds.size() ? greenIds.at(i).toInt() : 0;
        cost += weights.at(i).toDouble() / sum * costs.value(id, 0.0);
    }
    return cost;
}

QList<CostRequest::CostRow> CostRequest::query(QSqlDatabase &db, bool *readable)
{
    // Set before any statement runs, so the early returns below report a failure without setting
    // it again.
    if (readable)
        *readable = false;
    QHash<int, double> costs;
    QList<CostRow> rows;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const auto readCost = [&costs](const QSqlQuery &found) {
        costs.insert(found.value(0).toInt(), found.value(1).toDouble());
    };
    // Rows are read only if the statement ran, and a failure of either step is logged and ends the
    // query with no rows.
    if (!logged(query.exec(greenCostStatement()) && QueryRows::read(query, readCost), query))
        return rows;

    // Columns are read by position and must match the select list of CurrentCoffees: id, name,
    // green ids, green weights, then the low, high and mean ratios.
    const auto readCoffee = [&rows, &costs](const QSqlQuery &found) {
        CostRow row;
        row.id = found.value(0).toInt();
        row.name = found.value(1).toString();
        const double cost = blendCost(sqlArrayToList(found.value(2).toString()),
                                      sqlArrayToList(found.value(3).toString()), costs);
        row.hasCost = std::isfinite(cost);
        // The ratio is green weight per unit of roasted weight, so it scales the blend's cost to
        // one roasted unit: 1.2 * 3.40 = 4.08. A coffee without a cost is still listed, with its
        // cells left blank by tableOf.
        if (row.hasCost) {
            row.minCost = found.value(4).toDouble() * cost;
            row.maxCost = found.value(5).toDouble() * cost;
            row.meanCost = found.value(6).toDouble() * cost;
        }
        rows.append(row);
    };
    if (!logged(query.exec(currentCoffeesStatement()) && QueryRows::read(query, readCoffee), query)) {
        // Coffees read before the failure are dropped, so a partial list is not taken for the
        // whole report.
        rows.clear();
        return rows;
    }
    if (readable)
        *readable = true;
    return rows;
}

std::unique_ptr<ReportRun> CostRequest::makeRun() const
{
    return std::make_unique<CostRun>();
}

void CostRequest::takeRows(ReportRun &run)
{
    // The run must be the one made by makeRun for this cast to hold. Its rows are moved out, so
    // they should not be read from the run afterwards.
    auto &finished = static_cast<CostRun &>(run);
    m_rows = std::move(finished.rows);
    m_readable = finished.readable;
}

ReportTable CostRequest::table() const
{
    return tableOf(m_rows, m_readable);
}

ReportTable CostRequest::tableOf(const QList<CostRow> &rows, bool readable)
{
    // A ratio read from the database may be NaN too.
    const auto money = [](const CostRow &row, double value) {
        // Shows two decimals, or an empty cell when the row has no cost or the value is not
        // finite.
        return row.hasCost && std::isfinite(value) ? QStringLiteral("%1").arg(value, 0, 'f', 2) : QString();
    };
    ReportTable table(QStringLiteral("Cost of Green Coffee for Roasted Coffee"),
                      {QStringLiteral("Coffee"), QStringLiteral("Min Cost"), QStringLiteral("Max Cost"),
                       QStringLiteral("Mean Cost")});
    // The failure row tells a failed read from a successful one that found no current coffees,
    // which gives a table without rows.
    if (!readable) {
        table.addFailureRow(QStringLiteral("The costs could not be read."));
        return table;
    }
    table.reserve(int(rows.size()));
    // The cells follow the order of the column titles above, so change both together.
    for (const CostRow &row : rows)
        table.addRow({row.name, money(row, row.minCost), money(row, row.maxCost), money(row, row.meanCost)});
    return table;
}

QString CostRequest::html() const
{
    return table().html();
}
