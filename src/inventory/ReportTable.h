#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One cell of a report table: plain text, or a link when link is not empty.
// Both hold the text as read; the page escapes them.
struct ReportCell
{
    ReportCell() = default;
    ReportCell(const QString &cellText) : text(cellText) {} // NOLINT: cells are mostly plain text
    ReportCell(const QString &cellText, const QString &cellLink) : text(cellText), link(cellLink) {}

    QString text;
    QString link;
};

using ReportRow = QList<ReportCell>;

// A report page in the shared format: heading, column titles, rows and an
// optional footer. A report fills one from its rows; the page's HTML and the
// view's document are both made from it, so they always show the same.
class ReportTable
{
public:
    enum RowStyle { AlternatingRows, PlainRows };

    ReportTable() = default;
    ReportTable(const QString &heading, const QStringList &columns, RowStyle style = AlternatingRows);

    void reserve(int rows) { m_rows.reserve(rows); }
    void addRow(const ReportRow &cells) { m_rows.append(cells); }
    // The one row of a page whose rows could not be read: the text under
    // the first column, the other cells empty.
    void addFailureRow(const QString &text);
    // The footer: a label under the first column, then one text per
    // remaining column (a total, or empty).
    void setFooter(const QString &label, const QStringList &cells);

    QString heading() const { return m_heading; }
    QStringList columns() const { return m_columns; }
    RowStyle rowStyle() const { return m_style; }
    const QList<ReportRow> &rows() const { return m_rows; }
    bool hasFooter() const { return m_hasFooter; }
    QString footerLabel() const { return m_footerLabel; }
    QStringList footerCells() const { return m_footerCells; }

    // Whether data row `index` (from 0) opens with class "even".
    bool isEvenRow(int index) const { return m_style == AlternatingRows && index % 2 == 1; }

    // The page as one HTML text in the shared format, every text escaped.
    QString html() const;

private:
    QString m_heading;
    QStringList m_columns;
    RowStyle m_style = AlternatingRows;
    QList<ReportRow> m_rows;
    bool m_hasFooter = false;
    QString m_footerLabel;
    QStringList m_footerCells;
};
