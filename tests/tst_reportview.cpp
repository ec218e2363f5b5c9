#include "QuirelReport.h"
#include "ReportDocument.h"
#include "ReportHtml.h"
#include "ReportTable.h"
#include "ReportTableBuilder.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>
#include <QtTest>

namespace {
const QString Hostile = QStringLiteral("<img src=\"/dev/zero\"> </td></table> %1 & 'x'");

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
        const QString stored = last.addSecs(-1300 * i).toString(Qt::ISODateWithMs);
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
                QTextCursor inside = cell.firstCursorPosition();
                inside.movePosition(QTextCursor::NextCharacter);
                const bool shaded = cell.format().background().style() != Qt::NoBrush;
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = file.readAll();
    static const QRegularExpression dates(QStringLiteral("/(CreationDate|ModDate) \\([^)]*\\)|<x:CreateDate>[^<]*|<xmp:CreateDate>[^<]*|<xmp:ModifyDate>[^<]*|<xmp:MetadataDate>[^<]*|/ID \\[[^\\]]*\\]"));
    return QString::fromLatin1(data).remove(dates).toLatin1();
}

// The first cell's text of the view's row under `y` (viewport coordinates):
// the time of a batch log's row.
QString rowTextAt(QuirelReport &view, int y)
{
    const QTextCursor at = view.cursorForPosition(QPoint(20, y));
    QTextTable *table = at.currentTable();
    if (!table)
        return at.block().text();
    return table->cellAt(table->cellAt(at).row(), 0).firstCursorPosition().block().text();
}

QVector<QTextLength> firstTableWidths(QuirelReport &view)
{
    for (QTextFrame *frame : view.document()->rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            return table->format().columnWidthConstraints();
    }
    return {};
}

// A window's view of the whole table, built and laid out.
bool showWhole(QuirelReport &view, const ReportTable &table)
{
    view.resize(1000, 600);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return false;
    view.setTable(table);
    return QTest::qWaitFor([&view] { return view.isComplete() && view.isLaidOut(); });
}

// Narrows the view until its page has been fitted to the new width (its
// rows may wrap).
bool narrowUntilRefitted(QuirelReport &view)
{
    const QVector<QTextLength> wide = firstTableWidths(view);
    view.resize(700, 600);
    return QTest::qWaitFor([&] { return firstTableWidths(view) != wide; });
}

