#include "QuirelReport.h"
#include "ReportDocument.h"
#include "ReportHtml.h"
#include "ReportTable.h"
#include "ReportTableBuilder.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>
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

    void printing_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("asTable");
        QTest::newRow("one sheet") << 3 << false;
        QTest::newRow("several sheets") << 300 << false;
        QTest::newRow("several sheets built in slices") << 300 << true;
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
        view.completeTable();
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

        // The sheets the layout of a printer page gives.
        std::unique_ptr<QTextDocument> expected(view.document()->clone());
        expected->documentLayout()->setPaintDevice(&printer);
        expected->setUseDesignMetrics(true);
        expected->setPageSize(printer.pageRect(QPrinter::DevicePixel).size());
        expected->setDocumentMargin(0);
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
