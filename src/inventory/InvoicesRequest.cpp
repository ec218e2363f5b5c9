#include "InvoicesRequest.h"

#include "QueryRows.h"
#include "ReportRun.h"
#include "ReportTable.h"

#include <QSqlQuery>
#include <QVariant>

namespace {
// Ordered by the stored time, not by the date column of the same name, so
// that invoices of one day come newest first too.
const char *const Statement =
    "SELECT id, \"time\"::date, vendor, invoice, "
    "(SELECT sum(cost) FROM invoice_items WHERE invoice_id = id)::numeric(12,2) AS cost "
    "FROM invoices %1 ORDER BY invoices.\"time\" DESC, id DESC";
// From midnight of the start day up to, not including, midnight after the
// end day.
const char *const RangeFilter = "WHERE \"time\" >= :startDate AND \"time\" < :endDate";

class InvoicesRun : public ReportRun
{
public:
    InvoicesRun(const QDate &start, const QDate &end) : m_start(start), m_end(end) {}
    void execute(QSqlDatabase &db) override { readable = InvoicesRequest::query(db, m_start, m_end, &rows); }

    QList<InvoicesRequest::InvoiceRow> rows;
    bool readable = false;

private:
    const QDate m_start;
    const QDate m_end;
};
} // namespace

InvoicesRequest::InvoicesRequest() = default;

QString InvoicesRequest::statement(const QDate &start, const QDate &end)
{
    return rangedStatement(Statement, RangeFilter, start, end);
}

bool InvoicesRequest::query(QSqlDatabase &db, const QDate &start, const QDate &end, QList<InvoiceRow> *rows)
{
    rows->clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The rounded total as the database writes it ("22.35", "20.00").
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    const auto readRow = [rows](const QSqlQuery &found) {
        InvoiceRow row;
        row.id = found.value(0).toInt();
        row.date = found.value(1).toDate().toString(Qt::ISODate);
        row.vendor = found.value(2).toString();
        row.invoice = found.value(3).toString();
        row.cost = found.value(4).isNull() ? QString() : found.value(4).toString();
        rows->append(row);
    };
    const bool executed = execRanged(query, statement(start, end), start, end, Qt::ISODate);
    const bool read = QueryRows::readLogged(query, executed, readRow, nullptr);
    if (!read)
        rows->clear();
    return read;
}

std::unique_ptr<ReportRun> InvoicesRequest::makeRun() const
{
    return std::make_unique<InvoicesRun>(startDate(), endDate());
}

void InvoicesRequest::takeRows(ReportRun &run)
{
    auto &finished = static_cast<InvoicesRun &>(run);
    m_rows = std::move(finished.rows);
    m_readable = finished.readable;
}

ReportTable InvoicesRequest::table() const
{
    return tableOf(m_rows, m_readable);
}

ReportTable InvoicesRequest::tableOf(const QList<InvoiceRow> &rows, bool readable)
{
    ReportTable table(QStringLiteral("Invoices"),
                      {QStringLiteral("Date"), QStringLiteral("Vendor"), QStringLiteral("Invoice"),
                       QStringLiteral("Cost")},
                      ReportTable::PlainRows);
    // A failed run must not leave the invoices of another range under the
    // new one: the page says so instead.
    if (!readable) {
        table.addFailureRow(QStringLiteral("The invoices could not be read."));
        return table;
    }
    table.reserve(int(rows.size()));
    for (const InvoiceRow &row : rows)
        table.addRow({ReportCell(row.date, QString::number(row.id)), row.vendor, row.invoice, row.cost});
    return table;
}

QString InvoicesRequest::html() const
{
    return table().html();
}
