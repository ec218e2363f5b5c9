#pragma once

#include "ReportTable.h"

#include <QFont>
#include <QList>
#include <QTextCharFormat>
#include <QTextLength>
#include <QTextTableCellFormat>
#include <QTextTableFormat>

class QTextDocument;

// Builds the document of a report table in the shared page format, as a run
// of consecutive tables of the same fixed column widths. One table of many
// thousand rows is laid out at once and costs a HTML import per row; short
// tables filled through a cursor are laid out only as they come into view.
//
// start() imports the heading, the column titles and the first rows as HTML,
// under the report style sheet, and takes the formats of the page from that
// import; every further call of addRows() appends one more table with those
// same formats. The look is the one the style sheet gives the page.
class ReportTableBuilder
{
public:
    ReportTableBuilder(QTextDocument *document, const ReportTable &table);

    // Replaces the document's content by the head of the page and its first
    // rows.
    void start(int firstRows = FirstRows);
    // Appends up to `count` further rows (and the footer after the last);
    // returns whether the page is complete.
    bool addRows(int count);
    bool isComplete() const { return m_next >= m_table.rows().size() && m_footerDone; }

    // Replaces the document's content by the whole page as one table, the
    // way its HTML gives it (column widths by content, the column titles
    // repeated at the top of every printed sheet). Fast to build, but laid
    // out at once: for printing, which lays out every sheet anyway.
    void buildOneTable();
    // The whole page for printing: one table as above while it is short;
    // longer pages, whose one table would take minutes to lay out, as
    // tables of PrintRowsPerTable rows, each beginning a sheet with its own
    // column titles.
    void buildForPrint();

    // Gives every table of the page its natural column widths when they fit
    // into `width` (in the units of the document's fixed lengths), else the
    // same shares of the full width, so that all tables of the page keep
    // lining up and none runs off the page or the view.
    static void fitToWidth(QTextDocument *document, qreal width);
    // Whether fitToWidth would change any table of the document.
    static bool needsFitting(QTextDocument *document, qreal width);

    static constexpr int FirstRows = 60;
    static constexpr int RowsPerTable = 200;
    static constexpr int PrintRowsPerTable = 1000;

private:
    struct CellLook
    {
        QTextTableCellFormat cell;
        QTextBlockFormat block;
        QTextCharFormat text;
    };

    // The column widths of a page table fitted to `width`; empty for a table
    // of no page.
    static QVector<QTextLength> fittedWidths(const QTextTableFormat &format, qreal width);

    struct Widths
    {
        QVector<QTextLength> natural;
        QVector<QTextLength> minimum;
    };
    Widths columnWidths() const;
    void takeFormats();
    bool appendTable(int count, bool onNewSheet);
    void fillCell(class QTextTable *table, int row, int column, const ReportCell &cell, const CellLook &look);
    // Fills `count` rows of the page from row `first` into the table from
    // its row `at`, and the footer into its row `at`.
    void fillRows(QTextTable *table, int at, int first, int count);
    void fillFooter(QTextTable *table, int at);

    QTextDocument *m_document;
    ReportTable m_table;
    int m_next = 0;
    bool m_footerDone = false;

    QTextTableFormat m_tableFormat;
    QTextBlockFormat m_gapFormat;
    QTextCharFormat m_gapCharFormat;
    QList<CellLook> m_headColumns;
    QList<CellLook> m_plainColumns;
    QList<CellLook> m_evenColumns;
    QList<CellLook> m_footer;
    QFont m_headFont;
    QFont m_cellFont;
    qreal m_padding = 0;
};
