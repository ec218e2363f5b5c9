/*
 * Gathers a report's heading, column titles, rows and optional footer, and writes them out as one
 * HTML string. Rows keep the order they were added in, and writing changes no state.
 * ReportTableBuilder imports this HTML and reads cell formats by position, so titles, rows and
 * footer must stay in that order.
 */
#include "ReportTable.h"

#include "ReportHtml.h"

ReportTable::ReportTable(const QString &heading, const QStringList &columns, RowStyle style)
    : m_heading(heading), m_columns(columns), m_style(style)
{
}

void ReportTable::addFailureRow(const QString &text)
{
    ReportRow row{ReportCell(text)};
    for (qsizetype column = 1; column < m_columns.size(); ++column)
        row.append(ReportCell());
    m_rows.append(row);
}

void ReportTable::setFooter(const QString &label, const QStringList &cells)
{
    // A flag of its own, so a footer with an empty label still gets its row.
    m_hasFooter = true;
    m_footerLabel = label;
    m_footerCells = cells;
}

QString ReportTable::html() const
{
    using ReportHtml::escape;
    QString page;
    // A size estimate only: 60 rows reserve 256 + 60 * 160 = 9856 characters, and longer text
    // still grows the string.
    page.reserve(256 + int(m_rows.size()) * 160);
    page += QLatin1String("<html><div class=\"title\">");
    page += escape(m_heading);
    page += QLatin1String("</div><div>&nbsp;</div><table><thead><tr>");
    for (const QString &column : m_columns) {
        page += QLatin1String("<th class=\"head\">");
        page += escape(column);
        page += QLatin1String("</th>");
    }
    // The import counts the thead rows as header rows, which the builder carries over into its own
    // table format.
    page += QLatin1String("</tr></thead><tbody>");
    for (int i = 0; i < m_rows.size(); ++i) {
        page += isEvenRow(i) ? QLatin1String("<tr class=\"even\">") : QLatin1String("<tr>");
        for (const ReportCell &cell : m_rows.at(i)) {
            page += QLatin1String("<td>");
            if (cell.link.isEmpty()) {
                page += escape(cell.text);
            } else {
                page += QLatin1String("<a href=\"");
                page += ReportHtml::href(cell.link);
                page += QLatin1String("\">");
                page += escape(cell.text);
                page += QLatin1String("</a>");
            }
            page += QLatin1String("</td>");
        }
        page += QLatin1String("</tr>");
    }
    page += QLatin1String("</tbody>");
    if (m_hasFooter) {
        page += QLatin1String("<tfoot><tr><th class=\"foot\">");
        page += escape(m_footerLabel);
        page += QLatin1String("</th>");
        // Cells are neither padded nor cut here: four columns need three, since the label fills
        // the first.
        for (const QString &cell : m_footerCells) {
            page += QLatin1String("<td class=\"foot\">");
            page += escape(cell);
            page += QLatin1String("</td>");
        }
        page += QLatin1String("</tr></tfoot>");
    }
    page += QLatin1String("</table></html>");
    return page;
}
