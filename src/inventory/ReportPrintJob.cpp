#include "ReportPrintJob.h"

#include "ProgramImageHandler.h"
#include "ReportDocument.h"
#include "ReportTableBuilder.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QPrinter>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>

namespace {
// Rows laid out at a time: a sheet's worth and some, few enough that the
// pass of the event loop that lays them out stays short.
const int RowsPerChunk = 60;

QTextTable *onlyTable(QTextDocument *document)
{
    for (QTextFrame *frame : document->rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            return table;
    }
    return nullptr;
}

// The blocks of a cell (a text with line breaks has several).
template <typename Visit>
void forEachBlock(const QTextTableCell &cell, Visit visit)
{
    const int end = cell.lastCursorPosition().position();
    for (QTextBlock block = cell.firstCursorPosition().block(); block.isValid() && block.position() <= end;
         block = block.next())
        visit(block);
}
} // namespace

// Rows of the page laid out for the sheet width in one table, on one endless
// sheet; edges[i] is where row first + i begins, edges.last() where the last
// ends. Rows meet halfway between the text of one and that of the next.
struct ReportPrintJob::Chunk
{
    std::unique_ptr<ReportDocument> document;
    QTextTable *table = nullptr;
    int first = 0;
    QList<qreal> edges;

    int end() const { return first + int(edges.size()) - 1; }
};

ReportPrintJob::ReportPrintJob(const ReportTable &table, QPrinter &printer)
    : m_printer(printer), m_head(std::make_unique<ReportDocument>())
{
    m_sheetSize = printer.pageRect(QPrinter::DevicePixel).size();
    ProgramImageHandler::install(m_head.get());
    m_builder = std::make_unique<ReportTableBuilder>(m_head.get(), table);
    m_builder->startPrint(printer);
    ReportTableBuilder::layOutForSheets(m_head.get(), printer, false);
    QAbstractTextDocumentLayout *layout = m_head->documentLayout();
    if (QTextTable *titles = onlyTable(m_head.get())) {
        const QRectF box = layout->frameBoundingRect(titles);
        m_titlesTop = box.top();
        m_headBottom = box.bottom();
    } else {
        m_headBottom = layout->documentSize().height();
        m_titlesTop = m_headBottom;
    }
    m_total = int(table.rows().size()) + (table.hasFooter() ? 1 : 0);
}

ReportPrintJob::ReportPrintJob(const QTextDocument &page, QPrinter &printer) : m_printer(printer)
{
    m_sheetSize = printer.pageRect(QPrinter::DevicePixel).size();
    // Parented to a report document only so that its resources, too, come
    // from the program alone; not to the page shown, which a newer page
    // may replace while the job prints.
    m_pageOwner = std::make_unique<ReportDocument>();
    m_page = page.clone(m_pageOwner.get());
    ProgramImageHandler::install(m_page);
    ReportTableBuilder::layOutForSheets(m_page, printer);
    m_total = m_page->pageCount();
}

ReportPrintJob::~ReportPrintJob()
{
    if (m_begun && !m_complete)
        cancel();
}

bool ReportPrintJob::begin()
{
    m_begun = m_painter.begin(&m_printer);
    return m_begun;
}

bool ReportPrintJob::printSheet()
{
    if (m_complete || !m_begun)
        return m_complete;
    if (!m_sheets.isEmpty())
        m_printer.newPage();
    if (m_page) {
        const qreal height = m_page->pageSize().height();
        draw(m_page, m_next * height, (m_next + 1) * height, 0);
        m_sheets.append({Band{Band::Rows, m_next, 1, false, false, 0, height}});
        ++m_next;
    } else {
        printTableSheet();
    }
    if (m_next >= m_total) {
        m_complete = true;
        m_painter.end();
        m_chunks.clear();
    }
    return m_complete;
}

