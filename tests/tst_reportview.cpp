/*
 * Checks a report view and its helpers from a table of rows through to the sheets of a PDF.
 * Builder functions make deterministic tables, other helpers turn documents, views and PDF files
 * into plain values, and the test slots compare the two. The recurring reference is the page's own
 * HTML imported into a ReportDocument, against which the view's and the printer's documents are
 * held cell by cell. Building, refitting and background printing go on in the event loop, so tests
 * that need their result wait for a signal or a state before they look. The slots share no state:
 * each makes its own tables, views and printers.
 */
#include "QuirelReport.h"
#include "ReportDocument.h"
#include "ReportPrintJob.h"
#include "ReportHtml.h"
#include "ReportTable.h"
#include "ReportTableBuilder.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>
#include <QtTest>

namespace {
// Text that would do harm at several stages if taken for anything but text: tags that would load
// an image or close the cell and its table, a %1 that a second round of substitution would fill,
// and an ampersand and quotes that need escaping.
const QString Hostile = QStringLiteral("<img src=\"/dev/zero\"> </td></table> %1 & 'x'");

// Rows that differ in a known way, so that tests can name them by index. The seconds are i % 60,
// so times repeat from row 60 on (rows 7 and 67 both read 14:30:07.123), while the link ends in
// the row number and stays unique. Row 3 has the Hostile text for its name, so a table needs at
// least four rows to include it.
ReportTable batchTable(int rows)
{
    ReportTable table(QStringLiteral("Batch Log"),
                      {QStringLiteral("Time"), QStringLiteral("Files"), QStringLiteral("Roasted Coffee"),
                       QStringLiteral("Green Weight"), QStringLiteral("Roasted Weight"), QStringLiteral("% Loss")});
    for (int i = 0; i < rows; ++i) {
        const QString time = QStringLiteral("2024-03-05 14:30:%1.123").arg(i % 60, 2, 10, QLatin1Char('0'));
        table.addRow({ReportCell(time, QStringLiteral("quirel:/batchDetails/1/row%1").arg(i)),
                      QStringLiteral("{%1}").arg(i), i == 3 ? Hostile : QStringLiteral("Coffee %1").arg(i),
                      QStringLiteral("10"), QStringLiteral("8.5"), QStringLiteral("15%")});
    }
    return table;
}

// A batch log as a roastery's: times to the millisecond, two files a batch.
ReportTable batchLog(int rows)
{
    ReportTable table(QStringLiteral("Batch Log"),
                      {QStringLiteral("Time"), QStringLiteral("Files"), QStringLiteral("Roasted Coffee"),
                       QStringLiteral("Green Weight"), QStringLiteral("Roasted Weight"), QStringLiteral("% Loss")});
    const QDateTime last(QDate(2026, 3, 29), QTime(10, 40));
    for (int i = 0; i < rows; ++i) {
        // Each row lies 1300 seconds, or 21 minutes 40, before the one above: row 0 is at
        // 10:40:00.000, row 1 at 10:18:20.000. Times therefore don't repeat in the way
        // batchTable's do, and a test can find a row by its text.
        const QString stored = last.addSecs(-1300 * i).toString(Qt::ISODateWithMs);
        // The link keeps the T between date and time and the cell shows a space instead. replace()
        // changes the string it is called on, so it works on a copy and leaves `stored` whole for
        // the link.
        table.addRow({ReportCell(QString(stored).replace(u'T', u' '), QStringLiteral("quirel:/batchDetails/1/") + stored),
                      QStringLiteral("{%1,%2}").arg(90000 - 2 * i).arg(90001 - 2 * i),
                      QStringLiteral("House Espresso %1").arg(i % 30), QStringLiteral("22.5"), QStringLiteral("19.125"),
                      QStringLiteral("15%")});
    }
    return table;
}

// The cells of every table of a document, row by row, each as "text|href|shaded".
QStringList cellsOf(QTextDocument *document)
{
    // Rows of consecutive tables run on in one list, which is what lets a page split over several
    // tables equal the same page imported as one. Frames that are no tables are passed over, and a
    // table nested in a cell would not be visited, as only the root frame's children are.
    QStringList cells;
    for (QTextFrame *frame : document->rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            continue;
        for (int r = 0; r < table->rows(); ++r) {
            QStringList row;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                QTextCursor cursor = cell.firstCursorPosition();
                cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                // A cursor's character format is that of the character before it, so it has to
                // step over the first character of the cell to report the link there.
                QTextCursor inside = cell.firstCursorPosition();
                inside.movePosition(QTextCursor::NextCharacter);
                const bool shaded = cell.format().background().style() != Qt::NoBrush;
                // The three texts go in with one call of arg, which fills all places in a single
                // pass. Chained calls would take the %1 within the Hostile text for a place to
                // fill.
                row.append(QStringLiteral("%1|%2|%3")
                               .arg(cursor.selectedText(), inside.charFormat().anchorHref(),
                                    shaded ? QStringLiteral("shaded") : QString()));
            }
            cells.append(row.join(u'\t'));
        }
    }
    return cells;
}

// A PDF file's bytes but for the times it keeps of its making.
QByteArray pdfWithoutDates(const QString &path)
{
    // Gives an empty array when the file can't be opened. Two failed reads would thus compare
    // equal, so a caller comparing files has to check that one of them is not empty.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = file.readAll();
    // Besides the dates in the document information and the XMP metadata, the /ID entry goes too,
    // since it may differ between two runs that draw the same sheets.
    static const QRegularExpression dates(QStringLiteral("/(CreationDate|ModDate) \\([^)]*\\)|<x:CreateDate>[^<]*|<xmp:CreateDate>[^<]*|<xmp:ModifyDate>[^<]*|<xmp:MetadataDate>[^<]*|/ID \\[[^\\]]*\\]"));
    // Latin-1 maps each byte to one character and back, so the binary parts of the file come
    // through the regular expression unchanged.
    return QString::fromLatin1(data).remove(dates).toLatin1();
}

// A printer into a PDF file at `path` (none: for its layout alone).
std::unique_ptr<QPrinter> pdfPrinter(const QString &path = QString())
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    return printer;
}

