/*
 * Runs the free text helpers against tables of expected results: SQL array readers, a map writer,
 * number and time formatting, file reading, cutting and tool tip text. Most tests take their rows
 * from a partner of the same name ending in _data, so a new case is usually one more row. The
 * array tests that involve nulls pass both readers' results through markNulls before comparing.
 * The last test sends texts through a PostgreSQL server and back and is skipped where none is
 * available; the others need no server.
 */
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "TextHelpers.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QtTest>

namespace {

using QuantityMap = QMap<int, double>;

// Stands for a null in compared lists. No row may use this text as an ordinary element, or the two
// would look the same.
const QString NullMarker = QStringLiteral("<NULL>");

// QStringList equality treats a null and an empty text alike; the readers
// must keep them apart, so nulls are compared as a marker.
QStringList markNulls(const QStringList &list)
{
    QStringList marked;
    for (const QString &text : list)
        marked.append(text.isNull() ? NullMarker : text);
    return marked;
}

// Stops at the first value that is not a QString and returns one telling text, so the comparison
// fails visibly. Without the type check, toString() would turn a number 1 into "1" and hide the
// wrong type. An invalid QVariant is rejected too: a null element has to be a null QString.
QStringList markNulls(const QList<QVariant> &list)
{
    QStringList marked;
    for (const QVariant &value : list) {
        if (value.typeId() != QMetaType::QString)
            return {QStringLiteral("<not a text>")};
        marked.append(value.toString().isNull() ? NullMarker : value.toString());
    }
    return marked;
}

// Covers one warning and must be called before the reader that logs it. Qt Test also fails the
// test when an announced message never comes, so this checks that the warning is given.
void expectMalformedWarning()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Malformed array text")));
}

} // namespace

class TextHelpersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Well-formed array texts: both readers give the same elements.
    void arrayReaders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("plain") << "{1,2,3}" << QStringList{"1", "2", "3"};
        // No elements still reads as a list of one empty text, not as an empty list. That element
        // is empty rather than null, or the marker would show up here.
        QTest::newRow("no elements") << "{}" << QStringList{""};
        QTest::newRow("empty text") << "" << QStringList{""};
        QTest::newRow("comma inside quotes")
            << "{\"Ethiopia, Yirgacheffe\",Kenya}" << QStringList{"Ethiopia, Yirgacheffe", "Kenya"};
        QTest::newRow("escaped quote") << "{\"say \\\"hi\\\"\",x}" << QStringList{"say \"hi\"", "x"};
        QTest::newRow("braces inside quotes") << "{\"a{b}c\",\"}\"}" << QStringList{"a{b}c", "}"};
        QTest::newRow("escaped backslash") << "{\"back\\\\slash\"}" << QStringList{"back\\slash"};
        QTest::newRow("nulls") << "{NULL,\"NULL\",null}" << QStringList{NullMarker, "NULL", NullMarker};
        QTest::newRow("quoted empty element") << "{\"\",a}" << QStringList{"", "a"};
        QTest::newRow("spaces around elements")
            << "{\" spaced \" ,  b c  }" << QStringList{" spaced ", "b c"};
        QTest::newRow("escaped comma unquoted") << "{a\\,b}" << QStringList{"a,b"};
    }

    void arrayReaders()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(markNulls(sqlArrayToStringList(text)), expected);
        QCOMPARE(markNulls(sqlArrayToList(text)), expected);
    }

    // Malformed texts are logged and split at every comma, each reader
    // trimming quotes its own way.
    void malformedArrays_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("asList");
        QTest::addColumn<QStringList>("asStringList");

        // The braces go first, leaving "a,b, which is split at the comma. The variant reader keeps
        // the unpaired quote and the string reader drops it, the one difference between the two in
        // this table.
        QTest::newRow("unclosed quote") << "{\"a,b}" << QStringList{"\"a", "b"}
                                        << QStringList{"a", "b"};
        QTest::newRow("quote inside unquoted") << "{x\"y,\"z\"}" << QStringList{"x\"y", "z"}
                                               << QStringList{"x\"y", "z"};
        QTest::newRow("empty unquoted element") << "{a,,b}" << QStringList{"a", "", "b"}
                                                << QStringList{"a", "", "b"};
        // One brace comes off each end, so {{1,2},{3}} becomes {1,2},{3}. Splitting that at the
        // commas gives {1 and 2} and {3}, with the inner braces left in place.
        QTest::newRow("nested") << "{{1,2},{3}}" << QStringList{"{1", "2}", "{3}"}
                                << QStringList{"{1", "2}", "{3}"};
    }

    void malformedArrays()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, asList);
        QFETCH(QStringList, asStringList);
        expectMalformedWarning();
        QCOMPARE(markNulls(sqlArrayToList(text)), asList);
        expectMalformedWarning();
        QCOMPARE(markNulls(sqlArrayToStringList(text)), asStringList);
    }

    void arrayReadersDifferOnBraces()
    {
        // This reader takes a text without braces and still honours the quotes, so b,c stays one
        // element.
        QCOMPARE(sqlArrayToStringList("a,\"b,c\""), (QStringList{"a", "b,c"}));
        expectMalformedWarning();
        QCOMPARE(markNulls(sqlArrayToList("(a,b)")), (QStringList{"a", "b"}));
    }

    void quantityMapToSqlArrays_data()
    {
        QTest::addColumn<QuantityMap>("map");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("values");

        QTest::newRow("empty") << QuantityMap{} << "{}" << "{}";
        // QMap iterates by key, so 7 comes before 12 whatever the order of insertion. Both arrays
        // follow that order, which keeps 10 with 7 and 2.5 with 12.
        QTest::newRow("keys ascending") << QuantityMap{{12, 2.5}, {7, 10}} << "{7,12}" << "{10,2.5}";
        QTest::newRow("six significant digits") << QuantityMap{{1, 0.1234567}} << "{1}" << "{0.123457}";
        // Seven digits before the point don't fit into six significant ones, so the number
        // switches to exponent form and is rounded.
        QTest::newRow("a million") << QuantityMap{{3, 1234567.0}} << "{3}" << "{1.23457e+06}";
        QTest::newRow("negative key") << QuantityMap{{-2, 1}, {5, -0.5}} << "{-2,5}" << "{1,-0.5}";
    }

    void quantityMapToSqlArrays()
    {
        QFETCH(QuantityMap, map);
        QFETCH(QString, keys);
        QFETCH(QString, values);
        // The leading :: picks the free function. Inside the class the bare name finds the test
        // slot, which takes no arguments.
        QCOMPARE(::quantityMapToSqlArrays(map), (QStringList{keys, values}));
    }

    void millisecondsToText_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("expected");

        QTest::newRow("zero") << qint64(0) << "00:00.000";
        QTest::newRow("one minute one second five") << qint64(61005) << "01:01.005";
        QTest::newRow("two-digit milliseconds") << qint64(50) << "00:00.050";
        QTest::newRow("just below a minute") << qint64(59999) << "00:59.999";
        // Minutes are not carried into hours: 6000000 / 60000 = 100, so the first field grows past
        // two digits.
        QTest::newRow("hundred minutes") << qint64(6000000) << "100:00.000";
        QTest::newRow("beyond 32 bits") << qint64(600000000000) << "10000000:00.000";
    }

    void millisecondsToText()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, expected);
        QCOMPARE(::millisecondsToText(ms), expected);
    }

    void numberToText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");

        QTest::newRow("zeros and point go") << 100.0 << 2 << "100";
        QTest::newRow("trailing zero goes") << 2.5 << 2 << "2.5";
        // Zeros may be stripped only after a decimal point; here that would shrink 100 to 1.
        QTest::newRow("no point keeps zeros") << 100.0 << 0 << "100";
        QTest::newRow("twelve decimals") << 2.0 / 3.0 << 12 << "0.666666666667";
        QTest::newRow("negative") << -1.5 << 3 << "-1.5";
        QTest::newRow("zero") << 0.0 << 2 << "0";
        QTest::newRow("rounded") << 12.3456 << 2 << "12.35";
    }

    void numberToText()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QCOMPARE(::numberToText(value, decimals), expected);
    }

    void numberToTextIgnoresLocale()
    {
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString text = ::numberToText(1234.5, 2);
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the German locale, which writes 1.234,5, to the tests after it.
        QLocale::setDefault(previous);
        QCOMPARE(text, QStringLiteral("1234.5"));
    }

    void timestampToSqlText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("iso utc") << "2024-03-01T10:20:30Z" << "2024-03-01 10:20:30";
        QTest::newRow("iso with fraction") << "2024-03-01T10:20:30.250" << "2024-03-01 10:20:30.250";
        QTest::newRow("already sql") << "2024-03-01 10:20:30" << "2024-03-01 10:20:30";
        QTest::newRow("only the last Z goes") << "ZZ" << "Z";
        QTest::newRow("empty") << "" << "";
    }

    void timestampToSqlText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(::timestampToSqlText(text), expected);
    }

    void readFileContents()
    {
        QTemporaryFile file;
        QVERIFY(file.open());
        // The length is given because the bytes hold a NUL, where the array would otherwise end: 9
        // for the line with its newline, 1 for the NUL, 6 for the word and 1 for 0xFF make 17.
        const QByteArray bytes("line one\n\0binary\xff", 17);
        file.write(bytes);
        // Closing flushes the buffered bytes, so the helper finds them when it opens the file by
        // name.
        file.close();
        QCOMPARE(::readFileContents(file.fileName()), bytes);
        QVERIFY(::readFileContents(file.fileName() + QStringLiteral(".missing")).isEmpty());
    }

    // U+1F600 is the pair D83D DE00: a cut between them keeps neither half.
    void leftWholeCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected");
        const QString face = QString::fromUtf16(u"\U0001F600");
        QTest::newRow("plain") << QStringLiteral("Kenya AA") << 5 << QStringLiteral("Kenya");
        QTest::newRow("shorter than the cut") << QStringLiteral("AA") << 5 << QStringLiteral("AA");
        // The letters take two code units and the face two more, so a cut at 3 falls between the
        // halves and only 2 remain.
        QTest::newRow("cut inside a pair") << QString(QStringLiteral("ab") + face) << 3 << QStringLiteral("ab");
        QTest::newRow("cut after a pair") << QString(QStringLiteral("ab") + face + QStringLiteral("c")) << 4
                                          << QString(QStringLiteral("ab") + face);
        QTest::newRow("pair at the start") << face << 1 << QString();
        QTest::newRow("nothing") << QStringLiteral("abc") << 0 << QString();
    }

    void leftWholeCharacters()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        QFETCH(QString, expected);
        const QString cut = ::leftWholeCharacters(text, length);
        QCOMPARE(cut, expected);
        QVERIFY(cut.isEmpty() || !cut.back().isHighSurrogate());
    }

    void withLiteralAmpersands()
    {
        QCOMPARE(::withLiteralAmpersands(QStringLiteral("Harbor & Sons")), QStringLiteral("Harbor && Sons"));
        QCOMPARE(::withLiteralAmpersands(QStringLiteral("&&&")), QStringLiteral("&&&&&&"));
        QCOMPARE(::withLiteralAmpersands(QStringLiteral("Ana")), QStringLiteral("Ana"));
    }

    // What the tool tip shows is the text, not what the text would mark up;
    // past what a screen shows it is cut short.
    void plainToolTip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        QString spaced;
        for (int i = 0; spaced.size() < 10000; ++i)
            spaced += QStringLiteral("Roastery %1 ").arg(i);
        QTest::newRow("markup") << QStringLiteral("<b>Bold</b>") << true;
        QTest::newRow("ampersand") << QStringLiteral("Harbor & <Sons>") << true;
        QTest::newRow("markers") << QStringLiteral("Kenya %1 AA %2") << true;
        QTest::newRow("plain") << QStringLiteral("DI-145: /dev/ttyUSB0") << true;
        QTest::newRow("two lines") << QStringLiteral("<b>one</b>\ntwo") << true;
        QTest::newRow("spaces as typed") << QStringLiteral("Harbor  &  Sons\n  two") << true;
        QTest::newRow("long line") << spaced.left(300) << true;
        QTest::newRow("long word") << QString(300, u'x') << true;
        QTest::newRow("long path with markup")
            << QStringLiteral("/srv/") + QString(300, u'd') + QStringLiteral("/<b>&amp;") << true;
        QTest::newRow("surrogate pairs") << QString(300, u'x').replace(u'x', QStringLiteral("\U0001F600")) << true;
        QTest::newRow("10,000 characters") << spaced.left(10000) << false;
        QTest::newRow("a 10,000-character word") << QString(10000, u'x') << false;
        QTest::newRow("10,000 surrogate pairs") << QString(10000, u'x').replace(u'x', QStringLiteral("\U0001F600"))
                                                << false;
    }

    void plainToolTip()
    {
        QFETCH(QString, text);
        QFETCH(bool, whole);
        const QString tip = ::plainToolTip(text);
        // The document stands in for the tool tip: a tip that Qt takes for rich text is rendered
        // as HTML, and toPlainText() gives back what a user would read.
        QTextDocument shown;
        if (Qt::mightBeRichText(tip))
            shown.setHtml(tip);
        else
            shown.setPlainText(tip);
        // Zero-width spaces show nothing.
        const QString read = shown.toPlainText().remove(QChar(0x200B));
        if (whole) {
            QCOMPARE(read, text);
        } else {
            // A shortened tip is an unbroken beginning of the text plus the ellipsis, which
            // chopped(1) takes off before the comparison.
            QVERIFY2(read.endsWith(u'…') && text.startsWith(read.chopped(1)), qPrintable(read.right(20)));
            QVERIFY(read.size() >= 1000);
        }
        QVERIFY(::plainToolTip(QString()).isEmpty());
        // Short text without an angle bracket or ampersand comes back unchanged, with no markup or
        // zero-width spaces added. Among the rows that is "markers" and "plain".
        if (text.size() < 80 && !text.contains(u'<') && !text.contains(u'&'))
            QCOMPARE(tip, text);
    }

    // The server's own array output, read back: names with commas, quotes,
    // braces and NULL never shift against their weights.
    void serverArraysRoundTrip()
    {
        if (!TestDatabaseServer::isAvailable())
            QSKIP("no test database server");
        {
            // The inner block destroys the query and the connection object before removeDatabase()
            // runs at the end; Qt warns when a connection is removed while still in use.
            QSqlDatabase db = TestDatabase::openConnection(QStringLiteral("arrays"), QStringLiteral("postgres"));
            QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));

            // Each special name tries another part of the array syntax. The plain one comes last,
            // so a shift caused by an earlier element shows there too.
            const QStringList names{"Colombia, Huila", "The \"Best\" Lot", "{braced}", "back\\slash",
                                    "NULL", "", " padded ", QString(), "Kenya"};
            QSqlQuery query(db);
            QVERIFY(query.exec("CREATE TEMP TABLE green (ord int, name text, weight numeric)"));
            QVERIFY(query.prepare("INSERT INTO green VALUES (?, ?, ?)"));
            for (int i = 0; i < names.size(); ++i) {
                query.addBindValue(i);
                // A null is bound as a typed null variant so that the column gets an SQL NULL,
                // apart from the empty text in the same list.
                query.addBindValue(names.at(i).isNull() ? QVariant(QMetaType::fromType<QString>())
                                                        : QVariant(names.at(i)));
                query.addBindValue(i + 0.5);
                QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
            }
            // Both aggregates order by ord, so element i of one belongs to element i of the other.
            // The cast to text yields the server's own quoting.
            QVERIFY(query.exec("SELECT array_agg(name ORDER BY ord)::text, "
                               "array_agg(weight ORDER BY ord)::text FROM green"));
            QVERIFY(query.next());
            const QStringList readNames = sqlArrayToStringList(query.value(0).toString());
            const QList<QVariant> readWeights = sqlArrayToList(query.value(1).toString());
            QCOMPARE(markNulls(readNames), markNulls(names));
            QCOMPARE(markNulls(sqlArrayToList(query.value(0).toString())), markNulls(names));
            QCOMPARE(readWeights.size(), names.size());
            // Weights are index + 0.5, so the last of 9 names must carry 8.5.
            QCOMPARE(readWeights.last().toDouble(), names.size() - 0.5);

            const QStringList arrays = ::quantityMapToSqlArrays({{12, 2.5}, {7, 10}, {40, 1234567.0}});
            QVERIFY(query.prepare("SELECT CAST(? AS bigint[])::text, CAST(? AS numeric[])::text"));
            query.addBindValue(arrays.at(0));
            query.addBindValue(arrays.at(1));
            QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
            QVERIFY(query.next());
            QCOMPARE(sqlArrayToStringList(query.value(0).toString()), (QStringList{"7", "12", "40"}));
            // 1234567 was written with six significant digits as 1.23457e+06, which the server
            // reads as 1234570. The order is by key: 7, 12, 40.
            QCOMPARE(sqlArrayToStringList(query.value(1).toString()), (QStringList{"10", "2.5", "1234570"}));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("arrays"));
    }

private:
    TestEnvironment m_environment;
};

QTEST_GUILESS_MAIN(TextHelpersTest)
#include "tst_texthelpers.moc"