void ReportPrintJob::printTableSheet()
{
    // Rows printed already are let go.
    while (!m_chunks.empty() && m_chunks.front()->end() <= m_next)
        m_chunks.pop_front();
    Sheet sheet;
    const qreal room = m_sheetSize.height();
    // The heading on the first sheet, the column titles on every one.
    const qreal headTop = m_sheets.isEmpty() ? 0 : m_titlesTop;
    draw(m_head.get(), headTop, m_headBottom, 0);
    if (m_sheets.isEmpty() && m_titlesTop > 0)
        sheet.append({Band::Heading, 0, 0, false, false, 0, m_titlesTop});
    sheet.append({Band::Titles, 0, 0, false, false, m_titlesTop - headTop, m_headBottom - m_titlesTop});
    qreal y = m_headBottom - headTop;

    // Whole rows while they fit; a row that does not fit on a sheet of its
    // own is cut between two of its lines.
    Band rows{Band::Rows, m_next, 0, m_rowDone > 0, false, y, 0};
    const Chunk *drawing = nullptr;
    qreal drawTop = 0;
    qreal drawBottom = 0;
    const auto flush = [&] {
        if (drawing)
            draw(drawing->document.get(), drawTop, drawBottom, y - (drawBottom - drawTop));
        drawing = nullptr;
    };
    while (m_next < m_total) {
        Chunk &chunk = chunkFor(m_next);
        const int index = m_next - chunk.first;
        const qreal top = chunk.edges.at(index) + m_rowDone;
        const qreal bottom = chunk.edges.at(index + 1);
        qreal end = bottom;
        if (y + (bottom - top) > room) {
            if (rows.rows > 0)
                break; // on the next sheet
            // Room on a sheet under a heading taller than the sheet: half
            // of one, so that the print comes to an end.
            const qreal space = room - y > 0 ? room - y : room / 2;
            end = cutBetweenLines(chunk, index, top + space);
            if (end <= top) // one line taller than a sheet
                end = top + space;
        }
        if (drawing != &chunk) {
            flush();
            drawing = &chunk;
            drawTop = top;
        }
        drawBottom = end;
        y += end - top;
        ++rows.rows;
        if (end < bottom) {
            m_rowDone = end - chunk.edges.at(index);
            rows.runsOn = true;
            break;
        }
        m_rowDone = 0;
        ++m_next;
    }
    flush();
    rows.height = y - rows.top;
    if (rows.rows > 0)
        sheet.append(rows);
    m_sheets.append(sheet);
}

ReportPrintJob::Chunk &ReportPrintJob::chunkFor(int row)
{
    for (const std::unique_ptr<Chunk> &chunk : m_chunks) {
        if (chunk->first <= row && row < chunk->end())
            return *chunk;
    }

    auto chunk = std::make_unique<Chunk>();
    chunk->document = std::make_unique<ReportDocument>();
    ProgramImageHandler::install(chunk->document.get());
    m_builder->addRowsTo(chunk->document.get(), RowsPerChunk);
    ReportTableBuilder::layOutForSheets(chunk->document.get(), m_printer, false);
    chunk->first = m_laidOutRows;
    chunk->table = onlyTable(chunk->document.get());
    if (QTextTable *table = chunk->table) {
        QAbstractTextDocumentLayout *layout = chunk->document->documentLayout();
        const QRectF box = layout->frameBoundingRect(table);
        chunk->edges.append(box.top());
        qreal above = 0; // the foot of the text of the row above
        for (int r = 0; r < table->rows(); ++r) {
            if (r > 0) {
                const QTextBlock first = table->cellAt(r, 0).firstCursorPosition().block();
                chunk->edges.append((above + layout->blockBoundingRect(first).top()) / 2);
            }
            above = 0;
            for (int c = 0; c < table->columns(); ++c) {
                forEachBlock(table->cellAt(r, c), [&](const QTextBlock &block) {
                    above = std::max(above, layout->blockBoundingRect(block).bottom());
                });
            }
        }
        chunk->edges.append(box.bottom());
    } else {
        chunk->edges.append(0);
    }
    m_laidOutRows = chunk->end();
    if (chunk->edges.size() < 2) {
        // Nothing came of it: the rest of the page is empty.
        m_total = m_laidOutRows;
        chunk->edges = {0, 0};
        chunk->first = row;
    }
    m_chunks.push_back(std::move(chunk));
    return *m_chunks.back();
}

qreal ReportPrintJob::cutBetweenLines(const Chunk &chunk, int index, qreal limit) const
{
    // The lowest place above `limit` that no line of the row's text crosses.
    QAbstractTextDocumentLayout *layout = chunk.document->documentLayout();
    qreal cut = limit;
    bool moved = true;
    while (moved) {
        moved = false;
        for (int c = 0; c < chunk.table->columns(); ++c) {
            forEachBlock(chunk.table->cellAt(index, c), [&](const QTextBlock &block) {
                const qreal blockTop = layout->blockBoundingRect(block).top();
                const QTextLayout *lines = block.layout();
                for (int l = 0; l < lines->lineCount(); ++l) {
                    const QTextLine line = lines->lineAt(l);
                    const qreal top = blockTop + line.y();
                    if (top < cut && top + line.height() > cut) {
                        cut = top;
                        moved = true;
                    }
                }
            });
        }
    }
    return cut;
}

void ReportPrintJob::draw(QTextDocument *document, qreal top, qreal bottom, qreal y)
{
    if (bottom <= top)
        return;
    m_painter.save();
    m_painter.translate(0, y - top);
    document->drawContents(&m_painter, QRectF(0, top, m_sheetSize.width(), bottom - top));
    m_painter.restore();
}

void ReportPrintJob::cancel()
{
    if (!m_begun || m_complete)
        return;
    m_complete = true;
    m_chunks.clear();
    // Printers that can drop a job do so; a file printed into would keep
    // the sheets so far, as if they were all.
    m_printer.abort();
    m_painter.end();
    if (m_printer.outputFormat() == QPrinter::PdfFormat && !m_printer.outputFileName().isEmpty())
        QFile::remove(m_printer.outputFileName());
}