// The head of a page and its rows (the first `rows`, or all) laid out for
// the sheets of `printer`, as a print cuts its sheets from them.
void layOutForPrint(const ReportTable &table, QPrinter &printer, ReportDocument *head, ReportDocument *printed,
                    int rows = -1)
{
    // The order matters: startPrint comes before any rows are added, and both documents are laid
    // out once their rows are in. The column titles end up in `head` and the rows, with the footer
    // if there is one, in `printed`, so row 0 of `printed` is the first data row and not the
    // titles.
    ReportTableBuilder builder(head, table);
    builder.startPrint(printer);
    if (rows >= 0) {
        builder.addRowsTo(printed, rows);
    } else {
        // addRowsTo returns true once no rows are left, so the loop adds slices of up to 1000
        // until the table is used up. With a given number of rows it is called just once and its
        // result doesn't matter.
        while (!builder.addRowsTo(printed, 1000)) {
        }
    }
    ReportTableBuilder::layOutForSheets(head, printer, false);
    ReportTableBuilder::layOutForSheets(printed, printer, false);
}

// The columns of the inventory report, the last titled `last`.
ReportTable inventoryTable(const QString &last = QStringLiteral("Availability"))
{
    // The last title is a parameter so that a test can choose whether the title or the cells below
    // it decide the width of that column.
    return ReportTable(QStringLiteral("Inventory and Availability"),
                       {QStringLiteral("Coffee"), QStringLiteral("Stock"), QStringLiteral("Bags"),
                        QStringLiteral("Unit Cost"), QStringLiteral("Stock Cost"), QStringLiteral("Use Rate"), last});
}

// The first cell's text of the view's row under `y` (viewport coordinates):
// the time of a batch log's row.
QString rowTextAt(QuirelReport &view, int y)
{
    // The point lies 20 pixels in from the left edge, and whichever cell it hits, the text comes
    // from column 0 of that row. Above the first table there is no current table, and the text of
    // the block there, such as the heading, is returned instead.
    const QTextCursor at = view.cursorForPosition(QPoint(20, y));
    QTextTable *table = at.currentTable();
    if (!table)
        return at.block().text();
    return table->cellAt(table->cellAt(at).row(), 0).firstCursorPosition().block().text();
}

// The width constraints the first table was given, one for each column, or an empty list while the
// document has no table. Comparing two results tells whether the page has been fitted anew in
// between.
QVector<QTextLength> firstTableWidths(QuirelReport &view)
{
    for (QTextFrame *frame : view.document()->rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            return table->format().columnWidthConstraints();
    }
    return {};
}

// A window's view, `width` wide, of the whole table, built and laid out;
// false when the view is never shown.
bool showWhole(QuirelReport &view, const ReportTable &table, int width = 1000)
{
    // The view gets its size and is on screen before the table is set, so the page is fitted to
    // this width from the start and no later resize disturbs the test.
    view.resize(width, 600);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return false;
    view.setTable(table);
    // Having all rows and having them laid out are separate states, and scroll positions and line
    // counts mean something only after both. A wait that times out gives false, as a view that
    // isn't exposed does.
    return QTest::qWaitFor([&view] { return view.isComplete() && view.isLaidOut(); });
}

// For each column but the last, the narrowest room between the end of its
// text and the start of the next column's, in screen pixels (`scale` per
// pixel of the layout).
QList<qreal> columnGaps(QTextDocument *document, qreal scale)
{
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    QList<qreal> gaps;
    for (QTextFrame *frame : document->rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            continue;
        for (int c = 0; c + 1 < table->columns(); ++c) {
            // Starting from the largest number, a pair of columns with no row filled in both keeps
            // a huge gap and so can't pass for the narrowest one.
            qreal gap = std::numeric_limits<qreal>::max();
            for (int r = 0; r < table->rows(); ++r) {
                const QTextBlock left = table->cellAt(r, c).firstCursorPosition().block();
                const QTextBlock right = table->cellAt(r, c + 1).firstCursorPosition().block();
                // Without text on both sides there is nothing to measure between, as in a footer
                // row with empty cells.
                if (left.text().isEmpty() || right.text().isEmpty())
                    continue;
                qreal end = 0;
                // A wrapped cell reaches as far as its widest line. The natural width is that of
                // the text itself, not of the room the line was given. With a left block at 10
                // whose widest line is 60, and the right one at 82, the gap is 82 - 70 = 12.
                for (int l = 0; l < left.layout()->lineCount(); ++l)
                    end = std::max(end, left.layout()->lineAt(l).naturalTextWidth());
                end += layout->blockBoundingRect(left).left();
                gap = std::min(gap, layout->blockBoundingRect(right).left() - end);
            }
            gaps.append(gap * scale);
        }
        // One table is enough, as the tables of a page share their column widths.
        break;
    }
    return gaps;
}

// The sheets a print of the table gives (on the printer's default paper).
QList<ReportPrintJob::Sheet> printedSheets(const ReportTable &table, qreal *sheetHeight = nullptr)
{
    // Declared first and so destroyed last: the job and the printer are gone before the directory
    // and the PDF in it are removed. The file is a by-product here, as callers want the list of
    // bands on each sheet.
    QTemporaryDir dir;
    const std::unique_ptr<QPrinter> printer = pdfPrinter(dir.filePath(QStringLiteral("sheets.pdf")));
    ReportPrintJob job(table, *printer);
    // A print that can't begin gives an empty list and leaves the caller's sheetHeight as it was.
    if (!job.begin())
        return {};
    // printSheet does a step of the work and returns true when the print is over. The sheets and
    // their height are read after that, when the list is whole.
    while (!job.printSheet()) {
    }
    if (sheetHeight)
        *sheetHeight = job.sheetHeight();
    return job.sheets();
}

// Narrows the view until its page has been fitted to the new width (its
// rows may wrap).
bool narrowUntilRefitted(QuirelReport &view)
{
    // The old widths are taken before the resize, since the refit is noticed by the widths
    // becoming different. That needs a view wider than 700 to begin with and a table that has to
    // give up room at 700; otherwise the wait runs out and the result is false.
    const QVector<QTextLength> wide = firstTableWidths(view);
    view.resize(700, 600);
    return QTest::qWaitFor([&] { return firstTableWidths(view) != wide; });
}

