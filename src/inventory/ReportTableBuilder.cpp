#include "ReportTableBuilder.h"

#include "ReportDocument.h"
#include "ReportPageMap.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <cmath>

namespace {
// Texts measured per column for its width: the longest by length, which in
// practice are the widest (dates, weights and names of one column share a
// shape). A handful of spare pixels absorbs the rest.
const int MeasuredPerColumn = 64;
// The column widths of a page table, kept in its format: each text on one
// line, and each column no narrower than its widest word.
const int NaturalWidths = QTextFormat::UserProperty + 1;
const int MinimumWidths = QTextFormat::UserProperty + 2;
// Each row on one line, the column titles broken between words.
const int RowWidths = QTextFormat::UserProperty + 3;
const qreal SparePixels = 2.0;
// The resolution fixed widths are given in; the layout scales them to the
// device's.
const qreal ScreenDpi = 96.0;
// Room kept free at the foot of a sheet for the line between two tables
// and a little to spare, in screen pixels.
const qreal SheetFootPixels = 4.0;

// A time, a weight or a list of file numbers: read as one, never broken
// over two lines.
bool isFigure(const QString &text)
{
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
}

QTextTable *firstTable(QTextDocument *document)
{
    const QList<QTextFrame *> frames = document->rootFrame()->childFrames();
    for (QTextFrame *frame : frames) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            return table;
    }
    return nullptr;
}

ReportTable headPart(const ReportTable &table, int rows, bool withFooter)
{
    ReportTable part(table.heading(), table.columns(), table.rowStyle());
    const int count = std::min(rows, int(table.rows().size()));
    part.reserve(count);
    for (int i = 0; i < count; ++i)
        part.addRow(table.rows().at(i));
    if (withFooter && table.hasFooter())
        part.setFooter(table.footerLabel(), table.footerCells());
    return part;
}
} // namespace

ReportTableBuilder::ReportTableBuilder(QTextDocument *document, const ReportTable &table)
    : m_document(document), m_table(table)
{
    m_gapFormat.setLineHeight(1, QTextBlockFormat::FixedHeight);
    m_gapFormat.setTopMargin(0);
    m_gapFormat.setBottomMargin(0);
    m_gapCharFormat.setFontPointSize(1);
}

void ReportTableBuilder::takeFormats()
{
    // Two sample rows and the footer, imported under the style sheet, give
    // every format the page uses.
    const int columns = int(m_table.columns().size());
    ReportTable sample(m_table.heading(), m_table.columns(), m_table.rowStyle());
    for (int r = 0; r < 2; ++r) {
        ReportRow row = r < m_table.rows().size() ? m_table.rows().at(r) : ReportRow();
        while (row.size() < columns)
            row.append(ReportCell(QStringLiteral("x")));
        for (ReportCell &cell : row) {
            if (cell.text.isEmpty())
                cell.text = QStringLiteral("x"); // an empty cell keeps no text format
        }
        sample.addRow(row);
    }
    sample.setFooter(m_table.footerLabel().isEmpty() ? QStringLiteral("x") : m_table.footerLabel(),
                     QStringList(columns > 0 ? columns - 1 : 0, QStringLiteral("x")));

    ReportDocument scratch;
    scratch.setHtml(sample.html());
    QTextTable *table = firstTable(&scratch);
    if (!table)
        return;
    m_tableFormat = table->format();
    m_tableFormat.setHeaderRowCount(0);
    const auto look = [table](int row, int column) {
        const QTextTableCell cell = table->cellAt(row, column);
        QTextCursor cursor = cell.firstCursorPosition();
        cursor.movePosition(QTextCursor::NextCharacter);
        return CellLook{cell.format().toTableCellFormat(), cursor.blockFormat(), cursor.charFormat()};
    };
    m_plainColumns.clear();
    m_evenColumns.clear();
    m_footer.clear();
    m_headColumns.clear();
    for (int c = 0; c < columns; ++c) {
        m_headColumns.append(look(0, c));
        m_plainColumns.append(look(1, c));
        m_evenColumns.append(look(2, c));
        m_footer.append(look(3, c));
    }
    m_headFont = look(0, 0).text.font().resolve(scratch.defaultFont());
    m_cellFont = columns > 0 ? m_plainColumns.first().text.font().resolve(scratch.defaultFont())
                             : scratch.defaultFont();
    m_padding = table->format().cellPadding();
    if (columns > 0)
        m_padding += m_plainColumns.first().cell.leftPadding() + m_plainColumns.first().cell.rightPadding();
}

