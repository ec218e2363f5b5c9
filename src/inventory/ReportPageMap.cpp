#include "ReportPageMap.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlockFormat>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <cmath>

namespace {
// Beside the column widths a page table keeps in its format.
const int TableFirstRow = QTextFormat::UserProperty + 10;
const int StandInFirstRow = QTextFormat::UserProperty + 11;
const int StandInRows = QTextFormat::UserProperty + 12;

// One table or stand-in of the page, with the rows it holds.
struct Part
{
    // Either table or standIn is set; with neither, the part stands for none, which placeAt()
    // relies on.
    QTextTable *table = nullptr;
    QTextBlock standIn;
    int firstRow = 0;
    int rows = 0;
};

// Calls `visit` with each table and stand-in of the page, top down, until
// it returns true.
template<typename Visit>
void walk(QTextDocument *document, Visit visit)
{
    for (auto it = document->rootFrame()->begin(); !it.atEnd(); ++it) {
        Part part;
        if (auto *table = qobject_cast<QTextTable *>(it.currentFrame())) {
            // Without its mark a table would read as starting at row 0, since a missing int
            // property gives 0.
            if (!table->format().hasProperty(TableFirstRow))
                continue;
            part.table = table;
            part.firstRow = table->format().intProperty(TableFirstRow);
            // Column titles are not rows of the page: 61 table rows with one header row count as
            // 60.
            part.rows = table->rows() - table->format().headerRowCount();
        } else if (ReportPageMap::isStandIn(it.currentBlock())) {
            part.standIn = it.currentBlock();
            part.firstRow = ReportPageMap::firstRowOf(part.standIn);
            part.rows = ReportPageMap::rowsOf(part.standIn);
        } else {
            continue;
        }
        if (visit(part))
            return;
    }
}

// The band of the page a part takes: a table's box; a stand-in's line,
// placed at its foot, is no measure of it: it reaches down to what follows.
QRectF boxOf(QAbstractTextDocumentLayout *layout, const Part &part)
{
    if (part.table)
        return layout->frameBoundingRect(part.table);
    const qreal top = layout->blockBoundingRect(part.standIn).top();
    const QTextBlock next = part.standIn.next();
    const qreal bottom = next.isValid() ? layout->blockBoundingRect(next).top() : layout->documentSize().height();
    return QRectF(0, top, 0, std::max<qreal>(0, bottom - top));
}
} // namespace

ReportPageMap::Place ReportPageMap::placeAt(QTextDocument *document, qreal y)
{
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    // Within `part`, or below it when it is the page's last.
    const auto placeIn = [&](const Part &part) {
        if (part.table) {
            // The last row whose text begins at or above y.
            const int header = part.table->format().headerRowCount();
            int low = header;
            int high = header + part.rows - 1;
            while (low < high) {
                // Rounded up so that the search ends: with low 1 and high 2, rounding down would
                // give 1 again and low = middle would never advance.
                const int middle = (low + high + 1) / 2;
                if (textTop(part.table, middle) <= y)
                    low = middle;
                else
                    high = middle - 1;
            }
            return Place{part.firstRow + low - header, y - textTop(part.table, low)};
        }
        const QRectF box = boxOf(layout, part);
        const qreal pitch = box.height() / part.rows;
        const int row = std::clamp(int(std::floor((y - box.top()) / pitch)), 0, part.rows - 1);
        return Place{part.firstRow + row, y - (box.top() + row * pitch)};
    };
    Place place{-1, y};
    Part last;
    walk(document, [&](const Part &part) {
        if (part.rows <= 0)
            return false;
        // Asked of the first part only; further down, a y above a table's first row gives that row
        // a negative offset.
        if (!last.table && !last.standIn.isValid() && part.table
            && y < textTop(part.table, part.table->format().headerRowCount()))
            return true; // the heading and the column titles
        last = part;
        // The line before a table belongs to its first row.
        if (y >= boxOf(layout, part).bottom())
            return false;
        place = placeIn(part);
        // Cleared so that the fallback after the walk leaves the place found alone.
        last = Part();
        return true;
    });
    if (last.table || last.standIn.isValid())
        place = placeIn(last);
    return place;
}

qreal ReportPageMap::yOf(QTextDocument *document, const Place &place)
{
    if (place.row < 0)
        return place.offset;
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    qreal y = place.offset;
    walk(document, [&](const Part &part) {
        if (place.row >= part.firstRow + part.rows)
            return false;
        // A row that falls before this part, in a gap between two parts, is taken as the part's
        // first.
        const int row = std::max(0, place.row - part.firstRow);
        if (part.table) {
            y = textTop(part.table, part.table->format().headerRowCount() + row) + place.offset;
        } else {
            const QRectF box = boxOf(layout, part);
            // The reverse of the equal shares in placeAt(): row 10 of 40 in a height of 800 is 200
            // below the top.
            y = box.top() + row * box.height() / part.rows + place.offset;
        }
        return true;
    });
    return y;
}

QList<QTextBlock> ReportPageMap::standInsBetween(QTextDocument *document, qreal top, qreal bottom)
{
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    QList<QTextBlock> found;
    walk(document, [&](const Part &part) {
        const QRectF box = boxOf(layout, part);
        // Parts come top down, so no later one can reach into the band.
        if (box.top() > bottom)
            return true;
        if (part.standIn.isValid() && box.bottom() >= top)
            found.append(part.standIn);
        return false;
    });
    return found;
}

QTextBlock ReportPageMap::firstStandIn(QTextDocument *document)
{
    QTextBlock found;
    walk(document, [&](const Part &part) {
        // A table leaves this invalid, so the walk goes on past it.
        found = part.standIn;
        return found.isValid();
    });
    return found;
}

qreal ReportPageMap::textTop(QTextTable *table, int row)
{
    QTextDocument *document = table->document();
    // The row counts the header rows too, unlike the rows of a Place.
    const QTextBlock text = document->findBlock(table->cellAt(row, 0).firstPosition());
    return document->documentLayout()->blockBoundingRect(text).top();
}

void ReportPageMap::markTable(QTextTableFormat &format, int firstRow)
{
    format.setProperty(TableFirstRow, firstRow);
}

void ReportPageMap::markStandIn(QTextBlockFormat &format, int firstRow, int rows)
{
    format.setProperty(StandInFirstRow, firstRow);
    format.setProperty(StandInRows, rows);
}

bool ReportPageMap::isStandIn(const QTextBlock &block)
{
    return block.isValid() && block.blockFormat().hasProperty(StandInRows);
}

int ReportPageMap::firstRowOf(const QTextBlock &standIn)
{
    return standIn.blockFormat().intProperty(StandInFirstRow);
}

int ReportPageMap::rowsOf(const QTextBlock &standIn)
{
    return standIn.blockFormat().intProperty(StandInRows);
}
