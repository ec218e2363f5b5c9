#include "ReportTableBuilder.h"

#include "ReportDocument.h"

#include <QFontMetricsF>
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
const qreal SparePixels = 2.0;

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

ReportTableBuilder::Widths ReportTableBuilder::columnWidths() const
{
    const QFontMetricsF cellMetrics(m_cellFont);
    const QFontMetricsF headMetrics(m_headFont);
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
        qreal natural = headMetrics.horizontalAdvance(title);
        qreal minimum = widestWord(headMetrics, title);
        for (size_t i = 0; i < measured; ++i) {
            natural = std::max(natural, cellMetrics.horizontalAdvance(*texts[i]));
            minimum = std::max(minimum, widestWord(cellMetrics, *texts[i]));
        }
        widths.natural.append(QTextLength(QTextLength::FixedLength, natural + extra));
        widths.minimum.append(QTextLength(QTextLength::FixedLength, minimum + extra));
    }
    return widths;
}

void ReportTableBuilder::start(int firstRows)
{
    takeFormats();
    const Widths widths = columnWidths();
    m_tableFormat.setColumnWidthConstraints(widths.natural);
    m_tableFormat.setProperty(NaturalWidths, widths.natural);
    m_tableFormat.setProperty(MinimumWidths, widths.minimum);

    const int first = std::min(firstRows, int(m_table.rows().size()));
    const bool whole = first == m_table.rows().size();
    m_document->setUndoRedoEnabled(false);
    m_document->setHtml(headPart(m_table, first, whole).html());
    if (QTextTable *table = firstTable(m_document)) {
        QTextTableFormat format = m_tableFormat;
        format.setHeaderRowCount(table->format().headerRowCount());
        table->setFormat(format);
    }
    m_next = first;
    m_footerDone = whole || !m_table.hasFooter();
}

QVector<QTextLength> ReportTableBuilder::fittedWidths(const QTextTableFormat &format, qreal width)
{
    if (!format.hasProperty(NaturalWidths))
        return {};
    const QVector<QTextLength> natural = format.lengthVectorProperty(NaturalWidths);
    const QVector<QTextLength> minimum = format.lengthVectorProperty(MinimumWidths);
    if (minimum.size() != natural.size())
        return {};
    qreal naturalTotal = 0;
    for (const QTextLength &length : natural)
        naturalTotal += length.rawValue();
    // Too wide for its place: the widest columns give up room first, down
    // to a common cap, and none below its widest word; the narrow ones
    // (times, weights) stay on one line.
    const qreal room = width - (natural.size() + 1) * format.cellSpacing() - 2 * format.border();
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

void ReportTableBuilder::buildOneTable()
{
    takeFormats();
    m_document->setUndoRedoEnabled(false);
    m_document->setHtml(headPart(m_table, 0, false).html());
    m_next = int(m_table.rows().size());
    m_footerDone = true;
    QTextTable *table = firstTable(m_document);
    const int columns = int(m_table.columns().size());
    const int rows = int(m_table.rows().size());
    const int added = rows + (m_table.hasFooter() ? 1 : 0);
    if (!table || added == 0 || columns == 0)
        return;
    // One insertion of every row; the cells are then filled in place.
    const int first = table->rows();
    table->appendRows(added);
    fillRows(table, first, 0, rows);
    if (m_table.hasFooter())
        fillFooter(table, first + rows);
}

void ReportTableBuilder::buildForPrint()
{
    if (m_table.rows().size() <= PrintRowsPerTable) {
        buildOneTable();
        return;
    }
    start(PrintRowsPerTable);
    while (!isComplete())
        appendTable(PrintRowsPerTable, true);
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
    const int head = onNewSheet ? 1 : 0;
    const int tableRows = head + take + (footer ? 1 : 0);
    if (tableRows == head || columns == 0) {
        m_next = int(rows.size());
        m_footerDone = true;
        return true;
    }

    QTextCursor cursor(m_document);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    // The block between two tables is kept out of sight.
    cursor.setBlockFormat(m_gapFormat);
    cursor.setBlockCharFormat(m_gapCharFormat);
    QTextTableFormat format = m_tableFormat;
    if (onNewSheet) {
        // Its own column titles, repeated on every sheet it runs over.
        format.setHeaderRowCount(1);
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    }
    QTextTable *table = cursor.insertTable(tableRows, columns, format);
    if (onNewSheet) {
        for (int c = 0; c < columns; ++c)
            fillCell(table, 0, c, ReportCell(m_table.columns().at(c)), m_headColumns.at(c));
    }
    fillRows(table, head, m_next, take);
    if (footer) {
        fillFooter(table, head + take);
        m_footerDone = true;
    }
    cursor.endEditBlock();
    m_next += take;
    if (last)
        m_footerDone = true;
    return isComplete();
}