ReportTableBuilder::Widths ReportTableBuilder::columnWidths(QPaintDevice *device) const
{
    const QFontMetricsF cellMetrics = device ? QFontMetricsF(m_cellFont, device) : QFontMetricsF(m_cellFont);
    const QFontMetricsF headMetrics = device ? QFontMetricsF(m_headFont, device) : QFontMetricsF(m_headFont);
    // Fixed widths are in screen pixels, whatever the device.
    const qreal toFixed = device ? ScreenDpi / device->logicalDpiX() : 1.0;
    const QList<ReportRow> &rows = m_table.rows();
    const QString footerLabel = m_table.footerLabel();
    const QStringList footerCells = m_table.footerCells();
    const qreal extra = m_padding + SparePixels;
    const auto widestWord = [](const QFontMetricsF &metrics, const QString &text) {
        qreal widest = 0;
        for (const QString &word : text.split(u' ', Qt::SkipEmptyParts))
            widest = std::max(widest, metrics.horizontalAdvance(word));
        return widest;
    };
    Widths widths;
    for (int c = 0; c < m_table.columns().size(); ++c) {
        std::vector<const QString *> texts;
        texts.reserve(rows.size());
        for (const ReportRow &row : rows) {
            if (c < row.size())
                texts.push_back(&row.at(c).text);
        }
        if (m_table.hasFooter()) {
            if (c == 0)
                texts.push_back(&footerLabel);
            else if (c - 1 < footerCells.size())
                texts.push_back(&footerCells.at(c - 1));
        }
        const auto longer = [](const QString *a, const QString *b) { return a->size() > b->size(); };
        const size_t measured = std::min<size_t>(MeasuredPerColumn, texts.size());
        std::partial_sort(texts.begin(), texts.begin() + measured, texts.end(), longer);
        const QString &title = m_table.columns().at(c);
        qreal minimum = widestWord(headMetrics, title);
        qreal rowsWide = minimum;
        for (size_t i = 0; i < measured; ++i) {
            const qreal whole = cellMetrics.horizontalAdvance(*texts[i]);
            rowsWide = std::max(rowsWide, whole);
            minimum = std::max(minimum, isFigure(*texts[i]) ? whole : widestWord(cellMetrics, *texts[i]));
        }
        const qreal natural = std::max(rowsWide, headMetrics.horizontalAdvance(title));
        widths.natural.append(QTextLength(QTextLength::FixedLength, natural * toFixed + extra));
        widths.rows.append(QTextLength(QTextLength::FixedLength, rowsWide * toFixed + extra));
        widths.minimum.append(QTextLength(QTextLength::FixedLength, minimum * toFixed + extra));
    }
    return widths;
}

void ReportTableBuilder::start(int firstRows)
{
    takeFormats();
    fitColumns(columnWidths());
    startWithFormats(firstRows);
}

void ReportTableBuilder::fitColumns(const Widths &widths)
{
    m_tableFormat.setColumnWidthConstraints(widths.natural);
    m_tableFormat.setProperty(NaturalWidths, widths.natural);
    m_tableFormat.setProperty(MinimumWidths, widths.minimum);
    m_tableFormat.setProperty(RowWidths, widths.rows);
}

void ReportTableBuilder::startWithFormats(int firstRows)
{
    const int first = std::min(firstRows, int(m_table.rows().size()));
    const bool whole = first == m_table.rows().size();
    m_document->setUndoRedoEnabled(false);
    m_document->setHtml(headPart(m_table, first, whole).html());
    if (QTextTable *table = firstTable(m_document)) {
        QTextTableFormat format = m_tableFormat;
        format.setHeaderRowCount(table->format().headerRowCount());
        ReportPageMap::markTable(format, 0);
        table->setFormat(format);
    }
    m_next = first;
    m_footerDone = whole || !m_table.hasFooter();
}

