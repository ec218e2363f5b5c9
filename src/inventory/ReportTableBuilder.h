#pragma once

#include "ReportTable.h"

#include <QFont>
#include <QList>
#include <QTextCharFormat>
#include <QTextLength>
#include <QTextTableCellFormat>
#include <QTextTableFormat>

class QPaintDevice;
class QTextBlock;
class QTextCursor;
class QTextTable;
class QPrinter;
class QTextDocument;

// Builds the document of a report table in the shared page format, as a run
// of consecutive tables of the same fixed column widths. One table of many
// thousand rows is laid out at once and costs a HTML import per row; short
// tables filled through a cursor are laid out only as they come into view.
//
// start() imports the heading, the column titles and the first rows as HTML,
// under the report style sheet, and takes the formats of the page from that
// import; every further call of addRows() appends one more table with those
// same formats. The look is the one the style sheet gives the page. A page
// for the screen puts the rest in as stand-ins (addStandIns) and builds each
// part in its place (buildPart), in any order.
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
    // Whether every row of the page is in the document's tables.
    bool isComplete() const { return m_next >= m_table.rows().size() && m_footerDone && m_standIns == 0; }

    // Puts the rows not in the document yet into it as stand-ins (see
    // ReportPageMap), a part of RowsPerTable rows each, which cost next to
    // nothing to lay out. Their heights come from the head's rows, so the
    // document must be laid out: shown in a view.
    void addStandIns();
    // Builds the table of the part that `standIn` stands for in its place.
    void buildPart(const QTextBlock &standIn);
    // Fits the tables built so far and every one still to come into
    // `width` (as fitToWidth): a page that is shown fitted needs no edit of
    // its tables.
    void fitTo(qreal width);

    // Print side. Makes the document the head of the page for the sheets of
    // `printer`: the heading and the column titles, the columns fitted to
    // the sheet with the printer's own font metrics (the screen's are
    // narrower, and every time would wrap). Where even the widest words of
    // the columns do not fit, the widest columns give up room and their
    // texts break inside words: every column stays on the sheet.
    void startPrint(QPrinter &printer);
    // Appends the next `count` rows (and the footer after the last) to
    // `chunk` as one table of the page's columns; returns whether the page
    // is complete.
    bool addRowsTo(QTextDocument *chunk, int count);
    // Lays the document out for the sheets of `printer` (device pixels),
    // one endless sheet when `paginated` is false.
    static void layOutForSheets(QTextDocument *document, QPrinter &printer, bool paginated = true);

    // Gives every table of the page its natural column widths when they fit
    // into `width` (in the units of the document's fixed lengths), else the
    // same shares of the full width, so that all tables of the page keep
    // lining up and none runs off the page or the view. Column titles wrap
    // first, then names between words; times and numbers stay whole.
    static void fitToWidth(QTextDocument *document, qreal width);
    // The width the tables of a page take, in the units of fixed widths; 0
    // for a document of no page table.
    static qreal pageWidth(QTextDocument *document);
    // Whether fitToWidth would change any table of the document.
    static bool needsFitting(QTextDocument *document, qreal width);

    static constexpr int FirstRows = 60;
    static constexpr int RowsPerTable = 100;

private:
    struct CellLook
    {
        QTextTableCellFormat cell;
        QTextBlockFormat block;
        QTextCharFormat text;
    };

    // The column widths of a page table fitted to `width`; empty for a table
    // of no page. Columns keep their widest word, except `onSheet`: a sheet
    // cannot scroll, and there the widest words give way.
    static QVector<QTextLength> fittedWidths(const QTextTableFormat &format, qreal width, bool onSheet = false);

    struct Widths
    {
        QVector<QTextLength> natural;
        QVector<QTextLength> rows; // every row on one line, the titles wrapped
        QVector<QTextLength> minimum;
    };
    // Measured with the metrics of `device`, or the screen's.
    Widths columnWidths(QPaintDevice *device = nullptr) const;
    void fitColumns(const Widths &widths);
    // start() with the formats and widths already taken.
    void startWithFormats(int firstRows);
    void takeFormats();
    bool appendTable(QTextDocument *document, int count);
    // Inserts the table of `count` rows from row `first` (and the footer)
    // at `cursor`, whose block becomes the line before it.
    QTextTable *insertTable(QTextCursor &cursor, int first, int count, bool footer);
    void fillCell(QTextTable *table, int row, int column, const ReportCell &cell, const CellLook &look);
    // Fills `count` rows of the page from row `first` into the table from
    // its row `at`, and the footer into its row `at`.
    void fillRows(QTextTable *table, int at, int first, int count);
    void fillFooter(QTextTable *table, int at);

    QTextDocument *m_document;
    ReportTable m_table;
    int m_next = 0;
    bool m_footerDone = false;
    int m_standIns = 0;

    QTextTableFormat m_tableFormat;
    QTextBlockFormat m_gapFormat;
    QTextCharFormat m_gapCharFormat;
    QList<CellLook> m_plainColumns;
    QList<CellLook> m_evenColumns;
    QList<CellLook> m_footer;
    QFont m_headFont;
    QFont m_cellFont;
    qreal m_padding = 0;
};
