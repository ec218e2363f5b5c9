#include "ReportTableBuilder.h"

#include "ReportDocument.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>

namespace {
// Texts measured per column for its width: the longest by length, which in
// practice are the widest (dates, weights and names of one column share a
// shape). A handful of spare pixels absorbs the rest.
const int MeasuredPerColumn = 64;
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

QVector<QTextLength> ReportTableBuilder::columnWidths() const
{
    const QFontMetricsF cellMetrics(m_cellFont);
    const QFontMetricsF headMetrics(m_headFont);
    const QList<ReportRow> &rows = m_table.rows();
    const QString footerLabel = m_table.footerLabel();
    const QStringList footerCells = m_table.footerCells();
    QVector<QTextLength> widths;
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
        qreal width = headMetrics.horizontalAdvance(m_table.columns().at(c));
        for (size_t i = 0; i < measured; ++i)
            width = std::max(width, cellMetrics.horizontalAdvance(*texts[i]));
        widths.append(QTextLength(QTextLength::FixedLength, width + m_padding + SparePixels));
    }
    return widths;
}

void ReportTableBuilder::start()
{
    takeFormats();
    m_tableFormat.setColumnWidthConstraints(columnWidths());

    const int first = std::min(FirstRows, int(m_table.rows().size()));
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

bool ReportTableBuilder::addRows(int count)
{
    if (isComplete())
        return true;
    const QList<ReportRow> &rows = m_table.rows();
    const int columns = int(m_table.columns().size());
    const int take = std::min(count, int(rows.size()) - m_next);
    const bool last = m_next + take >= rows.size();
    const bool footer = last && m_table.hasFooter() && !m_footerDone;
    const int tableRows = take + (footer ? 1 : 0);
    if (tableRows == 0 || columns == 0) {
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
    QTextTable *table = cursor.insertTable(tableRows, columns, m_tableFormat);
    for (int r = 0; r < take; ++r) {
        const int index = m_next + r;
        const ReportRow &row = rows.at(index);
        const QList<CellLook> &looks = m_table.isEvenRow(index) ? m_evenColumns : m_plainColumns;
        for (int c = 0; c < columns && c < row.size(); ++c)
            fillCell(table, r, c, row.at(c), looks.at(c));
    }
    if (footer) {
        fillCell(table, take, 0, ReportCell(m_table.footerLabel()), m_footer.at(0));
        for (int c = 1; c < columns; ++c)
            fillCell(table, take, c, ReportCell(m_table.footerCells().value(c - 1)), m_footer.at(c));
        m_footerDone = true;
    }
    cursor.endEditBlock();
    m_next += take;
    if (last)
        m_footerDone = true;
    return isComplete();
}