int pdfPages(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = file.readAll();
    return int(QString::fromLatin1(data).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}
} // namespace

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
        QCOMPARE(ReportHtml::href(QStringLiteral("quirel:/batchDetails/1/2024-03-05T14:30:00.123")),
                 QStringLiteral("quirel:/batchDetails/1/2024-03-05T14:30:00.123"));
        const QString encoded = ReportHtml::href(QStringLiteral("quirel:/x/\"><img src=y>"));
        QVERIFY(!encoded.contains(u'"'));
        QVERIFY(!encoded.contains(u'<'));
        QVERIFY(!encoded.contains(u'>'));
        QCOMPARE(QUrl(QStringLiteral("quirel:/x/%22%3E")).path(QUrl::FullyDecoded), QStringLiteral("/x/\">"));
    }

    void compositionIsOnePass()
    {
        QCOMPARE(ReportHtml::compose(QStringLiteral("<td>%1</td><td>%2</td>"),
                                     {QStringLiteral("%2"), QStringLiteral("b")}),
                 QStringLiteral("<td>%2</td><td>b</td>"));
        QCOMPARE(ReportHtml::compose(QStringLiteral("%1% and %3"), {QStringLiteral("15")}),
                 QStringLiteral("15% and %3"));
    }

    void numbersInTheSharedFormat_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer") << 10.0 << "10";
        QTest::newRow("decimal") << 8.5 << "8.5";
        QTest::newRow("six digits") << 16.666666666 << "16.6667";
        QTest::newRow("large") << 1234567.0 << "1.23457e+06";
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
        QCOMPARE(table.html(),
                 QStringLiteral("<html><div class=\"title\">Recent Production</div><div>&nbsp;</div>"
                                "<table><thead><tr><th class=\"head\">Roasted Coffee</th>"
                                "<th class=\"head\">Production</th></tr></thead><tbody>"
                                "<tr><td>A</td><td>1</td></tr><tr class=\"even\"><td>B</td><td>2</td></tr>"
                                "<tr><td>C</td><td>3</td></tr></tbody><tfoot><tr><th class=\"foot\">Total:</th>"
                                "<td class=\"foot\">6</td></tr></tfoot></table></html>"));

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
        QVERIFY(cells.at(4).contains(Hostile));
        QVERIFY(!document.toPlainText().contains(QStringLiteral("/dev/zero\"><")));
        QCOMPARE(document.rootFrame()->childFrames().size(), 1);
    }

    void styleSheetIsTheDocumentDefault()
    {
        QuirelReport view;
        QVERIFY(view.document()->defaultStyleSheet().contains(QStringLiteral(".even { background-color: #ddd; }")));
        QCOMPARE(view.title(), QStringLiteral("Quirel Report"));
        QVERIFY(!view.openLinks());
    }

    void noResourceFromOutsideTheProgram()
    {
        QTemporaryDir dir;
        const QString imagePath = dir.filePath(QStringLiteral("local.png"));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(imagePath));

        QuirelReport view;
        view.resize(400, 300);
        view.setHtml(QStringLiteral("<html><img src=\"%1\"><img src=\"file://%1\">"
                                    "<img src=\":/icons/calendar.svg\"></html>")
                         .arg(imagePath));
        view.document()->documentLayout()->documentSize(); // lays out, loading images
        view.grab();
        QVERIFY(!view.document()->resource(QTextDocument::ImageResource, QUrl(imagePath)).isValid());
        QVERIFY(!view.document()
                     ->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(imagePath))
                     .isValid());
        QVERIFY(!view.loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(imagePath)).isValid());
        QVERIFY(!view.loadResource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("http://x/y.css"))).isValid());
        QVERIFY(view.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("qrc:/icons/calendar.svg"))).isValid());
    }

    void tableDocumentHoldsTheRowsOfThePage_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("none") << 0;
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
        QSignalSpy complete(&view, &QuirelReport::tableComplete);
        view.setTable(table);
        QTRY_COMPARE(complete.count(), 1);
        QVERIFY(view.isComplete());
        QCOMPARE(cellsOf(view.document()), cellsOf(&imported));
        QCOMPARE(view.document()->toPlainText().remove(u'\n'), imported.toPlainText().remove(u'\n'));
    }

    void consecutiveTablesShareTheirColumns()
    {
        QuirelReport view;
        view.resize(1200, 800);
        view.setTable(batchTable(ReportTableBuilder::FirstRows + ReportTableBuilder::RowsPerTable + 5));
        view.completeTable();
        QList<QVector<QTextLength>> widths;
        for (QTextFrame *frame : view.document()->rootFrame()->childFrames()) {
            if (auto *table = qobject_cast<QTextTable *>(frame))
                widths.append(table->format().columnWidthConstraints());
        }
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
        const auto constraints = [&view] {
            QList<QVector<QTextLength>> all;
            for (QTextFrame *frame : view.document()->rootFrame()->childFrames()) {
                if (auto *table = qobject_cast<QTextTable *>(frame))
                    all.append(table->format().columnWidthConstraints());
            }
            return all;
        };
        const auto total = [](const QVector<QTextLength> &widths) {
            qreal sum = 0;
            for (const QTextLength &length : widths)
                sum += length.rawValue();
            return sum;
        };
        const QVector<QTextLength> wide = constraints().first();
        QVERIFY(total(wide) < 1400);

        view.resize(800, 600);
        QTRY_VERIFY(constraints().first() != wide);
        const QList<QVector<QTextLength>> narrow = constraints();
        QVERIFY(total(narrow.first()) <= 800);
        for (const QVector<QTextLength> &widths : narrow)
            QCOMPARE(widths, narrow.first());
        // Columns give up room down to their widest word, not below.
        QVERIFY(narrow.first().at(2).rawValue() < wide.at(2).rawValue());
        QVERIFY(narrow.first().at(0).rawValue() > QFontMetricsF(view.font()).horizontalAdvance(QStringLiteral("14:30:00")));

        view.resize(1400, 600);
        QTRY_COMPARE(constraints().first(), wide);
    }

    void anotherPageEndsATableUnderWay()
    {
        QuirelReport view;
        QSignalSpy complete(&view, &QuirelReport::tableComplete);
        view.setTable(batchTable(1000));
        QVERIFY(!view.isComplete());
        view.setHtml(QStringLiteral("<html>newer</html>"));
        QVERIFY(view.isComplete());
        QTest::qWait(50);
        QCOMPARE(view.document()->toPlainText(), QStringLiteral("newer"));
        QCOMPARE(complete.count(), 0);

        view.setTable(batchTable(1000));
        view.setTable(batchTable(2));
        QTRY_COMPARE(complete.count(), 1);
        QTest::qWait(50);
        QCOMPARE(cellsOf(view.document()).size(), 3);
    }

    void refitKeepsTheRowAtTheTopOfTheView_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("about row 500") << 500;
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
            const QTextCursor cell = view.document()->find(table.rows().at(row).at(0).text);
            QVERIFY(!cell.isNull());
            bar->setValue(int(view.document()->documentLayout()->blockBoundingRect(cell.block()).top()));
        }
        const QString top = rowTextAt(view, 0);
        QVERIFY2(top.startsWith(QLatin1String("2026-")), qPrintable(top));
        if (row >= 0)
            QCOMPARE(top, table.rows().at(row).at(0).text);

        QVERIFY(narrowUntilRefitted(view));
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
        QTest::keyClick(&view, Qt::Key_PageDown);
        QTest::keyClick(&view, Qt::Key_End);

        QTextTable *last = nullptr;
        for (QTextFrame *frame : view.document()->rootFrame()->childFrames())
            last = qobject_cast<QTextTable *>(frame);
        QVERIFY(last);
        const QTextCursor cell = last->cellAt(last->rows() - 1, 0).firstCursorPosition();
        QCOMPARE(cell.block().text(), table.rows().last().at(0).text);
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
        const QString before = view.document()->toHtml();
        const QSizeF pageSize = view.document()->pageSize();
        QAbstractTextDocumentLayout *layout = view.document()->documentLayout();
        QPaintDevice *device = layout->paintDevice();

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        view.printTo(printer);
        QCOMPARE(printer.docName(), QStringLiteral("Batch Log"));
        QCOMPARE(printer.creator(), QStringLiteral("Quirel"));

        // The sheets of the page laid out for the printer: a table page
        // prints from its rows, however it is shown.
        auto expected = std::make_unique<ReportDocument>();
        if (asTable) {
            ReportTableBuilder(expected.get(), batchTable(rows)).buildForPrint(printer);
        } else {
            expected->setHtml(batchTable(rows).html());
            ReportTableBuilder::layOutForSheets(expected.get(), printer);
        }
        const int sheets = expected->pageCount();
        if (rows <= 3)
            QCOMPARE(sheets, 1);
        else
            QVERIFY(sheets > 1);
        QCOMPARE(pdfPages(path), sheets);

        QFile pdf(path);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        QByteArray title; // the job name, as the PDF keeps it: UTF-16, big-endian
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
        QTest::newRow("past the measured tables") << ReportTableBuilder::PrintRowsPerTable + 17;
    }
    void sheetsEndBetweenRowsWithEveryTimeOnOneLine()
    {
        QFETCH(int, rows);
        ReportTable table = batchLog(rows);
        table.setFooter(QStringLiteral("Totals:"), {QString(), QString(), QStringLiteral("10"), QString(), QString()});
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        ReportDocument printed;
        ReportTableBuilder(&printed, table).buildForPrint(printer);
        QAbstractTextDocumentLayout *layout = printed.documentLayout();
        const qreal sheet = printed.pageSize().height();

        QList<QTextTable *> tables;
        for (QTextFrame *frame : printed.rootFrame()->childFrames()) {
            if (auto *found = qobject_cast<QTextTable *>(frame))
                tables.append(found);
        }
        QCOMPARE(printed.pageCount(), int(tables.size()));
        for (int t = 0; t < tables.size(); ++t) {
            // Each sheet's rows in a table of their own, wholly on that sheet,
            // under the column titles.
            const QRectF box = layout->frameBoundingRect(tables.at(t));
            QVERIFY2(box.top() >= t * sheet && box.bottom() <= (t + 1) * sheet,
                     qPrintable(QStringLiteral("table %1 runs from %2 to %3 on sheets of %4")
                                    .arg(t).arg(box.top()).arg(box.bottom()).arg(sheet)));
            QCOMPARE(tables.at(t)->format().headerRowCount(), 1);
            QCOMPARE(tables.at(t)->cellAt(0, 0).firstCursorPosition().block().text(), QStringLiteral("Time"));
            QCOMPARE(tables.at(t)->format().columnWidthConstraints(), tables.first()->format().columnWidthConstraints());
            // Every row on one line: the titles break rather than the rows.
            for (int r = 1; r < tables.at(t)->rows(); ++r) {
                for (int c = 0; c < tables.at(t)->columns(); ++c) {
                    const QTextBlock cell = tables.at(t)->cellAt(r, c).firstCursorPosition().block();
                    QVERIFY2(cell.layout()->lineCount() <= 1, qPrintable(cell.text()));
                }
            }
        }
        if (rows > 100)
            QVERIFY(tables.size() > 1);
        // Some forty rows of one line to an A4 sheet.
        QVERIFY(tables.size() <= rows / 30 + 1);

        // The sheets' titles, then the rows of the page in order.
        QStringList cells = cellsOf(&printed);
        const QString titles = cells.first();
        QCOMPARE(cells.count(titles), tables.size());
        cells.removeAll(titles);
        ReportDocument page;
        page.setHtml(table.html());
        QStringList expected = cellsOf(&page);
        expected.removeFirst();
        QCOMPARE(cells, expected);
    }

    void printedPageDoesNotDependOnTheView()
    {
        // However the view shows the page, and whatever it has laid out, the
        // sheets come from the page alone.
        const ReportTable table = batchTable(ReportTableBuilder::FirstRows + 3 * ReportTableBuilder::RowsPerTable);
        QTemporaryDir dir;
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
        const QByteArray atOnce = printedBy(wide, QStringLiteral("wide.pdf"));

        QuirelReport narrow;
        narrow.setTitle(QStringLiteral("Batch Log"));
        narrow.resize(500, 300);
        narrow.show();
        narrow.setTable(table);
        QTRY_VERIFY(narrow.isComplete() && narrow.isLaidOut());
        narrow.verticalScrollBar()->setValue(narrow.verticalScrollBar()->maximum());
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
        QTextCursor cursor = table->cellAt(1, 0).firstCursorPosition();
        cursor.movePosition(QTextCursor::NextCharacter);
        const QPoint point = view.cursorRect(cursor).center();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, point);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().first().toUrl(), QUrl(QStringLiteral("quirel:/batchDetails/1/row0")));
        QCOMPARE(view.document()->toPlainText(), before);
        QVERIFY(view.source().isEmpty());
    }
};

QTEST_MAIN(ReportViewTest)
#include "tst_reportview.moc"
