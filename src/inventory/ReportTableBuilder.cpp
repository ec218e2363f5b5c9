#include "ReportTableBuilder.h"

#include "ReportDocument.h"
#include "ReportPageMap.h"

#include <QAbstractTextDocumentLayout>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <limits>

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

// A text's width on one line and that of its widest word, as the page's
// layout measures them on `device` (the screen's when null): font metrics
// alone come out a pixel or two short of it, and a column title of one word
// then breaks inside the word.
struct TextWidths
{
    qreal whole = 0;
    qreal widestWord = 0;
};

TextWidths textWidths(const QString &text, const QFont &font, QPaintDevice *device)
{
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    option.setUseDesignMetrics(device != nullptr);
    layout.setTextOption(option);
    // One line as wide as it takes; its breaks give the widest word.
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(std::numeric_limits<float>::max());
    layout.endLayout();
    return {line.naturalTextWidth(), layout.minimumWidth()};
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
    for (int c = 0; c < columns; ++c) {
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
    // Fixed widths are in screen pixels, whatever the device.
    const qreal toFixed = device ? ScreenDpi / device->logicalDpiX() : 1.0;
    const QList<ReportRow> &rows = m_table.rows();
    const QString footerLabel = m_table.footerLabel();
    const QStringList footerCells = m_table.footerCells();
    const qreal extra = m_padding + SparePixels;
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
        const TextWidths title = textWidths(m_table.columns().at(c), m_headFont, device);
        qreal minimum = title.widestWord;
        qreal rowsWide = minimum;
        for (size_t i = 0; i < measured; ++i) {
            const TextWidths text = textWidths(*texts[i], m_cellFont, device);
            rowsWide = std::max(rowsWide, text.whole);
            minimum = std::max(minimum, isFigure(*texts[i]) ? text.whole : text.widestWord);
        }
        const qreal natural = std::max(rowsWide, title.whole);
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

QVector<QTextLength> ReportTableBuilder::fittedWidths(const QTextTableFormat &format, qreal width, bool onSheet)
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
    // Whole pixels on screen; a sheet's are some ten times finer, and a
    // width rounded down would take that room from the gap between columns.
    const auto inPixels = [onSheet](qreal w) {
        return QTextLength(QTextLength::FixedLength, onSheet ? w : std::floor(w));
    };
    // Too wide for its place: the column titles break first, a line more
    // once a sheet, rather than a line more on every row.
    qreal rowsTotal = total(rows);
    if (rowsTotal <= room) {
        QVector<QTextLength> fitted = rows;
        for (qsizetype i = 0; i < fitted.size(); ++i) {
            const qreal more = std::min(whole.at(i).rawValue() - rows.at(i).rawValue(), room - rowsTotal);
            fitted[i] = inPixels(rows.at(i).rawValue() + more);
            rowsTotal += more;
        }
        return fitted;
    }
    // Then the widest columns give up room, down to a common cap, and none
    // below its widest word; the narrow ones (times, weights) stay on one
    // line.
    const auto widthsUnder = [&inPixels](const QVector<qreal> &upper, const QVector<qreal> &floor, qreal cap) {
        QVector<QTextLength> capped;
        for (qsizetype i = 0; i < upper.size(); ++i)
            capped.append(inPixels(std::max(floor.at(i), std::min(upper.at(i), cap))));
        return capped;
    };
    // The common cap under which the columns take no more than `room`.
    const auto capFor = [&](const QVector<qreal> &upper, const QVector<qreal> &floor) {
        qreal high = 0;
        for (const qreal w : upper)
            high = std::max(high, w);
        if (total(widthsUnder(upper, floor, high)) <= room)
            return high;
        qreal low = 0;
        for (int step = 0; step < 40; ++step) {
            const qreal middle = (low + high) / 2;
            (total(widthsUnder(upper, floor, middle)) > room ? high : low) = middle;
        }
        return low;
    };
    const auto values = [](const QVector<QTextLength> &lengths) {
        QVector<qreal> raw;
        for (const QTextLength &length : lengths)
            raw.append(length.rawValue());
        return raw;
    };
    const QVector<qreal> words = values(minimum);
    if (!onSheet || total(minimum) <= room) {
        const QVector<qreal> upper = values(rows);
        return widthsUnder(upper, words, capFor(upper, words));
    }
    // Not even the widest words fit the sheet, and words break: the narrowest
    // columns keep theirs, so that times and weights stay on one line, and
    // the rest share the room left under a common cap, each at least an
    // even share of the width.
    QList<qsizetype> narrowFirst;
    for (qsizetype i = 0; i < words.size(); ++i)
        narrowFirst.append(i);
    std::stable_sort(narrowFirst.begin(), narrowFirst.end(),
                     [&words](qsizetype a, qsizetype b) { return words.at(a) < words.at(b); });
    const qreal evenShare = room / words.size();
    for (qsizetype kept = words.size() - 1;; --kept) {
        QVector<qreal> floor(words.size(), 1.0);
        for (qsizetype k = 0; k < kept; ++k)
            floor[narrowFirst.at(k)] = words.at(narrowFirst.at(k));
        const qreal cap = capFor(words, floor);
        if (cap >= evenShare || kept == 0)
            return widthsUnder(words, floor, cap);
    }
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

void ReportTableBuilder::layOutForSheets(QTextDocument *document, QPrinter &printer, bool paginated)
{
    document->setUseDesignMetrics(true);
    document->documentLayout()->setPaintDevice(&printer);
    const QSizeF sheet = printer.pageRect(QPrinter::DevicePixel).size();
    document->setPageSize(paginated ? sheet : QSizeF(sheet.width(), -1));
    document->setDocumentMargin(0);
}

void ReportTableBuilder::startPrint(QPrinter &printer)
{
    takeFormats();
    const Widths widths = columnWidths(&printer);
    fitColumns(widths);
    const qreal sheetWidth = printer.pageRect(QPrinter::DevicePixel).width() * ScreenDpi / printer.logicalDpiX();
    const QVector<QTextLength> fitted = fittedWidths(m_tableFormat, sheetWidth, true);
    // The sheet's widths are final: nothing fits the print tables again.
    m_tableFormat.clearProperty(NaturalWidths);
    m_tableFormat.clearProperty(MinimumWidths);
    m_tableFormat.clearProperty(RowWidths);
    if (!fitted.isEmpty())
        m_tableFormat.setColumnWidthConstraints(fitted);
    // The head of the page alone: the rows come in tables of their own.
    ReportTable head = headPart(m_table, 0, false);
    m_document->setUndoRedoEnabled(false);
    m_document->setHtml(head.html());
    if (QTextTable *table = firstTable(m_document)) {
        QTextTableFormat format = m_tableFormat;
        format.setHeaderRowCount(table->format().headerRowCount());
        table->setFormat(format);
    }
    m_next = 0;
    m_footerDone = !m_table.hasFooter();
}

bool ReportTableBuilder::addRowsTo(QTextDocument *chunk, int count)
{
    chunk->setUndoRedoEnabled(false);
    return appendTable(chunk, count);
}

bool ReportTableBuilder::addRows(int count)
{
    return appendTable(m_document, count);
}

bool ReportTableBuilder::appendTable(QTextDocument *document, int count)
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

    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    insertTable(cursor, m_next, take, footer);
    cursor.endEditBlock();
    m_next += take;
    if (last)
        m_footerDone = true;
    return isComplete();
}

QTextTable *ReportTableBuilder::insertTable(QTextCursor &cursor, int first, int count, bool footer)
{
    const int columns = int(m_table.columns().size());
    // The block before the table is the line between two tables, kept out
    // of sight.
    cursor.setBlockFormat(m_gapFormat);
    cursor.setBlockCharFormat(m_gapCharFormat);
    QTextTableFormat format = m_tableFormat;
    ReportPageMap::markTable(format, first);
    QTextTable *table = cursor.insertTable(count + (footer ? 1 : 0), columns, format);
    fillRows(table, 0, first, count);
    if (footer)
        fillFooter(table, count);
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
    QTextTable *table = insertTable(cursor, first, count, footer);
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