// Counts the page objects in the PDF. The [^s] keeps out the /Type /Pages node of the page tree,
// so a file with two sheets, holding /Page twice and /Pages once, gives 2. A file that can't be
// opened gives -1, which no expected count equals.
int pdfPages(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = file.readAll();
    return int(QString::fromLatin1(data).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}
} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data fills the table of cases for the slot of the same name without it, which then runs once
// for each case and reads its values with QFETCH.
class ReportViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void escapingKeepsTextAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "Kenya AA" << "Kenya AA";
        QTest::newRow("markup") << "<b>x</b>" << "&lt;b&gt;x&lt;/b&gt;";
        QTest::newRow("ampersand") << "a & b" << "a &amp; b";
        // Both kinds of quote are escaped, so that the result can stand in an attribute whichever
        // of them encloses it.
        QTest::newRow("quotes") << "\"'" << "&quot;&#39;";
        QTest::newRow("empty") << "" << "";
    }
    void escapingKeepsTextAsTyped()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(ReportHtml::escape(text), escaped);
    }

    void linksArePercentEncoded()
    {
        // An ordinary link must come out as it went in: the colons of the time, the slashes and
        // the T are legal in a URL, and encoding them would change what the receiver of the click
        // compares.
        QCOMPARE(ReportHtml::href(QStringLiteral("quirel:/batchDetails/1/2024-03-05T14:30:00.123")),
                 QStringLiteral("quirel:/batchDetails/1/2024-03-05T14:30:00.123"));
        // The quote would end the href attribute and the angle brackets would end or open a tag,
        // so none of the three may be left in the result.
        const QString encoded = ReportHtml::href(QStringLiteral("quirel:/x/\"><img src=y>"));
        QVERIFY(!encoded.contains(u'"'));
        QVERIFY(!encoded.contains(u'<'));
        QVERIFY(!encoded.contains(u'>'));
        QCOMPARE(QUrl(QStringLiteral("quirel:/x/%22%3E")).path(QUrl::FullyDecoded), QStringLiteral("/x/\">"));
    }

    void compositionIsOnePass()
    {
        // The first value is itself a %2 and must stay so. Two chained calls of QString::arg would
        // put "b" in both cells, since the second call would also find the %2 that the first had
        // put in.
        QCOMPARE(ReportHtml::compose(QStringLiteral("<td>%1</td><td>%2</td>"),
                                     {QStringLiteral("%2"), QStringLiteral("b")}),
                 QStringLiteral("<td>%2</td><td>b</td>"));
        // A percent sign with no digit after it is plain text, so %1% gives 15%. A place with no
        // value for it, here %3, stays as written.
        QCOMPARE(ReportHtml::compose(QStringLiteral("%1% and %3"), {QStringLiteral("15")}),
                 QStringLiteral("15% and %3"));
    }

    void numbersInTheSharedFormat_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer") << 10.0 << "10";
        QTest::newRow("decimal") << 8.5 << "8.5";
        // Six significant digits, not six decimals: 16.666666666 is rounded to 16.6667, and
        // 1234567 has a digit too many and turns to the exponent form.
        QTest::newRow("six digits") << 16.666666666 << "16.6667";
        QTest::newRow("large") << 1234567.0 << "1.23457e+06";
        // Results of a division by zero have no sensible text, so the cell is to stay empty rather
        // than show "inf" or "nan".
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "";
    }
    void numbersInTheSharedFormat()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(ReportHtml::number(value), text);
    }

    void pageFormat()
    {
        ReportTable table(QStringLiteral("Recent Production"),
                          {QStringLiteral("Roasted Coffee"), QStringLiteral("Production")});
        table.addRow({QStringLiteral("A"), QStringLiteral("1")});
        table.addRow({QStringLiteral("B"), QStringLiteral("2")});
        table.addRow({QStringLiteral("C"), QStringLiteral("3")});
        table.setFooter(QStringLiteral("Total:"), {QStringLiteral("6")});
        // The whole markup is compared, so any change to the format of the page shows up here.
        // Shading goes by position: of A, B and C only the second has the class "even". The
        // footer's title takes the first column, so a table of two columns is given one more
        // footer value.
        QCOMPARE(table.html(),
                 QStringLiteral("<html><div class=\"title\">Recent Production</div><div>&nbsp;</div>"
                                "<table><thead><tr><th class=\"head\">Roasted Coffee</th>"
                                "<th class=\"head\">Production</th></tr></thead><tbody>"
                                "<tr><td>A</td><td>1</td></tr><tr class=\"even\"><td>B</td><td>2</td></tr>"
                                "<tr><td>C</td><td>3</td></tr></tbody><tfoot><tr><th class=\"foot\">Total:</th>"
                                "<td class=\"foot\">6</td></tr></tfoot></table></html>"));

        // With PlainRows the second row has no "even" class, and without setFooter there is no
        // tfoot at all. The cell's link is put in the href as given, here a bare 42.
        ReportTable plain(QStringLiteral("Invoices"), {QStringLiteral("Date")}, ReportTable::PlainRows);
        plain.addRow({ReportCell(QStringLiteral("2024-03-05"), QStringLiteral("42"))});
        plain.addRow({QStringLiteral("x")});
        QVERIFY(plain.html().contains(
            QStringLiteral("<tbody><tr><td><a href=\"42\">2024-03-05</a></td></tr><tr><td>x</td></tr></tbody>"
                           "</table></html>")));
    }

    void hostileTextShowsAsTypedAndChangesNothingElse()
    {
        const ReportTable table = batchTable(5);
        ReportDocument document;
        document.setHtml(table.html());
        const QStringList cells = cellsOf(&document);
        QCOMPARE(cells.size(), 6); // the head and five rows, in one table
        // The head is at index 0, so the row numbered 3 in batchTable, the one with the Hostile
        // text, is at 4.
        QVERIFY(cells.at(4).contains(Hostile));
        QVERIFY(!document.toPlainText().contains(QStringLiteral("/dev/zero\"><")));
        // Had the closing tags in the text been taken as markup, the table would have ended in the
        // middle and the rest of the page would not be in one frame.
        QCOMPARE(document.rootFrame()->childFrames().size(), 1);
    }

    void styleSheetIsTheDocumentDefault()
    {
        QuirelReport view;
        QVERIFY(view.document()->defaultStyleSheet().contains(QStringLiteral(".even { background-color: #ddd; }")));
        QCOMPARE(view.title(), QStringLiteral("Quirel Report"));
        // With openLinks on, a QTextBrowser would load the target of a clicked link itself. It has
        // to be off for the click to be no more than a signal.
        QVERIFY(!view.openLinks());
    }

    void noResourceFromOutsideTheProgram()
    {
        QTemporaryDir dir;
        const QString imagePath = dir.filePath(QStringLiteral("local.png"));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        // The image must exist and be readable. Otherwise the checks below would pass merely
        // because there was nothing to load.
        QVERIFY(image.save(imagePath));

        QuirelReport view;
        view.resize(400, 300);
        // The same file is asked for as a bare path and as a file URL, next to an icon from the
        // program's own resources. Both places are named %1, so one call of arg fills the two.
        view.setHtml(QStringLiteral("<html><img src=\"%1\"><img src=\"file://%1\">"
                                    "<img src=\":/icons/calendar.svg\"></html>")
                         .arg(imagePath));
        view.document()->documentLayout()->documentSize(); // lays out, loading images
        view.grab();
        QVERIFY(!view.document()->resource(QTextDocument::ImageResource, QUrl(imagePath)).isValid());
        QVERIFY(!view.document()
                     ->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(imagePath))
                     .isValid());
        // Asks the view directly as well, so that the answer doesn't depend on whether the layout
        // had requested the image. The qrc icon at the end shows that the refusal isn't a blanket
        // one.
        QVERIFY(!view.loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(imagePath)).isValid());
        QVERIFY(!view.loadResource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("http://x/y.css"))).isValid());
        QVERIFY(view.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("qrc:/icons/calendar.svg"))).isValid());
    }

    void tableDocumentHoldsTheRowsOfThePage_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("none") << 0;
        // The counts lie around the points where the builder starts another table: none at all,
        // just the first table's rows, one row beyond them, and a page of the first table, two
        // full ones and a rest of seven.
        QTest::newRow("head only") << ReportTableBuilder::FirstRows;
        QTest::newRow("one more") << ReportTableBuilder::FirstRows + 1;
        QTest::newRow("several tables") << ReportTableBuilder::FirstRows + 2 * ReportTableBuilder::RowsPerTable + 7;
    }
    void tableDocumentHoldsTheRowsOfThePage()
    {
        QFETCH(int, rows);
        ReportTable table = batchTable(rows);
        table.setFooter(QStringLiteral("Totals:"), {QStringLiteral("a"), QString(), QStringLiteral("b"),
                                                    QString(), QString()});
        ReportDocument imported;
        imported.setHtml(table.html());

        QuirelReport view;
        // The spy is in place before setTable, so that a signal sent within the call would be
        // counted as well as one sent later from the event loop.
        QSignalSpy complete(&view, &QuirelReport::tableComplete);
        view.setTable(table);
        QTRY_COMPARE(complete.count(), 1);
        QVERIFY(view.isComplete());
        QCOMPARE(cellsOf(view.document()), cellsOf(&imported));
        // Line breaks are left out of the comparison, because the view spreads the rows over
        // several tables where the import has a single one, and the breaks between them differ.
        QCOMPARE(view.document()->toPlainText().remove(u'\n'), imported.toPlainText().remove(u'\n'));
    }

    void consecutiveTablesShareTheirColumns()
    {
        QuirelReport view;
        view.resize(1200, 800);
        view.setTable(batchTable(ReportTableBuilder::FirstRows + ReportTableBuilder::RowsPerTable + 5));
        // Builds the remaining rows at once, without waiting for the event loop, so all the tables
        // are there to be compared.
        view.completeTable();
        QList<QVector<QTextLength>> widths;
        for (QTextFrame *frame : view.document()->rootFrame()->childFrames()) {
            if (auto *table = qobject_cast<QTextTable *>(frame))
                widths.append(table->format().columnWidthConstraints());
        }
        // The first table, a full one and one for the last five rows. As they are separate tables,
        // nothing but equal width constraints makes their columns line up as if they were one.
        QCOMPARE(widths.size(), 3);
        QCOMPARE(widths.at(1), widths.at(0));
        QCOMPARE(widths.at(2), widths.at(0));
        QCOMPARE(widths.at(0).size(), 6);
    }

    void tablesFitTheirPlaceAndKeepLiningUp()
    {
        QuirelReport view;
        view.resize(1400, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setTable(batchTable(ReportTableBuilder::FirstRows + ReportTableBuilder::RowsPerTable + 5));
        view.completeTable();
        // Reads the widths of all tables afresh at each call, since a refit replaces the
        // constraints in the table formats.
        const auto constraints = [&view] {
            QList<QVector<QTextLength>> all;
            for (QTextFrame *frame : view.document()->rootFrame()->childFrames()) {
                if (auto *table = qobject_cast<QTextTable *>(frame))
                    all.append(table->format().columnWidthConstraints());
            }
            return all;
        };
        // Adds up the raw column widths in order to compare them with the width of the view.
        const auto total = [](const QVector<QTextLength> &widths) {
            qreal sum = 0;
            for (const QTextLength &length : widths)
                sum += length.rawValue();
            return sum;
        };
        const QVector<QTextLength> wide = constraints().first();
        QVERIFY(total(wide) < 1400);

        view.resize(800, 600);
        // The refit follows the resize from the event loop, so the test waits for a change before
        // it takes the new widths.
        QTRY_VERIFY(constraints().first() != wide);
        const QList<QVector<QTextLength>> narrow = constraints();
        QVERIFY(total(narrow.first()) <= 800);
        for (const QVector<QTextLength> &widths : narrow)
            QCOMPARE(widths, narrow.first());
        // Columns give up room down to their widest word, not below.
        QVERIFY(narrow.first().at(2).rawValue() < wide.at(2).rawValue());
        // The time column must keep room for more than the eight characters of 14:30:00, as its
        // widest word, such as 14:30:07.123, has twelve.
        QVERIFY(narrow.first().at(0).rawValue() > QFontMetricsF(view.font()).horizontalAdvance(QStringLiteral("14:30:00")));

        view.resize(1400, 600);
        // Back at the old width the very same constraints must return. Fitting therefore has to
        // start from the contents and not from the last fitted widths, or each narrowing would
        // leave its mark.
        QTRY_COMPARE(constraints().first(), wide);
    }

    void textsStayWholeWhereThereIsRoom_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // In this case the title, with 12 characters over 10 in the cells, is the longer text of
        // the last column. In the next one it is the cell, with 16 letters under a title of 4. So
        // both ways for a column to get its width are tried.
        QTest::newRow("the inventory titles") << QStringLiteral("Availability") << QStringLiteral("2026-05-01");
        // Letters whose widths a font's metrics round differently from the
        // layout.
        QTest::newRow("rounded letters") << QStringLiteral("Note") << QStringLiteral("ffffffffffffffff");
    }
    void textsStayWholeWhereThereIsRoom()
    {
        QFETCH(QString, title);
        QFETCH(QString, text);
        ReportTable table = inventoryTable(title);
        for (int i = 0; i < 5; ++i) {
            table.addRow({QStringLiteral("Kenya AA (%1)").arg(1001 + i), QStringLiteral("150"), QStringLiteral("2.5"),
                          QStringLiteral("3.25"), QStringLiteral("487.5"), QStringLiteral("10"), text});
        }
        table.setFooter(QStringLiteral("Totals:"), {QStringLiteral("750"), QString(), QString(), QStringLiteral("2437.5"),
                                                     QString(), QString()});
        // Every text on one line in a view as wide as the screen.
        QuirelReport view;
        QVERIFY(showWhole(view, table, 1400));
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next())
            QVERIFY2(block.layout()->lineCount() <= 1, qPrintable(block.text()));
    }

    void anotherPageEndsATableUnderWay()
    {
        QuirelReport view;
        QSignalSpy complete(&view, &QuirelReport::tableComplete);
        view.setTable(batchTable(1000));
        // A thousand rows are more than setTable builds before it returns, so the page is still
        // growing when the next one replaces it.
        QVERIFY(!view.isComplete());
        view.setHtml(QStringLiteral("<html>newer</html>"));
        QVERIFY(view.isComplete());
        // Gives any slice of the old table that is still queued the time to run. It would add rows
        // to the new page or report a completion that no longer applies.
        QTest::qWait(50);
        QCOMPARE(view.document()->toPlainText(), QStringLiteral("newer"));
        QCOMPARE(complete.count(), 0);

        view.setTable(batchTable(1000));
        view.setTable(batchTable(2));
        QTRY_COMPARE(complete.count(), 1);
        QTest::qWait(50);
        // The head and the two rows of the second table. The single signal has to be that table's,
        // and a leftover slice of the first would show as further rows.
        QCOMPARE(cellsOf(view.document()).size(), 3);
    }

    void refitKeepsTheRowAtTheTopOfTheView_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("about row 500") << 500;
        // A row of -1 stands for the bottom of the page, where the row at the top of the view
        // isn't known beforehand and is compared only with itself after the refit.
        QTest::newRow("the end") << -1;
    }
    void refitKeepsTheRowAtTheTopOfTheView()
    {
        QFETCH(int, row);
        const ReportTable table = batchLog(1500);
        QuirelReport view;
        QVERIFY(showWhole(view, table));
        QScrollBar *bar = view.verticalScrollBar();
        if (row < 0) {
            bar->setValue(bar->maximum());
        } else {
            // The times in a batchLog are distinct, so the first match is the wanted row. The
            // scroll bar counts in pixels of the document, and the top of the cell's block can be
            // set as its value directly.
            const QTextCursor cell = view.document()->find(table.rows().at(row).at(0).text);
            QVERIFY(!cell.isNull());
            bar->setValue(int(view.document()->documentLayout()->blockBoundingRect(cell.block()).top()));
        }
        const QString top = rowTextAt(view, 0);
        // Makes sure that a data row is at the top. If the heading or the titles were there, their
        // text would be the same before and after, and the comparison would show nothing.
        QVERIFY2(top.startsWith(QLatin1String("2026-")), qPrintable(top));
        if (row >= 0)
            QCOMPARE(top, table.rows().at(row).at(0).text);

        QVERIFY(narrowUntilRefitted(view));
        // Compared as soon as the widths have changed, when rows above may have wrapped and grown
        // taller. An unchanged scroll value would by then point at a different row.
        QCOMPARE(rowTextAt(view, 0), top);
        // And while the rest of the page is filled in around it.
        QTRY_VERIFY(view.isComplete());
        QCOMPARE(rowTextAt(view, 0), top);
        if (row < 0) {
            // Filled in from the end first, the page is the page.
            ReportDocument imported;
            imported.setHtml(table.html());
            QCOMPARE(cellsOf(view.document()), cellsOf(&imported));
        }
    }

    void endRightAfterAWidthChangeShowsTheLastRow()
    {
        const ReportTable table = batchLog(1500);
        QuirelReport view;
        QVERIFY(showWhole(view, table));
        QVERIFY(narrowUntilRefitted(view));
        // The keys come straight after the refit, with no wait for the page to be complete, so End
        // has to reach the real last row even if the page is still being filled in.
        QTest::keyClick(&view, Qt::Key_PageDown);
        QTest::keyClick(&view, Qt::Key_End);

        QTextTable *last = nullptr;
        // Takes the last frame whatever it is, so a frame behind the tables that isn't a table
        // gives null and fails the check below.
        for (QTextFrame *frame : view.document()->rootFrame()->childFrames())
            last = qobject_cast<QTextTable *>(frame);
        QVERIFY(last);
        const QTextCursor cell = last->cellAt(last->rows() - 1, 0).firstCursorPosition();
        QCOMPARE(cell.block().text(), table.rows().last().at(0).text);
        // cursorRect is in viewport coordinates, so the row is in sight if its top isn't negative
        // and its bottom lies above the viewport's height.
        const QRect shown = view.cursorRect(cell);
        QVERIFY2(shown.top() >= 0 && shown.bottom() < view.viewport()->height(),
                 qPrintable(QStringLiteral("the last row at %1 in a view of %2").arg(shown.top()).arg(view.viewport()->height())));
    }

    void printing_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("asTable");
        QTest::newRow("one sheet") << 3 << false;
        QTest::newRow("several sheets") << 300 << false;
        QTest::newRow("several sheets built in slices") << 300 << true;
        QTest::newRow("one sheet built at once") << 3 << true;
    }
    void printing()
    {
        QFETCH(int, rows);
        QFETCH(bool, asTable);
        QuirelReport view;
        view.setTitle(QStringLiteral("Batch Log"));
        view.resize(800, 600);
        if (asTable)
            view.setTable(batchTable(rows));
        else
            view.setHtml(batchTable(rows).html());
        // What the view shows is recorded before the print and compared after it: contents, page
        // size, layout object and paint device. A print that borrowed the document and didn't
        // restore it would leave the screen with the metrics of the printer.
        const QString before = view.document()->toHtml();
        const QSizeF pageSize = view.document()->pageSize();
        QAbstractTextDocumentLayout *layout = view.document()->documentLayout();
        QPaintDevice *device = layout->paintDevice();

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        // printTo returns when the print is done, which is why the file can be read further down
        // without waiting.
        view.printTo(printer);
        QCOMPARE(printer.docName(), QStringLiteral("Batch Log"));
        QCOMPARE(printer.creator(), QStringLiteral("Quirel"));

        // The sheets of the page laid out for the printer: a table page
        // prints from its rows, however it is shown.
        int sheets = 0;
        if (asTable) {
            sheets = int(printedSheets(batchTable(rows)).size());
        } else {
            ReportDocument expected;
            expected.setHtml(batchTable(rows).html());
            // An HTML page has no rows to print from, so its expected count comes from a second
            // document with the same markup, laid out for the same printer.
            ReportTableBuilder::layOutForSheets(&expected, printer);
            sheets = expected.pageCount();
        }
        if (rows <= 3)
            QCOMPARE(sheets, 1);
        else
            QVERIFY(sheets > 1);
        QCOMPARE(pdfPages(path), sheets);

        QFile pdf(path);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        QByteArray title; // the job name, as the PDF keeps it: UTF-16, big-endian
        // In UTF-16 with the high byte first, a plain ASCII letter is a zero byte followed by the
        // letter, so B becomes 00 42.
        for (const char c : QByteArrayLiteral("Batch Log"))
            title.append('\0').append(c);
        QVERIFY(bytes.contains(title));

        QCOMPARE(view.document()->toHtml(), before);
        QCOMPARE(view.document()->pageSize(), pageSize);
        QCOMPARE(view.document()->documentLayout(), layout);
        QCOMPARE(layout->paintDevice(), device);
    }

    void sheetsEndBetweenRowsWithEveryTimeOnOneLine_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("one sheet") << 3;
        QTest::newRow("a thousand batches") << 1000;
        QTest::newRow("several thousand batches") << 4321;
    }
    void sheetsEndBetweenRowsWithEveryTimeOnOneLine()
    {
        QFETCH(int, rows);
        ReportTable table = batchLog(rows);
        // Six columns take the footer's title and five values. The footer prints as one more row
        // at the end of the page.
        table.setFooter(QStringLiteral("Totals:"), {QString(), QString(), QStringLiteral("10"), QString(), QString()});
        qreal sheetHeight = 0;
        const QList<ReportPrintJob::Sheet> sheets = printedSheets(table, &sheetHeight);

        // The heading on the first sheet, the column titles on every one,
        // then whole rows, in order, each sheet ending between two rows.
        int next = 0;
        for (int s = 0; s < sheets.size(); ++s) {
            const ReportPrintJob::Sheet &sheet = sheets.at(s);
            QList<ReportPrintJob::Band::Kind> kinds;
            for (const ReportPrintJob::Band &band : sheet) {
                kinds.append(band.kind);
                QVERIFY2(band.top >= 0 && band.top + band.height <= sheetHeight,
                         qPrintable(QStringLiteral("sheet %1: a band from %2 to %3 on sheets of %4")
                                        .arg(s).arg(band.top).arg(band.top + band.height).arg(sheetHeight)));
                if (band.kind != ReportPrintJob::Band::Rows)
                    continue;
                // Each band of rows has to begin where the one before it ended. Together with the
                // total after the loop, this shows that no row is missing, repeated or out of
                // order.
                QCOMPARE(band.firstRow, next);
                // A band is continued when its first row began on an earlier sheet, and runs on
                // when its last row goes over to the next. Rows of one line must do neither.
                QVERIFY(!band.continued && !band.runsOn);
                next += band.rows;
            }
            if (s == 0)
                QCOMPARE(kinds, QList({ReportPrintJob::Band::Heading, ReportPrintJob::Band::Titles, ReportPrintJob::Band::Rows}));
            else
                QCOMPARE(kinds, QList({ReportPrintJob::Band::Titles, ReportPrintJob::Band::Rows}));
        }
        QCOMPARE(next, rows + 1); // and the footer
        if (rows > 100)
            QVERIFY(sheets.size() > 1);
        // Some forty rows of one line to an A4 sheet.
        QVERIFY(sheets.size() <= rows / 30 + 1);

        // Every row on one line, in the layout the sheets are cut from: the
        // titles break rather than the rows.
        const std::unique_ptr<QPrinter> printer = pdfPrinter(); // the layout's device
        ReportDocument head;
        ReportDocument printed;
        layOutForPrint(table, *printer, &head, &printed);
        for (QTextFrame *frame : printed.rootFrame()->childFrames()) {
            auto *found = qobject_cast<QTextTable *>(frame);
            if (!found)
                continue;
            for (int r = 0; r < found->rows(); ++r) {
                for (int c = 0; c < found->columns(); ++c) {
                    const QTextBlock cell = found->cellAt(r, c).firstCursorPosition().block();
                    QVERIFY2(cell.layout()->lineCount() <= 1, qPrintable(cell.text()));
                }
            }
        }
        // The head's titles, then the rows of the page in order.
        ReportDocument page;
        page.setHtml(table.html());
        QStringList expected = cellsOf(&page);
        // takeFirst removes the line of titles from `expected` as it returns it, so what is left
        // for the next comparison is the rows and the footer.
        QCOMPARE(cellsOf(&head), QStringList({expected.takeFirst()}));
        QCOMPARE(cellsOf(&printed), expected);
    }

    void everyColumnStaysOnTheSheet_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("a name of one long word") << 2 << QString(84, u'W');
        QTest::newRow("a name of 120 digits") << 2 << QString(120, u'7');
        QTest::newRow("eight files") << 1 << QStringLiteral("{90001,90002,90003,90004,90005,90006,90007,90008}");
        // A column of -1 puts both long texts into the same row, so that two columns compete for
        // the width of the sheet.
        QTest::newRow("long files and name") << -1 << QString();
    }
    void everyColumnStaysOnTheSheet()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        ReportTable log = batchLog(40);
        // The log is rebuilt row by row with row 7 changed on the way, keeping the heading and the
        // columns, so the other rows stay ordinary ones whose cells can be held to one line.
        ReportTable table(log.heading(), log.columns());
        for (int r = 0; r < log.rows().size(); ++r) {
            ReportRow row = log.rows().at(r);
            if (r == 7 && column >= 0) {
                row[column].text = text;
            } else if (r == 7) {
                row[1].text = QStringLiteral("{90001,90002,90003,90004,90005,90006,90007,90008}");
                row[2].text = QString(84, u'W');
            }
            table.addRow(row);
        }
        const std::unique_ptr<QPrinter> printer = pdfPrinter();
        ReportDocument head;
        ReportDocument printed;
        layOutForPrint(table, *printer, &head, &printed);
        // The width of the printable area in the printer's own pixels, the unit in which the
        // documents are laid out for it.
        const qreal sheetWidth = printer->pageRect(QPrinter::DevicePixel).width();
        // The casts give both pointers the one type that the braced list needs.
        for (QTextDocument *document : {static_cast<QTextDocument *>(&head), static_cast<QTextDocument *>(&printed)}) {
            auto *found = qobject_cast<QTextTable *>(document->rootFrame()->childFrames().first());
            QVERIFY(found);
            const QRectF box = document->documentLayout()->frameBoundingRect(found);
            QVERIFY2(box.right() <= sheetWidth, qPrintable(QStringLiteral("%1 > %2").arg(box.right()).arg(sheetWidth)));
            for (int r = 0; r < found->rows(); ++r) {
                for (int c = 0; c < found->columns(); ++c) {
                    const QTextBlock cell = found->cellAt(r, c).firstCursorPosition().block();
                    const QRectF text = document->documentLayout()->blockBoundingRect(cell);
                    // The table's box alone doesn't prove enough: a word too long for its column
                    // sticks out of its cell while the box still fits. So the end of each line of
                    // text is measured too.
                    for (int l = 0; l < cell.layout()->lineCount(); ++l)
                        QVERIFY(text.left() + cell.layout()->lineAt(l).naturalTextWidth() <= sheetWidth);
                    // Times, files and weights stay on one line but where
                    // they cannot (names and titles may break between words).
                    if (document == &printed && c != 2 && (r != 7 || c != 1))
                        QVERIFY2(cell.layout()->lineCount() <= 1, qPrintable(cell.text()));
                }
            }
        }
        // Every text whole, broken or not.
        ReportDocument page;
        page.setHtml(table.html());
        QStringList expected = cellsOf(&page);
        // The titles are in `head`, so the page's first line has no counterpart in `printed`.
        expected.removeFirst();
        QCOMPARE(cellsOf(&printed), expected);
    }

    void printedColumnsKeepTheGapOfTheScreen()
    {
        ReportTable table = inventoryTable();
        const QStringList names = {QStringLiteral("Colombia Supremo Grade 1"), QStringLiteral("Kenya AA"),
                                   QStringLiteral("Brazil Santos Peaberry Grade 1")};
        for (int i = 0; i < 9; ++i) {
            // Names, stock and cost differ in length from row to row, so the widest text of a
            // column isn't in the same row for all of them and the narrowest gap has to be
            // searched for.
            table.addRow({QStringLiteral("%1 (%2)").arg(names.at(i % 3)).arg(1000 + i), QString::number(33 + 100 * i),
                          QStringLiteral("25.5"), QStringLiteral("3.25"), QString::number(107.25 + 100 * i),
                          QStringLiteral("1.5"), QStringLiteral("2026-05-01")});
        }
        QuirelReport view;
        QVERIFY(showWhole(view, table, 1400));
        const QList<qreal> onScreen = columnGaps(view.document(), 1);
        // The tightest gap on the screen is the measure for all the gaps on paper.
        const qreal screenGap = *std::min_element(onScreen.cbegin(), onScreen.cend());

        const std::unique_ptr<QPrinter> printer = pdfPrinter();
        ReportDocument head;
        ReportDocument printed;
        layOutForPrint(table, *printer, &head, &printed);
        // Printer pixels are turned into screen pixels of 96 to the inch. At 1200 dots per inch
        // the factor is 0.08, and a gap of 150 printer pixels counts as 12.
        const QList<qreal> onPaper = columnGaps(&printed, 96.0 / printer->logicalDpiX());
        QCOMPARE(onPaper.size(), 6);
        // Half a pixel is allowed for rounding between the two resolutions: with 12 on screen,
        // 11.5 on paper is still enough.
        for (const qreal gap : onPaper)
            QVERIFY2(gap >= screenGap - 0.5, qPrintable(QStringLiteral("%1 on paper, %2 on screen").arg(gap).arg(screenGap)));
    }

    void aTallRowTakesOnlySheetsOfItsOwn_data()
    {
        QTest::addColumn<int>("characters");
        QTest::newRow("4,000 characters") << 4000;
        QTest::newRow("10,000 characters") << 10000;
    }
    void aTallRowTakesOnlySheetsOfItsOwn()
    {
        QFETCH(int, characters);
        const ReportTable log = batchLog(1000);
        qreal sheetHeight = 0;
        // The same log without a tall row gives the number of sheets to compare with, and the
        // sheet height for the check of the bands.
        const qsizetype plain = printedSheets(log, &sheetHeight).size();

        QString words;
        // Numbered words leave places to break the line and make up one long cell. At nine
        // characters each with the space, 4000 characters are passed after 445 words, at 4005.
        for (int w = 0; words.size() < characters; ++w)
            words += QStringLiteral("Blend%1 ").arg(w, 3, 10, QLatin1Char('0'));
        ReportTable table(log.heading(), log.columns());
        for (int r = 0; r < log.rows().size(); ++r) {
            ReportRow row = log.rows().at(r);
            if (r == 500)
                row[2].text = words;
            table.addRow(row);
        }
        const QList<ReportPrintJob::Sheet> sheets = printedSheets(table);
        // The tall row's own sheets, and the one whose rest it leaves.
        int tallSheets = 0;
        int next = 0;
        for (const ReportPrintJob::Sheet &sheet : sheets) {
            // The rows are the last band of a sheet, after the titles and, on the first sheet, the
            // heading.
            const ReportPrintJob::Band &rows = sheet.last();
            QCOMPARE(rows.kind, ReportPrintJob::Band::Rows);
            QCOMPARE(rows.firstRow, next);
            QVERIFY(rows.top + rows.height <= sheetHeight);
            // True if row 500 is among the rows of this band, whole or in part. Only there may a
            // row be cut by the end of a sheet.
            const bool tall = rows.firstRow <= 500 && 500 < rows.firstRow + rows.rows;
            if (tall)
                ++tallSheets;
            else
                QVERIFY(!rows.continued && !rows.runsOn);
            // A row that runs on is counted again on the next sheet. A band from row 480 with 21
            // rows ends in row 500; if that runs on, the next band must start at 500 and not at
            // 501.
            next = rows.firstRow + rows.rows - (rows.runsOn ? 1 : 0);
        }
        QCOMPARE(next, 1000);
        QVERIFY(tallSheets > 1);
        QVERIFY2(sheets.size() <= plain + tallSheets + 1,
                 qPrintable(QStringLiteral("%1 sheets, %2 without the tall row").arg(sheets.size()).arg(plain)));
    }

    void manyRowsPrintTheirSheetsFromTheEventLoop()
    {
        // Rows of one line each: as many sheets as the rows take at the
        // height the layout gives one of them.
        const int rows = 6000;
        const ReportTable table = batchLog(rows);
        const std::unique_ptr<QPrinter> owned = pdfPrinter();
        QPrinter &probe = *owned;
        ReportDocument head;
        ReportDocument two;
        // Two rows are enough here: half the height of their table is the height of one, and the
        // full 6000 need not be laid out for it.
        layOutForPrint(table, probe, &head, &two, 2);
        auto *titles = qobject_cast<QTextTable *>(head.rootFrame()->childFrames().first());
        auto *pair = qobject_cast<QTextTable *>(two.rootFrame()->childFrames().first());
        const QRectF titlesBox = head.documentLayout()->frameBoundingRect(titles);
        const qreal rowHeight = two.documentLayout()->frameBoundingRect(pair).height() / 2;
        const qreal sheet = probe.pageRect(QPrinter::DevicePixel).height();
        // The first sheet loses the room down to the bottom of the titles, heading included, while
        // the others lose just the height of the titles. The conversion to int drops the fraction,
        // as a row that doesn't fit whole goes to the next sheet.
        const int onFirst = int((sheet - titlesBox.bottom()) / rowHeight);
        const int onOthers = int((sheet - titlesBox.height()) / rowHeight);
        // One sheet, and as many more as the remaining rows need, rounded up. With 40 rows on the
        // first and 45 on the others, 5960 remain, (5960 + 44) / 45 is 133, and the print takes
        // 134.
        const int expected = 1 + (rows - onFirst + onOthers - 1) / onOthers;

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.pdf"));
        QuirelReport view;
        view.setTitle(QStringLiteral("Batch Log"));
        view.setTable(table);
        QSignalSpy finished(&view, &QuirelReport::printingFinished);
        view.startPrinting(pdfPrinter(path));
        // startPrinting returns with the print still under way, and the sheets follow from the
        // event loop.
        QVERIFY(view.isPrinting());
        // The window answers while it prints: a timer set now fires between
        // two of its passes.
        bool answered = false;
        // The timer records whether the print was still going when it fired. Had the sheets been
        // made in one go, it would have fired after the end and left `answered` false.
        QTimer::singleShot(0, &view, [&] { answered = view.isPrinting(); });
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 120000);
        QVERIFY(answered);
        // The signal's argument is true for a print that ran to its end and false for one that was
        // cancelled.
        QCOMPARE(finished.first().first().toBool(), true);
        QVERIFY(!view.isPrinting());
        QCOMPARE(pdfPages(path), expected);
    }

    void aPrintCanBeCancelledMidway()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.pdf"));
        QuirelReport view;
        view.setTitle(QStringLiteral("Batch Log"));
        view.resize(800, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Enough rows for the print to last until its progress dialog has appeared and been
        // clicked.
        view.setTable(batchLog(30000));
        QSignalSpy finished(&view, &QuirelReport::printingFinished);
        view.startPrinting(pdfPrinter(path));

        // Its progress shows once it takes more than a moment.
        QProgressDialog *progress = nullptr;
        // The dialog doesn't exist at first, so each try looks for it again and assigns it. A
        // value above 0 means that part of the work is done, which makes the cancel fall in the
        // middle of the print.
        QTRY_VERIFY_WITH_TIMEOUT((progress = view.findChild<QProgressDialog *>()) && progress->isVisible()
                                     && progress->value() > 0,
                                 60000);
        auto *cancel = progress->findChild<QPushButton *>();
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY(!view.isPrinting());
        // The dialog may go away a little after the signal, so its end is waited for rather than
        // checked at once.
        QTRY_VERIFY(!view.findChild<QProgressDialog *>());
        // No file of some of the sheets is left behind.
        QVERIFY(!QFile::exists(path));

        // The view goes on as before, and prints again.
        QSignalSpy complete(&view, &QuirelReport::tableComplete);
        view.setTable(batchTable(3));
        QTRY_COMPARE(complete.count(), 1);
        QCOMPARE(cellsOf(view.document()).size(), 4);
        // The temporary printer lives to the end of this statement, which is long enough because
        // printTo doesn't return before it is done. The path is the one of the cancelled print, so
        // nothing of that may stand in the way.
        view.printTo(*pdfPrinter(path));
        QCOMPARE(pdfPages(path), 1);
    }

    void printedPageDoesNotDependOnTheView()
    {
        // However the view shows the page, and whatever it has laid out, the
        // sheets come from the page alone.
        const ReportTable table = batchTable(ReportTableBuilder::FirstRows + 3 * ReportTableBuilder::RowsPerTable);
        QTemporaryDir dir;
        // Prints a view with a fresh printer of the same settings, so that the view is the one
        // thing that differs between two files. The file is read while the printer still exists,
        // relying on printTo having finished it.
        const auto printedBy = [&](QuirelReport &view, const QString &name) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(dir.filePath(name));
            view.printTo(printer);
            return pdfWithoutDates(dir.filePath(name));
        };
        QuirelReport wide;
        wide.setTitle(QStringLiteral("Batch Log"));
        wide.resize(1400, 600);
        wide.show();
        wide.setTable(table);
        // Printed right after setTable, with no wait for the page to be complete. The narrow view
        // below prints after all its rows are in, laid out and scrolled to the end, so the two
        // differ in state as well as in width.
        const QByteArray atOnce = printedBy(wide, QStringLiteral("wide.pdf"));

        QuirelReport narrow;
        narrow.setTitle(QStringLiteral("Batch Log"));
        narrow.resize(500, 300);
        narrow.show();
        narrow.setTable(table);
        QTRY_VERIFY(narrow.isComplete() && narrow.isLaidOut());
        narrow.verticalScrollBar()->setValue(narrow.verticalScrollBar()->maximum());
        // An unreadable file gives empty bytes, and two of those would be equal, so the first
        // result must hold something before the two are compared.
        QVERIFY(!atOnce.isEmpty());
        QCOMPARE(printedBy(narrow, QStringLiteral("narrow.pdf")), atOnce);
    }

    void clickedLinkNeverNavigates()
    {
        QuirelReport view;
        view.resize(800, 400);
        view.setTable(batchTable(5));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QString before = view.document()->toPlainText();
        QSignalSpy clicked(&view, &QTextBrowser::anchorClicked);

        // The first link: the first cell of the first data row.
        auto *table = qobject_cast<QTextTable *>(view.document()->rootFrame()->childFrames().first());
        QVERIFY(table);
        // Row 0 is the head, so the first data row is 1. One character further in, the cursor is
        // within the link's text and not at its edge, and the click lands on the link.
        QTextCursor cursor = table->cellAt(1, 0).firstCursorPosition();
        cursor.movePosition(QTextCursor::NextCharacter);
        const QPoint point = view.cursorRect(cursor).center();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, point);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().first().toUrl(), QUrl(QStringLiteral("quirel:/batchDetails/1/row0")));
        QCOMPARE(view.document()->toPlainText(), before);
        // A source is set when the browser loads a page. If it is still empty and the text
        // unchanged, the click had no effect beyond its signal.
        QVERIFY(view.source().isEmpty());
    }
};

// Supplies main with the application object that the widgets need. The include after it brings in
// the meta-object code for the test class, which is needed because a class with Q_OBJECT is
// defined in a source file here and not in a header.
QTEST_MAIN(ReportViewTest)
#include "tst_reportview.moc"