QVector<QTextLength> ReportTableBuilder::fittedWidths(const QTextTableFormat &format, qreal width)
{
    if (!format.hasProperty(NaturalWidths))
        return {};
    const QVector<QTextLength> whole = format.lengthVectorProperty(NaturalWidths);
    const QVector<QTextLength> rows = format.lengthVectorProperty(RowWidths);
    const QVector<QTextLength> minimum = format.lengthVectorProperty(MinimumWidths);
    if (minimum.size() != whole.size() || rows.size() != whole.size())
        return {};
    const qreal room = width - (whole.size() + 1) * format.cellSpacing() - 2 * format.border();
    const auto total = [](const QVector<QTextLength> &lengths) {
        qreal sum = 0;
        for (const QTextLength &length : lengths)
            sum += length.rawValue();
        return sum;
    };
    if (total(whole) <= room)
        return whole;
    // Too wide for its place: the column titles break first, a line more
    // once a sheet, rather than a line more on every row.
    qreal rowsTotal = total(rows);
    if (rowsTotal <= room) {
        QVector<QTextLength> fitted = rows;
        for (qsizetype i = 0; i < fitted.size(); ++i) {
            const qreal more = std::min(whole.at(i).rawValue() - rows.at(i).rawValue(), room - rowsTotal);
            fitted[i] = QTextLength(QTextLength::FixedLength, std::floor(rows.at(i).rawValue() + more));
            rowsTotal += more;
        }
        return fitted;
    }
    const QVector<QTextLength> &natural = rows;
    const qreal naturalTotal = rowsTotal;
    // Then the widest columns give up room, down to a common cap, and none
    // below its widest word; the narrow ones (times, weights) stay on one
    // line.
    const auto widthsUnder = [&](qreal cap) {
        QVector<QTextLength> capped;
        for (qsizetype i = 0; i < natural.size(); ++i) {
            const qreal w = std::max(minimum.at(i).rawValue(), std::min(natural.at(i).rawValue(), cap));
            capped.append(QTextLength(QTextLength::FixedLength, std::floor(w)));
        }
        return capped;
    };
    qreal cap = naturalTotal;
    if (naturalTotal > room) {
        qreal low = 0;
        qreal high = naturalTotal;
        for (int step = 0; step < 40; ++step) {
            const qreal middle = (low + high) / 2;
            qreal used = 0;
            for (const QTextLength &length : widthsUnder(middle))
                used += length.rawValue();
            (used > room ? high : low) = middle;
        }
        cap = low;
    }
    return widthsUnder(cap);
}

void ReportTableBuilder::fitTo(qreal width)
{
    const QVector<QTextLength> constraints = fittedWidths(m_tableFormat, width);
    if (!constraints.isEmpty())
        m_tableFormat.setColumnWidthConstraints(constraints);
    fitToWidth(m_document, width);
}

void ReportTableBuilder::fitToWidth(QTextDocument *document, qreal width)
{
    const QList<QTextFrame *> frames = document->rootFrame()->childFrames();
    for (QTextFrame *frame : frames) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            continue;
        QTextTableFormat format = table->format();
        const QVector<QTextLength> constraints = fittedWidths(format, width);
        if (constraints.isEmpty() || format.columnWidthConstraints() == constraints)
            continue;
        format.setColumnWidthConstraints(constraints);
        table->setFormat(format);
    }
}

qreal ReportTableBuilder::pageWidth(QTextDocument *document)
{
    const QTextTable *table = firstTable(document);
    if (!table || !table->format().hasProperty(NaturalWidths))
        return 0;
    const QTextTableFormat format = table->format();
    const QVector<QTextLength> columns = format.columnWidthConstraints();
    qreal width = (columns.size() + 1) * format.cellSpacing()
        + 2 * (format.border() + format.padding() + format.margin()) + SparePixels;
    for (const QTextLength &length : columns)
        width += length.rawValue();
    return width;
}

bool ReportTableBuilder::needsFitting(QTextDocument *document, qreal width)
{
    // The tables of a page share their widths: the first tells for all.
    const QTextTable *table = firstTable(document);
    if (!table)
        return false;
    const QVector<QTextLength> constraints = fittedWidths(table->format(), width);
    return !constraints.isEmpty() && constraints != table->format().columnWidthConstraints();
}

