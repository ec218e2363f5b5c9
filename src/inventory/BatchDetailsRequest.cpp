/*
 * Turns a batch link into an HTML page about one roast. The constructor splits the link into a
 * machine and a time, and makeRun hands both, with the details held so far, to a BatchDetailsRun.
 * Its execute reads the database through the static query, takeRows copies the outcome back, and
 * html renders it with page. Until takeRows has been called, html shows the details held from
 * before. query and page work on their arguments alone, so they can be used without a link or a
 * run.
 */
#include "BatchDetailsRequest.h"

#include "BoundTexts.h"
#include "QueryRows.h"
#include "ReportHtml.h"
#include "ReportRun.h"
#include "TextHelpers.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace {
// The green names keep the order and the length of the batch's green ids:
// each is numbered as it is unnested and gathered back in that order, and an
// id that names no item keeps its place (as an empty name), so every name
// stays beside its own weight.
const char *const Statement =
    "WITH names AS ( WITH greens AS ( SELECT unnest(unroasted_id) AS gitem, "
    "generate_subscripts(unroasted_id, 1) AS position, machine, time FROM roasting_log "
    "WHERE machine = :machine AND time = :time) "
    "SELECT array_agg((SELECT name FROM items WHERE id = gitem LIMIT 1) || ' (' || gitem || ')' "
    "ORDER BY position) AS green_names, machine, time FROM greens GROUP BY machine, time) "
    "SELECT (SELECT name FROM items WHERE id = roasted_id), duration, names.green_names, "
    "unroasted_quantity, unroasted_total_quantity, roasted_quantity, approval, files, annotation, "
    "(SELECT file FROM files WHERE id = files[1]) AS file, "
    "(SELECT name FROM files WHERE id = files[1]) AS fileName "
    "FROM roasting_log, names "
    "WHERE roasting_log.machine = names.machine AND roasting_log.time = names.time";

// Works on its own copies of the key and the details, so execute does not touch the request that
// made it. It starts from the held details because query may find nothing, and takeRows copies
// details back in either case.
class BatchDetailsRun : public ReportRun
{
public:
    BatchDetailsRun(const QString &machine, const QString &time, const BatchDetailsRequest::Details &held)
        : details(held), m_machine(machine), m_time(time)
    {
    }

    void execute(QSqlDatabase &db) override
    {
        // Both must be empty to skip the statement, which is how the constructor leaves them for a
        // link of another shape. The run then ends with readable still true, so the page appears
        // with the details it held, not with the failure text.
        if (m_machine.isEmpty() && m_time.isEmpty())
            return; // a link that named no batch
        // Without a row the details stay as they were.
        if (const auto found = BatchDetailsRequest::query(db, m_machine, m_time, &readable))
            details = *found;
    }

    BatchDetailsRequest::Details details;
    bool readable = true;

private:
    const QString m_machine;
    const QString m_time;
};

QString th(const QString &label)
{
    // The label goes in as markup without escaping, so pass fixed text here and not a value from
    // the database.
    return QStringLiteral("<th class=\"alignRight\">%1</th>").arg(label);
}
} // namespace

BatchDetailsRequest::BatchDetailsRequest(const QUrl &link)
{
    const QString path = link.path(QUrl::FullyDecoded);
    const QStringList parts = path.split(u'/');
    // The leading slash makes the first part empty: "/batchDetails/7/2024-03-05T14:30:00.123"
    // gives "", "batchDetails", "7" and the time, so machine and time are parts 2 and 3. A path
    // with more or fewer slashes leaves both members empty and is logged below.
    if (parts.size() == 4) {
        m_machine = parts.at(2);
        m_time = parts.at(3);
        return;
    }
    qDebug().noquote() << "Invalid URL: " + link.toString();
    qDebug().noquote() << "Path: " + path;
    qDebug().noquote() << "Parts:";
    for (const QString &part : parts)
        qDebug().noquote() << part;
}

