#pragma once

#include <QList>
#include <QTextBlock>

class QTextBlockFormat;
class QTextDocument;
class QTextTable;
class QTextTableFormat;

// Where the rows of a table page (as ReportTableBuilder makes it) are in its
// laid-out document: in its tables, or in the stand-ins of the parts not
// built yet, empty blocks of the height the part is expected to take. Rows
// count from 0, the first under the column titles. Each look-up walks the
// page's tables and blocks, not their rows: some thousand steps for years
// of batches.
class ReportPageMap
{
public:
    // A place on the page: a row and how far below the top of its first
    // cell's text; or, as row -1, a place above the rows, counted from the
    // top of the page.
    struct Place
    {
        int row = -1;
        qreal offset = 0;
    };

    static Place placeAt(QTextDocument *document, qreal y);
    // Where `place` is now.
    static qreal yOf(QTextDocument *document, const Place &place);

    // The stand-ins that reach into the band from `top` to `bottom`, top
    // down, and the first stand-in of the page (invalid when none is left).
    static QList<QTextBlock> standInsBetween(QTextDocument *document, qreal top, qreal bottom);
    static QTextBlock firstStandIn(QTextDocument *document);

    // The top of the text of the first cell of `table`'s row `row`.
    static qreal textTop(QTextTable *table, int row);

    // Marks a table of the page as holding the rows from `firstRow` on, and
    // a block as the stand-in of `rows` rows from `firstRow`.
    static void markTable(QTextTableFormat &format, int firstRow);
    static void markStandIn(QTextBlockFormat &format, int firstRow, int rows);
    static bool isStandIn(const QTextBlock &block);
    static int firstRowOf(const QTextBlock &standIn);
    static int rowsOf(const QTextBlock &standIn);
};