void ReportTableBuilder::fillCell(QTextTable *table, int row, int column, const ReportCell &cell,
                                  const CellLook &look)
{
    QTextTableCell target = table->cellAt(row, column);
    // Formats that a new cell has already cost a document edit each.
    if (look.cell.properties() != target.format().properties())
        target.setFormat(look.cell);
    if (cell.text.isEmpty())
        return;
    QTextCursor cursor = target.firstCursorPosition();
    if (look.block.properties() != cursor.blockFormat().properties())
        cursor.setBlockFormat(look.block);
    if (cell.link.isEmpty()) {
        cursor.insertText(cell.text, look.text);
    } else {
        QTextCharFormat format = look.text;
        format.setAnchor(true);
        format.setAnchorHref(cell.link);
        cursor.insertText(cell.text, format);
    }
}

void ReportTableBuilder::fillRows(QTextTable *table, int at, int first, int count)
{
    const int columns = int(m_table.columns().size());
    for (int r = 0; r < count; ++r) {
        const ReportRow &row = m_table.rows().at(first + r);
        const QList<CellLook> &looks = m_table.isEvenRow(first + r) ? m_evenColumns : m_plainColumns;
        for (int c = 0; c < columns && c < row.size(); ++c)
            fillCell(table, at + r, c, row.at(c), looks.at(c));
    }
}

void ReportTableBuilder::fillFooter(QTextTable *table, int at)
{
    fillCell(table, at, 0, ReportCell(m_table.footerLabel()), m_footer.at(0));
    for (int c = 1; c < m_table.columns().size(); ++c)
        fillCell(table, at, c, ReportCell(m_table.footerCells().value(c - 1)), m_footer.at(c));
}

void ReportTableBuilder::layOutForSheets(QTextDocument *document, QPrinter &printer)
{
    document->setUseDesignMetrics(true);
    document->documentLayout()->setPaintDevice(&printer);
    document->setPageSize(printer.pageRect(QPrinter::DevicePixel).size());
    document->setDocumentMargin(0);
    // Tables of a long page share their column widths, fitted to the sheet.
    fitToWidth(document, document->pageSize().width() * ScreenDpi / printer.logicalDpiX());
}

void ReportTableBuilder::buildForPrint(QPrinter &printer)
{
    takeFormats();
    fitColumns(columnWidths(&printer));
    const SheetMeasure measure = measureRows(printer);
    // The measure leaves out how the layout places a table that begins a
    // sheet; should a sheet still run over, every sheet gives up the room of
    // its tallest row and the page is laid out again.
    qreal spare = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        buildSheets(rowsPerSheet(measure, spare));
        layOutForSheets(m_document, printer);
        if (eachTableOnItsSheet())
            return;
        spare += measure.tallestRow;
    }
}

bool ReportTableBuilder::eachTableOnItsSheet() const
{
    const qreal height = m_document->pageSize().height();
    QAbstractTextDocumentLayout *layout = m_document->documentLayout();
    int sheet = 0;
    for (QTextFrame *frame : m_document->rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            continue;
        const QRectF box = layout->frameBoundingRect(table);
        if (box.top() < sheet * height || box.bottom() > (sheet + 1) * height)
            return false;
        ++sheet;
    }
    return m_document->pageCount() == std::max(sheet, 1);
}