std::optional<BatchDetailsRequest::Details> BatchDetailsRequest::query(QSqlDatabase &db,
                                                                       const QString &machine,
                                                                       const QString &time, bool *readable)
{
    // Stays empty until a row arrives, which tells a batch that was not found from one whose
    // columns are all NULL.
    std::optional<Details> details;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // One batch per machine and time: the first row is the batch.
    const auto readRow = [&details](const QSqlQuery &found) {
        if (details)
            return;
        details = Details();
        // Columns are read by position, so the select list of Statement and these indexes have to
        // change together.
        details->roastedCoffee = found.value(0).toString();
        details->duration = found.value(1).toString();
        details->greenNames = found.value(2).toString();
        details->greenQuantities = found.value(3).toString();
        details->greenTotal = found.value(4).toString();
        details->roastedWeight = found.value(5).toString();
        details->approval = found.value(6).toString();
        details->files = found.value(7).toString();
        details->annotation = found.value(8).toString();
        // The file's bytes are taken as UTF-8; profileXml() encodes the text the same way on the
        // way out.
        details->roastLog = QString::fromUtf8(found.value(9).toByteArray());
        details->fileName = found.value(10).toString();
    };
    // A failed prepare skips the binding and the execution, and its false result still reaches
    // readLogged below.
    bool executed = query.prepare(QString::fromLatin1(Statement));
    if (executed) {
        query.bindValue(QStringLiteral(":machine"), machine);
        query.bindValue(QStringLiteral(":time"), time);
        executed = BoundTexts::exec(query);
    }
    // A row may have been read before the failure, so it is dropped and a failed read never
    // returns details.
    if (!QueryRows::readLogged(query, executed, readRow, readable))
        details.reset();
    return details;
}

QString BatchDetailsRequest::unreadablePage()
{
    return QStringLiteral("<html><p>The batch details could not be read.</p></html>");
}

std::unique_ptr<ReportRun> BatchDetailsRequest::makeRun() const
{
    return std::make_unique<BatchDetailsRun>(m_machine, m_time, m_details);
}

void BatchDetailsRequest::takeRows(ReportRun &run)
{
    // The cast holds because makeRun creates no other kind of run. After a failed statement the
    // details copied here are the ones held earlier, and m_readable is what keeps html from
    // showing them.
    auto &finished = static_cast<BatchDetailsRun &>(run);
    m_details = finished.details;
    m_readable = finished.readable;
}

QString BatchDetailsRequest::html() const
{
    return m_readable ? page(m_time, m_details) : unreadablePage();
}

QString BatchDetailsRequest::page(const QString &time, const Details &details)
{
    using ReportHtml::compose;
    using ReportHtml::escape;
    QString page = QStringLiteral("<html><table><tr>");
    page += compose(QStringLiteral("%1<td>%2</td>%3<td>%4</td></tr>"),
                    {th(QStringLiteral("Roasted Coffee:")), escape(details.roastedCoffee),
                     th(QStringLiteral("Roasted At:")), escape(timestampToSqlText(time))});
    page += compose(QStringLiteral("<tr><td></td><td></td>%1<td>%2</td></tr></table><p></p>"),
                    {th(QStringLiteral("Batch Duration:")), escape(details.duration)});

    page += QStringLiteral("<table><thead><tr><th>Green Coffee</th><th>Weight</th></tr></thead><tbody>");
    const QStringList names = sqlArrayToStringList(details.greenNames);
    const QStringList quantities = sqlArrayToStringList(details.greenQuantities);
    // The two arrays are paired by index, and the longer one sets the number of rows. With three
    // names and two weights the third row has an empty weight, because value(i) past the end of a
    // list gives an empty string.
    const qsizetype count = std::max(names.size(), quantities.size());
    for (qsizetype i = 0; i < count; ++i) {
        page += compose(QStringLiteral("<tr><td>%1</td><td>%2</td></tr>"),
                        {escape(names.value(i)), escape(quantities.value(i))});
    }

    // No green weight: the loss is undefined and shows empty.
    const double green = details.greenTotal.toDouble();
    const double roasted = details.roastedWeight.toDouble();
    // The loss is a share of the green weight: 100 green and 85 roasted give (100 - 85) / 100 *
    // 100 = 15 percent. Text that is not a number converts to 0, so an unreadable green total is
    // handled like a missing one.
    const double loss = (green - roasted) / green * 100;
    const QString lossText =
        green != 0 && std::isfinite(loss) ? numberToText(loss, 2) + QLatin1Char('%') : QString();
    page += compose(QStringLiteral("</tbody><tfoot><tr><th>Green Total:</th><td>%1</td></tr>"
                                   "<tr><th>Roasted Weight:</th><td>%2</td></tr>"
                                   "<tr><th>Weight Loss:</th><td>%3</td></tr></tfoot></table><p></p>"),
                    {escape(details.greenTotal), escape(details.roastedWeight), escape(lossText)});

    page += compose(QStringLiteral("<table><tr>%1<td>%2</td></tr><tr>%3<td>%4</td></tr><tr>%5<td>"),
                    {th(QStringLiteral("Approved:")), escape(details.approval), th(QStringLiteral("Files:")),
                     escape(details.files), th(QStringLiteral("Annotations:"))});
    const QStringList lines = details.annotation.split(u'\n');
    // An annotation without text splits into one empty line, so skipping empty lines also keeps it
    // from adding a div.
    for (const QString &line : lines) {
        if (!line.isEmpty())
            page += compose(QStringLiteral("<div>%1</div>"), {escape(line)});
    }
    page += QStringLiteral("</td></tr></table></html>");
    return page;
}
