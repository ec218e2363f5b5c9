/*
 * Sums roasted weight per coffee in the database and turns the sums into a report table of rates.
 * makeRun() freezes the day count and end day in a run, the run's execute() fills its rows through
 * query(), and takeRows() moves them into the request. table() and html() then work from those
 * held rows, so a scale or unit change needs no new query.
 */
#include "RecentProductionRequest.h"

#include "PoundsPerKilogram.h"
#include "QueryRows.h"
#include "ReportHtml.h"
#include "ReportRun.h"
#include "ReportTable.h"

#include <QMetaType>
#include <QSqlQuery>
#include <QVariant>

namespace {
// Carries its own copy of the day count, so a later setDays() cannot separate the rows from the
// count they were read with.
class ProductionRun : public ReportRun
{
public:
    ProductionRun(int days, const ReportDay &day) : days(days), m_day(day) {}
    void execute(QSqlDatabase &db) override { rows = RecentProductionRequest::query(db, days, m_day, &readable); }

    const int days;
    QList<RecentProductionRequest::ProductionRow> rows;
    bool readable = false;

private:
    const ReportDay m_day;
};
} // namespace

RecentProductionRequest::RecentProductionRequest()
{
    qRegisterMetaType<RecentProductionRequest::WeightUnit>();
}

double RecentProductionRequest::divisor(WeightUnit unit)
{
    return unit == Kilograms ? PoundsPerKilogram : 1.0;
}

// With 28 days the condition becomes the end day minus integer '28', and the comparison is strict.
QString RecentProductionRequest::statement(int days, const ReportDay &day)
{
    // The count is an integer the program holds; no typed text gets here.
    return QStringLiteral("SELECT (SELECT name FROM items WHERE id = roasted_id), sum(roasted_quantity) "
                          "FROM roasting_log WHERE time > %1 - integer '%2' AND roasted_quantity > 0 "
                          "GROUP BY roasted_id ORDER BY name ASC")
        .arg(day.sql())
        .arg(days);
}

QList<RecentProductionRequest::ProductionRow> RecentProductionRequest::query(QSqlDatabase &db, int days,
                                                                              const ReportDay &day, bool *readable)
{
    QList<ProductionRow> rows;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const auto readRow = [&rows](const QSqlQuery &found) {
        rows.append({found.value(0).toString(), found.value(1).toDouble()});
    };
    const bool executed = query.prepare(statement(days, day)) && query.exec();
    // Rows are appended one by one, so a failure part way could leave some behind; clearing them
    // keeps a partial sum from passing as a result.
    if (!QueryRows::readLogged(query, executed, readRow, readable))
        rows.clear();
    return rows;
}

void RecentProductionRequest::setDays(int days)
{
    if (days == m_days)
        return;
    m_days = days;
    // Before the first load the count is only stored, and takeRows() compares it once that result
    // arrives.
    if (isLoaded())
        post();
}

void RecentProductionRequest::setScale(int days)
{
    if (days == m_scale)
        return;
    m_scale = days;
    if (isLoaded())
        Q_EMIT refresh();
}

void RecentProductionRequest::setUnit(RecentProductionRequest::WeightUnit unit)
{
    if (unit == m_unit)
        return;
    m_unit = unit;
    if (isLoaded())
        Q_EMIT refresh();
}

std::unique_ptr<ReportRun> RecentProductionRequest::makeRun() const
{
    return std::make_unique<ProductionRun>(m_days, m_day);
}

void RecentProductionRequest::takeRows(ReportRun &run)
{
    // The cast relies on makeRun() creating nothing but ProductionRun.
    auto &finished = static_cast<ProductionRun &>(run);
    m_rows = std::move(finished.rows);
    m_rowsDays = finished.days;
    m_readable = finished.readable;
    // Before the first result a new count is only kept; its rows follow the
    // first page.
    if (!isLoaded() && m_rowsDays != m_days)
        post();
}

ReportTable RecentProductionRequest::table() const
{
    return tableOf(m_rows, m_rowsDays, m_scale, m_unit, m_readable);
}

ReportTable RecentProductionRequest::tableOf(const QList<ProductionRow> &rows, int rowsDays, int scale,
                                             WeightUnit unit, bool readable)
{
    using ReportHtml::number;
    ReportTable table(QStringLiteral("Recent Production"),
                      {QStringLiteral("Roasted Coffee"), QStringLiteral("Production")});
    // A failed read gets its own row and no footer, so it cannot be mistaken for a period without
    // production.
    if (!readable) {
        table.addFailureRow(QStringLiteral("The production could not be read."));
        return table;
    }
    table.reserve(int(rows.size()));
    double total = 0;
    for (const ProductionRow &row : rows) {
        // For example, 280 pounds read over 28 days at a scale of 7 give 280 / 28 * 7 = 70 pounds,
        // or about 31.8 in kilograms.
        const double production = row.quantity / rowsDays * scale / divisor(unit);
        table.addRow({row.roastedCoffee, number(production)});
        // The total adds the values before number() formats them.
        total += production;
    }
    table.setFooter(QStringLiteral("Total:"), {number(total)});
    return table;
}

QString RecentProductionRequest::html() const
{
    return table().html();
}