ReportTableBuilder::SheetMeasure ReportTableBuilder::measureRows(QPrinter &printer)
{
    SheetMeasure measure;
    const int rows = int(m_table.rows().size());
    if (rows == 0)
        return measure;
    // The page laid out for the printer's sheet width, in one long sheet.
    startWithFormats(std::min(rows, int(PrintRowsPerTable)));
    while (!isComplete())
        appendTable(PrintRowsPerTable, false);
    layOutForSheets(m_document, printer);
    const qreal height = m_document->pageSize().height();
    m_document->setPageSize(QSizeF(m_document->pageSize().width(), -1));
    QAbstractTextDocumentLayout *layout = m_document->documentLayout();

    QList<QTextTable *> tables;
    for (QTextFrame *frame : m_document->rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            tables.append(table);
    }
    if (tables.isEmpty())
        return measure;
    const auto rowTop = [layout](QTextTable *table, int row) {
        return layout->blockBoundingRect(table->cellAt(row, 0).firstCursorPosition().block()).top();
    };
    // A row reaches from its top to the top of the next: its tallest cell,
    // the padding under it and the line between the rows.
    QList<qreal> &rowHeights = measure.rowHeights;
    rowHeights.reserve(rows);
    qreal lastRowToEnd = 0;
    for (QTextTable *table : tables) {
        const int first = table == tables.first() ? 1 : 0; // the column titles
        for (int r = first; r + 1 < table->rows(); ++r)
            rowHeights.append(rowTop(table, r + 1) - rowTop(table, r));
        const int last = table->rows() - 1;
        if (last >= first) {
            // The last row: as tall as its tallest cell, and padded like the
            // others.
            qreal bottom = 0;
            for (int c = 0; c < table->columns(); ++c)
                bottom = std::max(bottom, layout->blockBoundingRect(table->cellAt(last, c).firstCursorPosition().block()).bottom());
            qreal padding = 0;
            if (last > first) {
                qreal above = 0;
                for (int c = 0; c < table->columns(); ++c)
                    above = std::max(above, layout->blockBoundingRect(table->cellAt(last - 1, c).firstCursorPosition().block()).bottom());
                padding = rowTop(table, last) - above;
            }
            rowHeights.append(bottom - rowTop(table, last) + padding);
            lastRowToEnd = layout->frameBoundingRect(table).bottom() - (rowTop(table, last) + rowHeights.last());
        }
    }
    QTextTable *head = tables.first();
    const qreal headTop = layout->frameBoundingRect(head).top();
    const qreal titles = rowTop(head, 1 < head->rows() ? 1 : 0) - rowTop(head, 0);
    // Under the last row: the table's border and margin, and the line that
    // follows the table.
    const qreal foot = std::max<qreal>(0, lastRowToEnd)
        + (m_tableFormat.margin() + m_tableFormat.border() + SheetFootPixels) * printer.logicalDpiY() / ScreenDpi;
    // Where the first row of a sheet begins: under the heading on the first,
    // under the column titles of its table on every other.
    measure.firstSheetStart = rowTop(head, 0) + titles;
    measure.sheetStart = rowTop(head, 0) - headTop + titles;
    measure.sheetEnd = height - foot;
    for (const qreal rowHeight : std::as_const(rowHeights))
        measure.tallestRow = std::max(measure.tallestRow, rowHeight);
    return measure;
}

QList<int> ReportTableBuilder::rowsPerSheet(const SheetMeasure &measure, qreal spare)
{
    QList<int> sheets;
    qreal y = measure.firstSheetStart;
    int onSheet = 0;
    for (const qreal rowHeight : measure.rowHeights) {
        if (onSheet > 0 && y + rowHeight > measure.sheetEnd - spare) {
            sheets.append(onSheet);
            onSheet = 0;
            y = measure.sheetStart;
        }
        y += rowHeight;
        ++onSheet;
    }
    sheets.append(onSheet);
    return sheets;
}

void ReportTableBuilder::buildSheets(const QList<int> &sheets)
{
    startWithFormats(sheets.value(0));
    for (qsizetype s = 1; s < sheets.size(); ++s)
        appendTable(sheets.at(s), true);
    while (!isComplete()) // the footer of a page whose rows all fit
        appendTable(0, true);
}

bool ReportTableBuilder::addRows(int count)
{
    return appendTable(count, false);
}

bool ReportTableBuilder::appendTable(int count, bool onNewSheet)
{
    if (isComplete())
        return true;
    const QList<ReportRow> &rows = m_table.rows();
    const int columns = int(m_table.columns().size());
    const int take = std::min(count, int(rows.size()) - m_next);
    const bool last = m_next + take >= rows.size();
    const bool footer = last && m_table.hasFooter() && !m_footerDone;
    if ((take == 0 && !footer) || columns == 0) {
        m_next = int(rows.size());
        m_footerDone = true;
        return true;
    }

    QTextCursor cursor(m_document);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    insertTable(cursor, m_next, take, footer, onNewSheet);
    cursor.endEditBlock();
    m_next += take;
    if (last)
        m_footerDone = true;
    return isComplete();
}

