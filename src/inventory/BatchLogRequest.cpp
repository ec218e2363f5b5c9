#include "BatchLogRequest.h"

#include "QueryRows.h"
#include "ReportHtml.h"
#include "ReportRun.h"
#include "ReportTable.h"
#include "TextHelpers.h"

#include <QSqlQuery>
#include <QVariant>

namespace {
// One join instead of a sub-select per batch: the names come from one pass
// over the items (and the tables that inherit from it), which is what keeps
// a lifetime log of years of batches fast. Same rows, same order. The time
// comes as the text of its stored value, in the form a date-time value gives
// ("2024-03-05T14:30:00.123"), without the trip through the local time zone,
// which is slow and moves a time in a clock change's gap by an hour.
const char *const Statement =
    "SELECT to_char(roasting_log.time, 'YYYY-MM-DD\"T\"HH24:MI:SS.MS'), roasting_log.machine, roasting_log.files, items.name, "
    "roasting_log.unroasted_total_quantity, roasting_log.roasted_quantity "
    "FROM roasting_log LEFT JOIN items ON items.id = roasting_log.roasted_id %1 "
    "ORDER BY roasting_log.time DESC";
const char *const RangeFilter =
    "WHERE roasting_log.time > :startDate AND roasting_log.time < :endDate";

class BatchLogRun : public ReportRun
{
public:
    BatchLogRun(const QDate &start, const QDate &end) : m_start(start), m_end(end) {}

    void execute(QSqlDatabase &db) override { rows = BatchLogRequest::query(db, m_start, m_end, &readable); }

    QList<BatchLogRequest::Row> rows;
    bool readable = false;

private:
    const QDate m_start;
    const QDate m_end;
};
} // namespace

BatchLogRequest::BatchLogRequest() = default;

QString BatchLogRequest::statement(const QDate &start, const QDate &end)
{
    return rangedStatement(Statement, RangeFilter, start, end);
}

QList<BatchLogRequest::Row> BatchLogRequest::query(QSqlDatabase &db, const QDate &start, const QDate &end,
                                                   bool *readable)
{
    QList<Row> rows;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const auto readRow = [&rows](const QSqlQuery &found) {
        Row row;
        row.time = found.value(0).toString();
        row.machine = found.value(1).toInt();
        row.files = found.value(2).toString();
        row.roastedCoffee = found.value(3).toString();
        row.greenTotal = found.value(4).toDouble();
        row.roastedQuantity = found.value(5).toDouble();
        rows.append(row);
    };
    const bool executed = execRanged(query, statement(start, end), start, end, Qt::TextDate);
    if (!QueryRows::readLogged(query, executed, readRow, readable))
        rows.clear();
    return rows;
}

QString BatchLogRequest::detailsLink(int machine, const QString &time)
{
    return QStringLiteral("quirel:/batchDetails/%1/%2").arg(QString::number(machine), time);
}

std::unique_ptr<ReportRun> BatchLogRequest::makeRun() const
{
    return std::make_unique<BatchLogRun>(startDate(), endDate());
}

void BatchLogRequest::takeRows(ReportRun &run)
{
    auto &finished = static_cast<BatchLogRun &>(run);
    m_rows = std::move(finished.rows);
    m_readable = finished.readable;
}

ReportTable BatchLogRequest::tableOf(const QList<Row> &rows, bool readable)
{
    ReportTable table(QStringLiteral("Batch Log"),
                      {QStringLiteral("Time"), QStringLiteral("Files"), QStringLiteral("Roasted Coffee"),
                       QStringLiteral("Green Weight"), QStringLiteral("Roasted Weight"),
                       QStringLiteral("% Loss")});
    if (!readable) {
        table.addFailureRow(QStringLiteral("The batches could not be read."));
        return table;
    }
    table.reserve(int(rows.size()));
    for (const Row &row : rows) {
        // No weight of green coffee: no loss to show.
        const double loss = (row.greenTotal - row.roastedQuantity) / row.greenTotal * 100;
        const QString lossText = ReportHtml::number(loss);
        table.addRow({ReportCell(timestampToSqlText(row.time), detailsLink(row.machine, row.time)),
                      row.files, row.roastedCoffee, ReportHtml::number(row.greenTotal),
                      ReportHtml::number(row.roastedQuantity),
                      lossText.isEmpty() ? QString() : lossText + QLatin1Char('%')});
    }
    return table;
}

ReportTable BatchLogRequest::table() const
{
    return tableOf(m_rows, m_readable);
}

QString BatchLogRequest::html() const
{
    return table().html();
}
