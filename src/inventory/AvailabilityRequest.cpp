#include "AvailabilityRequest.h"

#include "QueryRows.h"
#include "ReportHtml.h"
#include "ReportRun.h"
#include "ReportTable.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtDebug>

namespace {
// The rate and run-out date of the view coffee_history, computed once per
// listed item by one aggregate over its use rows instead of evaluating the
// view (and its time_range calls) per sub-select. Same rows: the view lists
// only coffees with use rows, and its time range for an item in stock runs
// from the first use to today. The bag size and cost stay sub-selects, so a
// second row of either still fails the statement.
// The rate and the run-out come from sums and ratios of weights that each
// pass entry, so no entry bound keeps them small: the rate is rounded as the
// view's numeric(10,2) rounds it, without its limit, and a run-out after the
// last day a date is read back as (9999-12-31) is none, not a failed report.
const char *const Statement =
    "SELECT items.name || ' (' || items.id || ')', items.quantity, "
    "(SELECT conversion FROM lb_bag_conversion WHERE item = items.id), "
    "(SELECT cost FROM purchase WHERE item = items.id), "
    "round(history.daily_use, 2), "
    "CASE WHEN history.daily_use > 0 "
    "AND round(items.quantity / history.daily_use) <= DATE '9999-12-31' - %1 "
    "THEN %1 + (items.quantity / history.daily_use)::integer END "
    "FROM items LEFT JOIN LATERAL ("
    "SELECT CASE WHEN days > 0 THEN used / days::numeric END AS daily_use "
    "FROM (SELECT sum(quantity) AS used, %1 - min(\"time\")::date + 1 AS days FROM use "
    "WHERE item = items.id AND EXISTS (SELECT 1 FROM coffees WHERE coffees.id = items.id)) AS totals"
    ") AS history ON true "
    "WHERE items.quantity > 0";

class AvailabilityRun : public ReportRun
{
public:
    explicit AvailabilityRun(const ReportDay &day) : m_day(day) {}
    void execute(QSqlDatabase &db) override { rows = AvailabilityRequest::query(db, m_day, &readable); }

    QList<AvailabilityRequest::AvailabilityRow> rows;
    bool readable = false;

private:
    const ReportDay m_day;
};
} // namespace

AvailabilityRequest::AvailabilityRequest() = default;

QString AvailabilityRequest::statement(const ReportDay &day)
{
    return QString::fromLatin1(Statement).arg(day.sql());
}

QList<AvailabilityRequest::AvailabilityRow> AvailabilityRequest::query(QSqlDatabase &db, const ReportDay &day,
                                                                      bool *readable)
{
    QList<AvailabilityRow> rows;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const auto readRow = [&rows](const QSqlQuery &found) {
        AvailabilityRow row;
        row.coffee = found.value(0).toString();
        row.quantity = found.value(1).toDouble();
        row.bagConversion = found.value(2).toDouble();
        row.unitCost = found.value(3).toDouble();
        row.useRate = found.value(4).toDouble();
        row.availability = found.value(5).isNull() ? QString() : found.value(5).toDate().toString(Qt::ISODate);
        rows.append(row);
    };
    const bool executed = query.prepare(statement(day)) && query.exec();
    if (!QueryRows::readLogged(query, executed, readRow, readable))
        rows.clear();
    return rows;
}

std::unique_ptr<ReportRun> AvailabilityRequest::makeRun() const
{
    return std::make_unique<AvailabilityRun>(m_day);
}

void AvailabilityRequest::takeRows(ReportRun &run)
{
    auto &finished = static_cast<AvailabilityRun &>(run);
    m_rows = std::move(finished.rows);
    m_readable = finished.readable;
}

ReportTable AvailabilityRequest::table() const
{
    return tableOf(m_rows, m_readable);
}

ReportTable AvailabilityRequest::tableOf(const QList<AvailabilityRow> &rows, bool readable)
{
    using ReportHtml::number;
    ReportTable table(QStringLiteral("Inventory and Availability"),
                      {QStringLiteral("Coffee"), QStringLiteral("Stock"), QStringLiteral("Bags"),
                       QStringLiteral("Unit Cost"), QStringLiteral("Stock Cost"), QStringLiteral("Use Rate"),
                       QStringLiteral("Availability")});
    // No totals either: a sum over rows that were not read is no total.
    if (!readable) {
        table.addFailureRow(QStringLiteral("The stock could not be read."));
        return table;
    }
    table.reserve(int(rows.size()));
    double totalStock = 0;
    double totalCost = 0;
    for (const AvailabilityRow &row : rows) {
        // Without a bag size (or a size of 0) there is no bag count: the
        // number helper leaves the cell empty for the infinite quotient.
        const double stockCost = row.unitCost * row.quantity;
        table.addRow({row.coffee, number(row.quantity), number(row.quantity / row.bagConversion),
                      number(row.unitCost), number(stockCost), number(row.useRate), row.availability});
        totalStock += row.quantity;
        totalCost += stockCost;
    }
    table.setFooter(QStringLiteral("Totals:"),
                    {number(totalStock), QString(), QString(), number(totalCost), QString(), QString()});
    return table;
}

QString AvailabilityRequest::html() const
{
    return table().html();
}