QTextTable *ReportTableBuilder::insertTable(QTextCursor &cursor, int first, int count, bool footer, bool onNewSheet)
{
    const int columns = int(m_table.columns().size());
    // The block before the table is the line between two tables, kept out
    // of sight.
    cursor.setBlockFormat(m_gapFormat);
    cursor.setBlockCharFormat(m_gapCharFormat);
    QTextTableFormat format = m_tableFormat;
    ReportPageMap::markTable(format, first);
    const int head = onNewSheet ? 1 : 0;
    if (onNewSheet) {
        // Its own column titles, repeated on every sheet it runs over.
        format.setHeaderRowCount(1);
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    }
    QTextTable *table = cursor.insertTable(head + count + (footer ? 1 : 0), columns, format);
    if (onNewSheet) {
        for (int c = 0; c < columns; ++c)
            fillCell(table, 0, c, ReportCell(m_table.columns().at(c)), m_headColumns.at(c));
    }
    fillRows(table, head, first, count);
    if (footer)
        fillFooter(table, head + count);
    return table;
}

void ReportTableBuilder::addStandIns()
{
    if (isComplete())
        return;
    const int rows = int(m_table.rows().size());
    QTextTable *head = firstTable(m_document);
    const int titles = head ? head->format().headerRowCount() : 0;
    if (!head || head->rows() - titles < 2) {
        // No rows to take a measure from: the rest as it is.
        while (!addRows(RowsPerTable)) {
        }
        return;
    }
    // A part's table is the head's without the column titles, with rows as
    // tall as the head's on average. The line before it lies within the box
    // of the table above, and before a stand-in it does not.
    const auto rowTop = [head](int row) { return ReportPageMap::textTop(head, row); };
    const int last = head->rows() - 1;
    const qreal pitch = (rowTop(last) - rowTop(titles)) / (last - titles);
    const qreal beyondRows = m_document->documentLayout()->frameBoundingRect(head).height() - (rowTop(titles) - rowTop(0))
        - (last - titles + 1) * pitch - m_gapFormat.lineHeight();

    // Each part: the line that comes before a table, then the stand-in for
    // the table (a block right after a table would not take its height).
    QTextCursor cursor(m_document);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    cursor.setBlockFormat(m_gapFormat);
    cursor.setBlockCharFormat(m_gapCharFormat);
    for (bool firstPart = true; m_next < rows; firstPart = false) {
        const int take = std::min(int(RowsPerTable), rows - m_next);
        const bool footer = m_next + take == rows && m_table.hasFooter();
        if (!firstPart)
            cursor.insertBlock(m_gapFormat, m_gapCharFormat);
        QTextBlockFormat format = m_gapFormat;
        const qreal height = beyondRows + (take + (footer ? 1 : 0)) * pitch;
        format.setLineHeight(std::max<qreal>(1, height), QTextBlockFormat::FixedHeight);
        ReportPageMap::markStandIn(format, m_next, take);
        cursor.insertBlock(format, m_gapCharFormat);
        m_next += take;
        ++m_standIns;
    }
    m_footerDone = true;
    cursor.endEditBlock();
}

void ReportTableBuilder::buildPart(const QTextBlock &standIn)
{
    if (!ReportPageMap::isStandIn(standIn) || standIn.document() != m_document)
        return;
    const int first = ReportPageMap::firstRowOf(standIn);
    const int count = ReportPageMap::rowsOf(standIn);
    const bool footer = first + count >= m_table.rows().size() && m_table.hasFooter();
    QTextCursor cursor(standIn.previous());
    cursor.beginEditBlock();
    QTextTable *table = insertTable(cursor, first, count, footer, false);
    // After the table: its own empty block, the stand-in, and the next
    // part's line, which are to be one block, that line (or, at the end of
    // the page, the table's block).
    const QTextBlock after = m_document->findBlock(table->lastPosition() + 1);
    const QTextBlock next = after.next().next();
    const QTextBlock kept = next.isValid() ? next : after;
    const QTextBlockFormat format = kept.blockFormat();
    const QTextCharFormat charFormat = kept.charFormat();
    QTextCursor merge(after);
    merge.setPosition(next.isValid() ? next.position() : after.next().position(), QTextCursor::KeepAnchor);
    merge.removeSelectedText();
    merge.setBlockFormat(format);
    merge.setBlockCharFormat(charFormat);
    cursor.endEditBlock();
    --m_standIns;
}
