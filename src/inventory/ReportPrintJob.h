#pragma once

#include "ReportTable.h"

#include <QList>
#include <QPainter>

#include <deque>
#include <memory>

class QPrinter;
class QTextDocument;
class ReportDocument;
class ReportTableBuilder;

// One print of a report page, a sheet at a time, so that years of batches
// print from the event loop and the print can stop between two sheets.
//
// A table page is laid out for the printer from its rows, some sixty at a
// time and each row once; the sheets are cut from those layouts between two
// rows, every sheet under the column titles. A row taller than a sheet runs
// on over the next ones, cut between two lines of its text. Any other page
// is laid out whole for the sheets and printed page by page.
class ReportPrintJob
{
public:
    ReportPrintJob(const ReportTable &table, QPrinter &printer);
    ReportPrintJob(const QTextDocument &page, QPrinter &printer);
    // A job stopped before its end is cancelled.
    ~ReportPrintJob();

    ReportPrintJob(const ReportPrintJob &) = delete;
    ReportPrintJob &operator=(const ReportPrintJob &) = delete;

    // Starts painting on the printer; false when it cannot be painted on.
    bool begin();
    // Prints the next sheet; returns whether the job is complete (the
    // printer then has every sheet).
    bool printSheet();
    bool isComplete() const { return m_complete; }
    // Ends the job without its remaining sheets: the printer is told to
    // drop it, and a file it was printing into is removed.
    void cancel();

    // How far the job has come, in rows of a table page (the footer one of
    // them) or in pages, out of total().
    int done() const { return m_next; }
    int total() const { return m_total; }

    // What a printed sheet shows, top down: the heading (on the first
    // sheet), the column titles and the rows, each a band of the sheet.
    struct Band
    {
        enum Kind { Heading, Titles, Rows };
        Kind kind = Rows;
        int firstRow = 0; // rows of the page, the footer after the last
        int rows = 0;
        bool continued = false; // the first row's text began on an earlier sheet
        bool runsOn = false;    // the last row's text goes on on the next sheet
        qreal top = 0;          // on the sheet, device pixels
        qreal height = 0;
    };
    using Sheet = QList<Band>;
    const QList<Sheet> &sheets() const { return m_sheets; }
    // The height of a sheet's printable area (device pixels).
    qreal sheetHeight() const { return m_sheetSize.height(); }

private:
    struct Chunk;

    Chunk &chunkFor(int row);
    void printTableSheet();
    void draw(QTextDocument *document, qreal top, qreal bottom, qreal y);
    qreal cutBetweenLines(const Chunk &chunk, int index, qreal limit) const;

    QPrinter &m_printer;
    QPainter m_painter;
    QSizeF m_sheetSize;
    bool m_begun = false;
    bool m_complete = false;
    int m_next = 0; // the next row (or page) to print
    int m_total = 0;
    QList<Sheet> m_sheets;

    // A table page.
    std::unique_ptr<ReportTableBuilder> m_builder;
    std::unique_ptr<ReportDocument> m_head; // heading and column titles
    qreal m_titlesTop = 0;
    qreal m_headBottom = 0;
    std::deque<std::unique_ptr<Chunk>> m_chunks;
    int m_laidOutRows = 0;
    qreal m_rowDone = 0; // of the next row, the height printed already

    // Any other page: a copy, owned by m_pageOwner.
    std::unique_ptr<ReportDocument> m_pageOwner;
    QTextDocument *m_page = nullptr;
};
