/*
 * Tests how a Batch and its columns are written to a roast log document and read back. A test
 * either builds columns by hand and checks what toXml() gives, or feeds bytes to the reader and
 * checks the names, types, samples and notes that result; several do both and compare the second
 * writing with the first. Damaged input is generated from small text helpers, and good input comes
 * from embedded resources. Outcomes are observed through the batchLoaded signal, loadProblem(),
 * loadRefusal() and logged messages, so signal spies and message expectations must be set up
 * before the call that triggers them.
 */
#include "Batch.h"
#include "BatchDocument.h"
#include "NoteColumn.h"
#include "TextHelpers.h"
#include "ValueColumn.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using Series = QList<Measurement>;
using Notes = QList<Note>;

namespace {

// Reads a whole embedded resource. A missing one ends the run through qFatal, because an empty
// byte array returned in its place would look like an empty document and give misleading failures
// later.
QByteArray resource(const QString &name)
{
    QFile file(QStringLiteral(":/roastlog/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test resource %s", qPrintable(name));
    return file.readAll();
}

// Returns an empty series when the column holds no values at all, such as a note column. An
// expected Series() therefore does not tell an empty value column from a note column; the tests
// check the column type beside it.
Series samplesOf(const Batch &batch, int column)
{
    const auto *values = qobject_cast<const ValueColumn *>(batch.column(column));
    return values ? values->samples() : Series();
}

QStringList columnNames(const Batch &batch)
{
    QStringList names;
    for (int i = 0; i < batch.columns(); ++i)
        names.append(batch.columnName(i));
    return names;
}

// The batch that the golden document holds, built as a live batch would be.
struct GoldenBatch
{
    // The batch is declared before its columns because members are destroyed in reverse order. A
    // QObject parent deletes the children it still has, so columns that live as members or locals
    // must be gone before the batch they were added to. The tests with local columns keep the same
    // order.
    Batch batch;
    ValueColumn bean{"Bean"};
    ValueColumn rateOfRise{"RoR"};
    ValueColumn gas{"Gas & Air"};
    NoteColumn notes{"Note"};

    // The order of addColumn gives the column order in the document. Bean is left at its default
    // type, which is expected to read back as Temperature, while the other two value columns need
    // setType to be told apart.
    GoldenBatch()
    {
        rateOfRise.setType(SeriesType::RelativeTemperature);
        gas.setType(SeriesType::Control);
        // The list type is spelled out because the addresses are of two different pointer types,
        // from which a plain braced list could not deduce a common one.
        for (BatchColumn *c : std::initializer_list<BatchColumn *>{&bean, &rateOfRise, &gas, &notes})
            batch.addColumn(c);
        for (const Measurement &m : Series{{0, 300}, {1000, 310.5}, {2000, 320.25}, {3000, 330}})
            bean.input(m);
        // Readings at 1 s and 3 s only: the tuple at 2 s must get the interpolated 14, and the one
        // at 0 s has no value for this series.
        rateOfRise.input({1000, 12});
        rateOfRise.input({3000, 16});
        // From 50 to 75 in 2500 ms is 10 a second, so the tuples at 1 s and 2 s get 60 and 70. The
        // reading at 2.5 s falls on no tuple, and at 3 s the series is already over.
        gas.input({0, 50});
        gas.input({2500, 75});
        // A note between two seconds makes a tuple of its own at 1.5 s, and its text holds
        // characters that must be escaped.
        notes.input({1500, "Charge & go <now>"});
        notes.input({2000, "Gas 75%"});
        // This note lies after the last reading at 3 s, so it is what sets the end of the batch.
        notes.input({3250, "End"});
        batch.translate(12345); // documents are written in column time
    }
};

// Document from the parts of a roast: the series declarations, then the
// tuples, the way a hand-edited or damaged file might look.
QByteArray document(const QByteArray &declarations, const QByteArray &roast)
{
    // The parts are inserted as they are, without escaping, so that callers can plant faults in
    // them. The document type is part of the frame because a document without one is refused.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE roastlog3.0>\n<roastlog>"
        + declarations + "<roast>" + roast + "</roast></roastlog>\n";
}

// The time is passed as text, not as a number, so that malformed, padded or oversized times can be
// written too.
QByteArray tuple(const QByteArray &time, const QByteArray &entries)
{
    return "<tuple><time>" + time + "</time>" + entries + "</tuple>";
}

// An empty argument gives an empty element, which the reader must take as "no value". Markup or
// words in place of a number go through unchanged.
QByteArray bean(const QByteArray &value)
{
    return "<temperature series=\"Bean\">" + value + "</temperature>";
}

QByteArray exhaust(const QByteArray &value)
{
    return "<temperature series=\"Exhaust\">" + value + "</temperature>";
}

// Without this declaration the values made by bean() belong to an undeclared series and are passed
// over.
const QByteArray BeanDeclared = "<tempseries name=\"Bean\"/>";

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data runs first and fills the table
// for the slot of the same name, which is then run once per row. The names and types given to
// addColumn must match those in QFETCH, which looks them up at run time.
class RoastLogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Compares bytes, so indentation, the order of attributes and the form of numbers are all part
    // of what is fixed here. A deliberate change to the written form needs a new golden.xml.
    void writesTheGoldenDocument()
    {
        GoldenBatch golden;
        QCOMPARE(golden.batch.toXml(), resource("golden.xml"));
    }

    // The samples read are not the ones GoldenBatch was given: the document holds one value per
    // tuple, and tuples stand at whole seconds and at note times, so some readings are
    // interpolated and others are missing.
    void readsTheGoldenDocument()
    {
        Batch batch;
        QSignalSpy loaded(&batch, &Batch::batchLoaded);
        loadDocument(batch, resource("golden.xml"));
        QCOMPARE(loaded.count(), 2); // once by the clear, once at the end
        QCOMPARE(columnNames(batch), QStringList({"Bean", "RoR", "Gas & Air", "Note"}));
        QCOMPARE(batch.columnType(0), SeriesType::Temperature);
        QCOMPARE(batch.columnType(1), SeriesType::RelativeTemperature);
        QCOMPARE(batch.columnType(2), SeriesType::Control);
        QCOMPARE(batch.columnType(3), SeriesType::Annotation);
        // The 315.375 at 1.5 s is halfway between 310.5 and 320.25. It is there because the note
        // at 1.5 s made a tuple, and it reads back as an ordinary reading.
        QCOMPARE(samplesOf(batch, 0),
                 Series({{0, 300}, {1000, 310.5}, {1500, 315.375}, {2000, 320.25}, {3000, 330}}));
        // Empty value elements are "no value", not readings of 0.
        QCOMPARE(samplesOf(batch, 1), Series({{1000, 12}, {1500, 13}, {2000, 14}, {3000, 16}}));
        // The last reading given, 75 at 2.5 s, is lost, since no tuple stands at that time. The
        // series therefore ends with 70 at 2 s.
        QCOMPARE(samplesOf(batch, 2), Series({{0, 50}, {1000, 60}, {1500, 65}, {2000, 70}}));
        QCOMPARE(batch.column(3)->notes(),
                 Notes({{1500, "Charge & go <now>"}, {2000, "Gas 75%"}, {3250, "End"}}));
        // The longest column counts, here the notes with 3250, not the readings that end at 3000.
        QCOMPARE(batch.untranslatedMaxTime(), 3250);
        QCOMPARE(batch.noteTimes(), QList<qint64>({1500, 2000, 3250}));
        // Columns made by the reader must be children of the batch, so that Qt deletes them
        // together with it; nobody else holds them.
        for (int i = 0; i < batch.columns(); ++i)
            QCOMPARE(batch.column(i)->parent(), &batch);
    }

    // This works although reading turns interpolated values into readings: they lie on the same
    // straight lines, so interpolating between them again gives the same numbers at the same tuple
    // times.
    void goldenDocumentRoundTripsByteForByte()
    {
        Batch batch;
        loadDocument(batch, resource("golden.xml"));
        QCOMPARE(batch.toXml(), resource("golden.xml"));
    }

    // The older form must end up in the same shape as the newer one, with a temperature column and
    // a note column, and with the same two batchLoaded signals.
    void readsTheOlderSingleSeriesForm()
    {
        Batch batch;
        QSignalSpy loaded(&batch, &Batch::batchLoaded);
        loadDocument(batch, resource("older.xml"));
        QCOMPARE(loaded.count(), 2);
        QCOMPARE(columnNames(batch), QStringList({"Bean", "Note"}));
        QCOMPARE(batch.columnType(0), SeriesType::Temperature);
        // This is 3662250 ms, or 61 min 2.25 s. Minutes simply count on past 59, as there is no
        // field for hours.
        const qint64 late = 61 * 60000 + 2250;
        QCOMPARE(samplesOf(batch, 0), Series({{0, 300}, {1000, 305.5}, {late, 410}}));
        QCOMPARE(batch.column(1)->notes(), Notes({{1000, "Charge"}, {late, "End"}}));
    }

    // Time 0 is written even when there is nothing to write, so a roast element is not left
    // without a tuple. With no columns there are no declarations and no value elements either.
    void emptyBatchWritesOneTuple()
    {
        Batch batch;
        QCOMPARE(batch.toXml(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                           "<!DOCTYPE roastlog3.0>\n"
                                           "<roastlog>\n"
                                           "    <roast>\n"
                                           "        <tuple>\n"
                                           "            <time>00:00.000</time>\n"
                                           "        </tuple>\n"
                                           "    </roast>\n"
                                           "</roastlog>\n"));
    }

    // A column without a series type has no element to be written as, and a time below zero has no
    // text form that the reader accepts ("-1:00.000" is refused as not a time). Both are skipped,
    // and the rest of the batch is still written.
    void untypedColumnsAndNegativeNoteTimesAreLeftOut()
    {
        Batch batch;
        BatchColumn untyped("Plain");
        NoteColumn notes("Note");
        batch.addColumn(&untyped);
        batch.addColumn(&notes);
        notes.input({-1500, "Too early"});
        notes.input({500, "Charge"});
        const QByteArray xml = batch.toXml();
        QVERIFY(!xml.contains("Plain"));
        QVERIFY(!xml.contains("Too early"));
        QCOMPARE(xml.count("<tuple>"), 2); // 00:00.000 and 00:00.500
        Batch read;
        loadDocument(read, xml);
        // The note column is now column 0, since the untyped one was not written. "Charge" stands
        // at the last time and is no "End", so the reader adds an "End" beside it at 500.
        QCOMPARE(read.column(0)->notes(), Notes({{500, "Charge"}, {500, "End"}}));
    }

    // Covers times beyond an hour, notes off the whole second, and an end that lies a few
    // milliseconds after the last reading.
    void longRoastRoundTrips()
    {
        Batch batch;
        ValueColumn bean("Bean");
        NoteColumn notes("Remarks");
        batch.addColumn(&bean);
        batch.addColumn(&notes);
        // This is 62:03.004, so end - 4 is the whole second 62:03.000. The last reading and the
        // "End" note are 4 ms apart and must land in two separate tuples.
        const qint64 end = 62 * 60000 + 3004;
        bean.input({0, 200});
        bean.input({end - 4, 430});
        notes.input({30 * 60000 + 250, "Crack"});
        notes.input({45 * 60000, "Gas"}); // a whole second shares its tuple
        notes.input({end, "End"});
        const QByteArray xml = batch.toXml();
        QVERIFY(xml.contains("<time>62:03.000</time>"));
        QVERIFY(xml.contains("<time>62:03.004</time>"));
        QVERIFY(xml.contains("<time>30:00.250</time>"));
        // The seconds from 0 to 62:03 inclusive are 3723 + 1 tuples, and the notes at 30:00.250
        // and 62:03.004 add one each, 3726 in all. The note at 45:00 adds none.
        QCOMPARE(xml.count("<tuple>"), 62 * 60 + 3 + 1 + 2);
        Batch read;
        loadDocument(read, xml);
        QCOMPARE(columnNames(read), QStringList({"Bean", "Note"})); // the note column is "Note"
        QCOMPARE(read.untranslatedMaxTime(), end);
        // The last reading keeps its own time and is not drawn out to the end of the batch 4 ms
        // later.
        QCOMPARE(samplesOf(read, 0).last(), Measurement(end - 4, 430));
        QCOMPARE(read.column(1)->notes(),
                 Notes({{30 * 60000 + 250, "Crack"}, {45 * 60000, "Gas"}, {end, "End"}}));
    }

    // The series name goes into an attribute, where quotes matter too, and the note goes into
    // element text. Both must come back unchanged.
    void textsAreEscaped()
    {
        Batch batch;
        ValueColumn bean("Bean \"A\" <1> & 'B'");
        NoteColumn notes("Note");
        batch.addColumn(&bean);
        batch.addColumn(&notes);
        bean.input({0, 1});
        bean.input({1000, 2}); // the "End" note goes here
        notes.input({0, "a < b & c > \"d\"\ttab"});
        Batch read;
        loadDocument(read, batch.toXml());
        QCOMPARE(read.columnName(0), bean.name());
        QCOMPARE(samplesOf(read, 0), Series({{0, 1}, {1000, 2}}));
        // Only the first note is compared, because the reader adds an "End" that was not in the
        // batch written.
        QCOMPARE(read.column(1)->notes().first().text, notes.notes().first().text);
    }

    // A carriage return survives the round trip; the reader would otherwise
    // take it as a line feed, as XML requires.
    void lineBreaksInNotesRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("carriage return") << QStringLiteral("first\rsecond");
        QTest::newRow("carriage return and line feed") << QStringLiteral("first\r\nsecond\r\n");
        QTest::newRow("line feed") << QStringLiteral("first\nsecond");
        QTest::newRow("only carriage returns") << QStringLiteral("\r\r");
        // The characters "&amp;" are the note's own text here. They must be escaped once more, or
        // they would come back as a single ampersand.
        QTest::newRow("carriage return beside markup") << QStringLiteral("<a>\r&amp;\r");
    }
    void lineBreaksInNotesRoundTrip()
    {
        QFETCH(QString, text);
        // Any warning fails the test, so a carriage return must not be treated like the characters
        // that are dropped with a warning.
        QTest::failOnWarning(QRegularExpression(".*"));
        Batch batch;
        NoteColumn notes("Note");
        batch.addColumn(&notes);
        notes.input({0, text});
        // With an "End" already at the last time the reader has nothing to add, and the second
        // writing can be compared with the first.
        notes.input({1000, "End"});
        const QByteArray xml = batch.toXml();
        // An XML parser turns a raw carriage return, alone or before a line feed, into a line
        // feed. It can only survive if it is written in some other form than the raw byte.
        QVERIFY(!xml.contains('\r'));
        Batch read;
        loadDocument(read, xml);
        QCOMPARE(read.column(0)->notes().first(), Note(0, text));
        QCOMPARE(read.toXml(), xml);
    }

    // Dropping one character must leave its neighbours alone, including the carriage return, which
    // is a control character too but one that XML can carry.
    void charactersXmlCannotHoldAreDropped()
    {
        // The expectation must be set before toXml() runs, and the test fails if the warning never
        // comes.
        QTest::ignoreMessage(QtWarningMsg, "Roast log written without characters that XML cannot hold.");
        Batch batch;
        NoteColumn notes("Note");
        batch.addColumn(&notes);
        notes.input({0, QStringLiteral("a") + QChar(0x01) + QStringLiteral("b\rc")});
        notes.input({1000, "End"});
        Batch read;
        loadDocument(read, batch.toXml());
        QCOMPARE(read.column(0)->notes().first().text, QStringLiteral("ab\rc"));
    }

    // Half a surrogate pair, pasted into a note or a series name, must not
    // cost the document what follows it.
    void textsXmlCannotHoldRoundTripWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("readBack");
        // These are the two halves of one valid pair. They form a character only when the high
        // half comes directly before the low one.
        const QChar high(0xD83D);
        const QChar low(0xDE00);
        const QChar replaced(QChar::ReplacementCharacter);
        // Each half that stands alone becomes one replacement character, so the length of the text
        // and the position of what follows stay the same.
        QTest::newRow("lone high surrogate") << QStringLiteral("a") + high + QStringLiteral("b") << QStringLiteral("a") + replaced + QStringLiteral("b");
        QTest::newRow("lone low surrogate") << QStringLiteral("a") + low + QStringLiteral("b") << QStringLiteral("a") + replaced + QStringLiteral("b");
        QTest::newRow("high surrogate at the end") << QStringLiteral("crack ") + high
                                                   << QStringLiteral("crack ") + replaced;
        // In the wrong order neither half finds its partner, so there are two replacement
        // characters, not one.
        QTest::newRow("pair reversed") << QString(low) + high << QString(replaced) + replaced;
        // The only row whose text comes back as it was, and so the only one for which no warning
        // is expected.
        QTest::newRow("whole pair kept") << QString(high) + low << QString(high) + low;
        // Control characters and U+FFFF are removed without a replacement, unlike lone surrogates.
        QTest::newRow("control characters dropped")
            << QStringLiteral("a") + QChar(0x0B) + QChar(0x1F) + QStringLiteral("b") + QChar(0xFFFF) << QStringLiteral("ab");
    }
    void textsXmlCannotHoldRoundTripWhole()
    {
        QFETCH(QString, text);
        QFETCH(QString, readBack);
        // An expected message that does not arrive fails the test, so it may be announced only for
        // rows in which the text changes.
        if (text != readBack)
            QTest::ignoreMessage(QtWarningMsg, "Roast log written without characters that XML cannot hold.");
        Batch batch;
        // The text is tried in both places at once: in the series name, which is written as an
        // attribute, and in a note, which is written as element text.
        ValueColumn bean(QStringLiteral("Bean ") + text);
        // This column is declared after the one with the odd name, so it shows whether the
        // declarations that follow are still complete.
        ValueColumn air(QStringLiteral("Air"));
        NoteColumn notes(QStringLiteral("Note"));
        batch.addColumn(&bean);
        batch.addColumn(&air);
        batch.addColumn(&notes);
        // The steps are whole seconds, so t / 1000 divides without remainder and every reading
        // falls on a tuple. The samples can then be compared exactly, with nothing interpolated.
        for (qint64 t = 0; t <= 3000; t += 1000) {
            bean.input({t, 300.0 + t / 1000});
            air.input({t, 400.0 - t / 1000});
        }
        notes.input({1000, text});
        notes.input({2000, QStringLiteral("after")});
        notes.input({3000, QStringLiteral("End")});
        QString problem;
        const QByteArray xml = batch.toXml(&problem);
        // Characters that were replaced or dropped are reported by the warning alone; the writing
        // itself counts as having succeeded.
        QVERIFY(problem.isEmpty());

        Batch read;
        QSignalSpy loaded(&read, &Batch::batchLoaded);
        loadDocument(read, xml);
        QCOMPARE(read.loadProblem(), QString());
        QCOMPARE(loaded.size(), 2); // the clear, then the whole document
        QCOMPARE(columnNames(read),
                 QStringList({QStringLiteral("Bean ") + readBack, QStringLiteral("Air"),
                              QStringLiteral("Note")}));
        QCOMPARE(samplesOf(read, 0), bean.samples());
        QCOMPARE(samplesOf(read, 1), air.samples());
        QCOMPARE(read.column(2)->notes(),
                 Notes({{1000, readBack}, {2000, QStringLiteral("after")}, {3000, QStringLiteral("End")}}));
    }

    // A series given a gap (its unit was lost) is written without a value in
    // the gap's seconds, and the gap comes back when the document is read,
    // the readings on either side exactly as they were.
    void aGapInTheReadingsIsWrittenEmptyAndReadBack()
    {
        Batch batch;
        ValueColumn bean("Bean");
        ValueColumn rate("Rate");
        NoteColumn notes("Note");
        rate.setType(SeriesType::RelativeTemperature);
        batch.addColumn(&bean);
        batch.addColumn(&rate);
        batch.addColumn(&notes);
        // Every 250 ms, but nothing from 10.25 s to 26.75 s: the unit was
        // unplugged.
        for (qint64 t = 0; t <= 40000; t += 250) {
            // Both bounds are exclusive, so the readings at 10.25 s and 26.75 s are kept. The gap
            // is marked again at each of the 65 steps between them, not just once at its start.
            if (t > 10250 && t < 26750) {
                bean.markGap();
                rate.markGap();
                continue;
            }
            // The value follows the time, which makes the checks below easy to work out: 360 at 10
            // s and 377 at 27 s.
            bean.input({t, 350.0 + t / 1000.0});
            rate.input({t, 12.0});
        }
        notes.input({40000, "End"});
        const QByteArray xml = batch.toXml();
        QVERIFY(xml.contains("<time>00:10.000</time>\n"
                             "            <temperature series=\"Bean\">360</temperature>"));
        // The seconds 11 to 26 lie in the gap. Each series still gets its element, with nothing in
        // it; if the element were left out, the reader could not tell a gap from sparse sampling.
        QVERIFY(xml.contains("<time>00:11.000</time>\n"
                             "            <temperature series=\"Bean\"></temperature>\n"
                             "            <temperature series=\"Rate\" relative=\"true\"></temperature>"));
        QVERIFY(xml.contains("<time>00:26.000</time>\n"
                             "            <temperature series=\"Bean\"></temperature>"));
        // The first reading after the gap is at 26.75 s, between two tuples, so 27 s is the first
        // second with a value again.
        QVERIFY(xml.contains("<time>00:27.000</time>\n"
                             "            <temperature series=\"Bean\">377</temperature>"));

        Batch read;
        loadDocument(read, xml);
        QCOMPARE(read.loadProblem(), QString());
        for (const int column : {0, 1}) {
            // Only whole seconds are compared, because the gap read back is wider than the
            // original. It runs from the tuple at 10 s to the one at 27 s, while the batch written
            // still has readings at 10.25 s and 26.75 s.
            for (qint64 t = 0; t <= 40000; t += 1000) {
                const bool inGap = t > 10250 && t < 26750;
                QCOMPARE(read.untranslatedValueAt(t, column).isValid(), !inGap);
                QCOMPARE(batch.untranslatedValueAt(t, column).isValid(), !inGap);
                if (!inGap)
                    QCOMPARE(read.untranslatedValueAt(t, column), batch.untranslatedValueAt(t, column));
            }
            // Between the seconds around the gap nothing is made up either.
            QVERIFY(!read.untranslatedValueAt(10500, column).isValid());
            QVERIFY(!read.untranslatedValueAt(26500, column).isValid());
        }
        // Written again, the document is the same.
        QCOMPARE(read.toXml(), xml);
    }

    // Logs sampled sparsely, from elsewhere or of the older form, hold no
    // empty values: their readings join up however far apart they are.
    void aLogWithoutEmptyValuesInterpolatesHoweverSparse_data()
    {
        QTest::addColumn<bool>("olderForm");
        QTest::addColumn<qint64>("spacing");
        for (const qint64 spacing : {10000, 15000, 30000}) {
            QTest::addRow("every %lld s", spacing / 1000) << false << spacing;
            QTest::addRow("older form, every %lld s", spacing / 1000) << true << spacing;
        }
    }
    void aLogWithoutEmptyValuesInterpolatesHoweverSparse()
    {
        QFETCH(bool, olderForm);
        QFETCH(qint64, spacing);
        // The readings lie on a straight line, from 200 at the start to 320 at 600 s. Linear
        // interpolation must give the line itself, whatever the spacing.
        const auto line = [](qint64 t) { return 200.0 + 0.2 * double(t) / 1000.0; };
        QByteArray tuples;
        // 600000 is a multiple of all three spacings, so there is a reading at the very end and
        // every second checked below lies between two readings or on one.
        for (qint64 t = 0; t <= 600000; t += spacing) {
            // The default format has six significant digits. That is exact here, as the line rises
            // by 2, 3 or 6 from one reading to the next.
            const QByteArray value = QByteArray::number(line(t));
            tuples += tuple(millisecondsToText(t).toLatin1(),
                            olderForm ? "<temperature>" + value + "</temperature>" : bean(value));
        }
        // The older form has a document type without a number, no series declarations, and
        // temperature elements that name no series.
        const QByteArray xml = olderForm
            ? "<?xml version=\"1.0\"?>\n<!DOCTYPE roastlog>\n<roastlog><roast>" + tuples
                + "</roast></roastlog>\n"
            : document(BeanDeclared, tuples);
        Batch batch;
        loadDocument(batch, xml);
        QCOMPARE(batch.loadProblem(), QString());
        for (qint64 t = 0; t <= 600000; t += 1000) {
            const QVariant value = batch.untranslatedValueAt(t, 0);
            QVERIFY2(value.isValid(), qPrintable(QString::number(t)));
            // The tolerance is for rounding in the floating-point interpolation only.
            QVERIFY(qAbs(value.toDouble() - line(t)) < 1e-9);
        }
        const auto *column = qobject_cast<const ValueColumn *>(batch.column(0));
        QVERIFY(!column->hasGapBetween(0, 600000));
    }

    // An empty value between two readings is the mark of a gap; one before
    // a series' first reading or after its last is only no value there.
    void emptyValuesBetweenReadingsAreAGap()
    {
        // Bean has no value at 0 s, readings at 1 s and 2 s, none at 2.5 s and 3 s, and readings
        // again at 4 s and 5 s. Exhaust has readings at 0 s and 1 s and is empty from then on.
        const QByteArray xml = document(
            BeanDeclared + "<tempseries name=\"Exhaust\"/>",
            tuple("00:00.000", bean("") + exhaust("400")) + tuple("00:01.000", bean("300") + exhaust("401"))
                + tuple("00:02.000", bean("302") + exhaust(""))
                + tuple("00:02.500", bean("") + exhaust("") + "<annotation>Gas</annotation>")
                + tuple("00:03.000", bean("") + exhaust("")) + tuple("00:04.000", bean("308") + exhaust(""))
                + tuple("00:05.000", bean("310") + exhaust("")));
        Batch batch;
        loadDocument(batch, xml);
        QCOMPARE(batch.loadProblem(), QString());
        const auto *beanColumn = qobject_cast<const ValueColumn *>(batch.column(0));
        QCOMPARE(beanColumn->samples(), Series({{1000, 300}, {2000, 302}, {4000, 308}, {5000, 310}}));
        // Gaps are kept as indexes into the samples, each naming the first reading after a gap.
        // Index 2 is the reading at 4 s; the two empty values before it make one gap, and the one
        // at 0 s makes none.
        QCOMPARE(beanColumn->readingsAfterGaps(), QList<qsizetype>{2});
        QVERIFY(!batch.untranslatedValueAt(500, 0).isValid());
        QCOMPARE(batch.untranslatedValueAt(1500, 0).toDouble(), 301.0);
        QVERIFY(!batch.untranslatedValueAt(2500, 0).isValid());
        // The gap lasts right up to the next reading, one millisecond before it included.
        QVERIFY(!batch.untranslatedValueAt(3999, 0).isValid());
        QCOMPARE(batch.untranslatedValueAt(4500, 0).toDouble(), 309.0);
        // The exhaust ends at 1 s: no gap, no value after it.
        const auto *exhaustColumn = qobject_cast<const ValueColumn *>(batch.column(1));
        QVERIFY(exhaustColumn->readingsAfterGaps().isEmpty());
        QCOMPARE(batch.untranslatedValueAt(500, 1).toDouble(), 400.5);
        QVERIFY(!batch.untranslatedValueAt(1500, 1).isValid());
    }

    void readingFollowsTheDocument_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<SeriesType>("firstType");
        QTest::addColumn<Series>("firstSeries");
        QTest::addColumn<Notes>("notes");

        // Both columns exist, but the first stays empty: a name refers to the column declared last
        // under it.
        QTest::newRow("same name twice: the later declaration takes the values")
            << document("<tempseries name=\"Bean\"/><tempseries name=\"Bean\"/>",
                        tuple("00:01.000", bean("300")))
            << QStringList{"Bean", "Bean", "Note"} << SeriesType::Temperature << Series()
            << Notes{{1000, "End"}};
        // The attribute counts even when it says "no", and it overrides the declared type: the
        // control series becomes a relative temperature.
        QTest::newRow("a relative mark on a control element")
            << document("<controlseries name=\"Bean\"/>",
                        tuple("00:01.000", "<control series=\"Bean\" relative=\"no\">5</control>"))
            << QStringList{"Bean", "Note"} << SeriesType::RelativeTemperature
            << Series{{1000, 5}} << Notes{{1000, "End"}};
        // The empty tuple at 3 s holds nothing but still moves the last time on, so "End" is
        // placed at 3000 and not beside "Drop".
        QTest::newRow("an annotation of any series goes to the notes")
            << document(BeanDeclared,
                        tuple("00:02.000", "<annotation series=\"Other\">Drop</annotation>")
                            + tuple("00:03.000", QByteArray()))
            << QStringList{"Bean", "Note"} << SeriesType::Temperature << Series()
            << Notes{{2000, "Drop"}, {3000, "End"}};
        QTest::newRow("a value before the first time has time 0")
            << document(BeanDeclared, bean("250") + tuple("00:01.000", bean("260")))
            << QStringList{"Bean", "Note"} << SeriesType::Temperature
            << Series{{0, 250}, {1000, 260}} << Notes{{1000, "End"}};
        // The note column is then the only column, which is why the first type is Annotation and
        // the first series is empty.
        QTest::newRow("series declarations after the roast start are ignored")
            << document(QByteArray(), "<tempseries name=\"Bean\"/>" + tuple("00:01.000", bean("1")))
            << QStringList{"Note"} << SeriesType::Annotation << Series() << Notes{{1000, "End"}};
        // The limit is inclusive: 1440 minutes are 86400000 ms and still accepted. One millisecond
        // more is among the malformed documents.
        QTest::newRow("exactly 24 hours")
            << document(BeanDeclared, tuple("1440:00.000", bean("100")))
            << QStringList{"Bean", "Note"} << SeriesType::Temperature
            << Series{{86400000, 100}} << Notes{{86400000, "End"}};
        QTest::newRow("numbers and times with surrounding white space")
            << document(BeanDeclared, tuple(" 00:01.000\n", bean("\n  +2.5e2 ")))
            << QStringList{"Bean", "Note"} << SeriesType::Temperature << Series{{1000, 250}}
            << Notes{{1000, "End"}};
        QTest::newRow("an empty value is no value")
            << document(BeanDeclared, tuple("00:01.000", bean("")) + tuple("00:02.000", bean("7")))
            << QStringList{"Bean", "Note"} << SeriesType::Temperature << Series{{2000, 7}}
            << Notes{{2000, "End"}};
        // An internal subset is not a fault in itself. What gets a document refused is an entity
        // declared in it, as the malformed rows show.
        QByteArray withEmptySubset = document(BeanDeclared, tuple("00:01.000", bean("5")));
        withEmptySubset.replace("<!DOCTYPE roastlog3.0>", "<!DOCTYPE roastlog3.0 [ ]>");
        QTest::newRow("a document type that declares nothing") << withEmptySubset
            << QStringList{"Bean", "Note"} << SeriesType::Temperature << Series{{1000, 5}}
            << Notes{{1000, "End"}};
    }
    void readingFollowsTheDocument()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QStringList, names);
        QFETCH(SeriesType, firstType);
        QFETCH(Series, firstSeries);
        QFETCH(Notes, notes);
        QTest::failOnWarning(QRegularExpression(".*"));
        Batch batch;
        QSignalSpy loaded(&batch, &Batch::batchLoaded);
        loadDocument(batch, xml);
        // Two signals mean that the read went through. A read that stops at a fault gives just the
        // one from the clear.
        QCOMPARE(loaded.count(), 2);
        QCOMPARE(batch.loadProblem(), QString());
        QCOMPARE(columnNames(batch), names);
        QCOMPARE(batch.columnType(0), firstType);
        QCOMPARE(samplesOf(batch, 0), firstSeries);
        // The note column comes after all declared series, so it is the last column whatever the
        // row declares.
        QCOMPARE(batch.column(batch.columns() - 1)->notes(), notes);
    }

    void theEndNoteLeavesTheNotesThatStand_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<Notes>("notes");
        const QByteArray drop = "<annotation series=\"Note\">Drop</annotation>";
        const QByteArray end = "<annotation series=\"Note\">End</annotation>";
        // The reader adds an "End" at the last time unless one stands there already. Other notes
        // at that time neither count as the end nor are replaced by it.
        QTest::newRow("a note at the last time stays beside the end")
            << document(BeanDeclared, tuple("00:01.000", bean("300")) + tuple("00:02.000", bean("310") + drop))
            << Notes{{2000, "Drop"}, {2000, "End"}};
        QTest::newRow("an end at the last time is the end")
            << document(BeanDeclared, tuple("00:01.000", bean("300")) + tuple("00:02.000", bean("310") + end))
            << Notes{{2000, "End"}};
        // An "End" counts only at the last time. The earlier one is kept as an ordinary note and a
        // second one is added.
        QTest::newRow("an end before a note at the last time")
            << document(BeanDeclared, tuple("00:01.000", bean("300") + end) + tuple("00:02.000", drop))
            << Notes{{1000, "End"}, {2000, "Drop"}, {2000, "End"}};
        QTest::newRow("a note before the last time")
            << document(BeanDeclared, tuple("00:01.000", bean("300") + drop) + tuple("00:02.000", bean("310")))
            << Notes{{1000, "Drop"}, {2000, "End"}};

        // As this program writes them: a batch ended at its roasting
        // window, and one written while it was still being roasted.
        const auto written = [](const Notes &taken) {
            Batch batch;
            ValueColumn beanColumn("Bean");
            NoteColumn noteColumn("Note");
            batch.addColumn(&beanColumn);
            batch.addColumn(&noteColumn);
            beanColumn.input({0, 300});
            // A reading off the whole second makes no tuple by itself; it reaches the document
            // because the rows below put a note at 2500 as well.
            beanColumn.input({2500, 320});
            for (const Note &note : taken)
                noteColumn.input(note);
            return batch.toXml();
        };
        // The "End" stands 1 ms after the last reading, so it has a tuple of its own at the last
        // time and no second one is added.
        QTest::newRow("an ended batch")
            << written({{2500, "Drop"}, {2501, "End"}}) << Notes{{2500, "Drop"}, {2501, "End"}};
        QTest::newRow("a batch being roasted, its last note at its last reading")
            << written({{1000, "Charge"}, {2500, "Drop"}})
            << Notes{{1000, "Charge"}, {2500, "Drop"}, {2500, "End"}};
    }
    void theEndNoteLeavesTheNotesThatStand()
    {
        QFETCH(QByteArray, xml);
        QFETCH(Notes, notes);
        Batch batch;
        loadDocument(batch, xml);
        QCOMPARE(batch.loadProblem(), QString());
        QCOMPARE(batch.column(batch.columns() - 1)->notes(), notes);
        // Saved and read again, nothing is added nor lost.
        Batch again;
        // The "End" added by the first read is written out and then recognised at the last time,
        // so repeated saving does not pile up end notes.
        loadDocument(again, batch.toXml());
        QCOMPARE(again.column(again.columns() - 1)->notes(), notes);
    }

    void valuesOfUndeclaredSeriesArePassedOver()
    {
        // The two are the temperature of "Air" and the control element that names no series. They
        // are counted in one debug message and do not stop the read, so the value for Bean is
        // still taken.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("values of undeclared series passed over: 2$"));
        Batch batch;
        loadDocument(batch, document(BeanDeclared,
                             tuple("00:01.000", bean("1") + "<temperature series=\"Air\">2</temperature>"
                                                    + "<control>3</control>")));
        QCOMPARE(columnNames(batch), QStringList({"Bean", "Note"}));
        QCOMPARE(samplesOf(batch, 0), Series({{1000, 1}}));
    }

    // Malformed documents are read up to their first fault, with one log
    // line, and are never announced as loaded nor get an "End" note.
    void malformedDocuments_data()
    {
        // The warning column holds a part of the expected message. An empty list of names means
        // that the document is refused outright; otherwise names and firstSeries say what was read
        // before the fault.
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<Series>("firstSeries");

        const QByteArray twoSeconds = tuple("00:01.000", bean("300")) + tuple("00:02.000", bean("310"));
        const QByteArray golden = resource("golden.xml");
        QTest::newRow("empty device") << QByteArray() << "Premature end of document"
                                      << QStringList() << Series();
        QTest::newRow("not XML") << QByteArray("roast log, 3 minutes") << "Start tag expected"
                                 << QStringList() << Series();
        QTest::newRow("no document type")
            << QByteArray("<roastlog>" + BeanDeclared + "<roast>" + twoSeconds + "</roast></roastlog>")
            << "no document type declaration" << QStringList() << Series();
        // Cut off before the third declaration. The row depends on golden.xml holding that tag
        // after Bean and RoR.
        QTest::newRow("truncated among the declarations")
            << golden.left(golden.indexOf("<controlseries")) << "Premature end of document"
            << QStringList{"Bean", "RoR"} << Series();
        // There is no "Note" among the names: that column is added when the roast element starts,
        // which this document never reaches.
        QTest::newRow("no roast element")
            << QByteArray("<!DOCTYPE roastlog3.0><roastlog>" + BeanDeclared + "</roastlog>")
            << "ends before its roast" << QStringList{"Bean"} << Series();
        // The tuples at 0 s and 1 s are complete and keep their readings, although the next one is
        // cut off before its time.
        QTest::newRow("truncated mid-roast")
            << golden.left(golden.indexOf("<time>00:01.500")) << "Premature end of document"
            << QStringList{"Bean", "RoR", "Gas & Air", "Note"} << Series{{0, 300}, {1000, 310.5}};
        QTest::newRow("time going backwards")
            << document(BeanDeclared, twoSeconds + tuple("00:01.999", bean("320")))
            << "00:01.999 lies before the time read last" << QStringList{"Bean", "Note"}
            << Series{{1000, 300}, {2000, 310}};
        // A long time text is quoted as an excerpt, as every other message does.
        QTest::newRow("a long time going backwards")
            << document(BeanDeclared, twoSeconds + tuple(QByteArray(100000, '0') + "0:01.000", bean("320")))
            << QString(QString(40, u'0') + QStringLiteral("... lies before the time read last"))
            << QStringList{"Bean", "Note"} << Series{{1000, 300}, {2000, 310}};
        // The count is too large for a 64-bit integer. It must be reported as out of range and not
        // wrap round to some time that looks valid.
        QTest::newRow("huge minute count")
            << document(BeanDeclared, twoSeconds + tuple("99999999999999999999999999:00.000", bean("1")))
            << "beyond 24 hours" << QStringList{"Bean", "Note"} << Series{{1000, 300}, {2000, 310}};
        QTest::newRow("just beyond 24 hours")
            << document(BeanDeclared, tuple("1440:00.001", bean("1"))) << "beyond 24 hours"
            << QStringList{"Bean", "Note"} << Series();
        QTest::newRow("time without milliseconds")
            << document(BeanDeclared, twoSeconds + tuple("00:03", bean("1")))
            << "\"00:03\" is not a time" << QStringList{"Bean", "Note"}
            << Series{{1000, 300}, {2000, 310}};
        QTest::newRow("negative time")
            << document(BeanDeclared, tuple("-1:00.000", bean("1"))) << "is not a time"
            << QStringList{"Bean", "Note"} << Series();
        QTest::newRow("value that is not a number")
            << document(BeanDeclared, twoSeconds + tuple("00:03.000", bean("hot")))
            << "\"hot\" is not a number" << QStringList{"Bean", "Note"}
            << Series{{1000, 300}, {2000, 310}};
        // The text is well formed but beyond the range of a double, which ends near 1.8e308, so it
        // is treated as no number.
        QTest::newRow("value out of range")
            << document(BeanDeclared, twoSeconds + tuple("00:03.000", bean("1e400")))
            << "\"1e400\" is not a number" << QStringList{"Bean", "Note"}
            << Series{{1000, 300}, {2000, 310}};
        // Number parsers in the manner of C accept these words. They must be refused, as a value
        // that is not finite would spoil interpolation and everything drawn from it.
        for (const char *notANumber : {"nan", "inf", "-infinity", "NaN", "+Inf"}) {
            QTest::addRow("value %s", notANumber)
                << document(BeanDeclared, twoSeconds + tuple("00:03.000", bean(notANumber)))
                << QStringLiteral("\"%1\" is not a number").arg(QLatin1String(notANumber))
                << QStringList{"Bean", "Note"} << Series{{1000, 300}, {2000, 310}};
        }
        // The excerpt of a long value ends before a character it would halve.
        QTest::newRow("long value cut at a character of two code units")
            << document(BeanDeclared, twoSeconds + tuple("00:03.000", bean(QByteArray(39, 'x') + "\xF0\x9F\x98\x80 hot")))
            << QString(u'"' + QString(39, u'x') + QStringLiteral("...\" is not a number"))
            << QStringList{"Bean", "Note"} << Series{{1000, 300}, {2000, 310}};
        QTest::newRow("element inside a value")
            << document(BeanDeclared, tuple("00:01.000", bean("<b>1</b>"))) << "Expected character data"
            << QStringList{"Bean", "Note"} << Series();
        // The tuple with the fault contributes nothing, and the two complete ones before it stay.
        QTest::newRow("mismatched tags")
            << document(BeanDeclared, twoSeconds + "<tuple><time>00:03.000</tuple>")
            << "Opening and ending tag mismatch" << QStringList{"Bean", "Note"}
            << Series{{1000, 300}, {2000, 310}};
        // A roast log declares no entities: a document that does is refused
        // before anything is read, however its entities would expand.
        QTest::newRow("nested entities")
            << QByteArray("<!DOCTYPE roastlog3.0 [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                          "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                          "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                          "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>"
                          "<roastlog><roast><tuple><annotation>&f;</annotation></tuple></roast>"
                          "</roastlog>")
            << "declares entities, which a roast log never holds (6 of them, the first \"a\")"
            << QStringList() << Series();
        // Expanded, these would be 40000 times 4000, or 160 million characters, without any
        // nesting. A limit on depth alone would not catch it.
        const QByteArray manyReferences = QByteArray("&e;").repeated(40000);
        QTest::newRow("one entity referred to many times")
            << QByteArray("<!DOCTYPE roastlog3.0 [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]>"
                          "<roastlog>" + BeanDeclared + "<roast>"
                          + tuple("00:01.000", bean("300") + "<annotation>" + manyReferences + "</annotation>")
                          + "</roast></roastlog>")
            << "declares entities" << QStringList() << Series();
        // Expanding the entity would give the valid name "Bean". The declaration alone is enough
        // for the refusal, wherever the entity is used.
        QTest::newRow("an entity in an attribute value")
            << QByteArray("<!DOCTYPE roastlog3.0 [<!ENTITY s \"Bean\">]><roastlog>"
                          "<tempseries name=\"&s;\"/><roast>" + tuple("00:01.000", bean("300"))
                          + "</roast></roastlog>")
            << "declares entities" << QStringList() << Series();
        // A parameter entity is counted and named like a general one, even though nothing refers
        // to it and the rest is the golden document.
        QTest::newRow("a parameter entity")
            << QByteArray("<!DOCTYPE roastlog3.0 [<!ENTITY % p \"x\">]>" + golden.mid(golden.indexOf("<roastlog>")))
            << "(1 of them, the first \"p\")" << QStringList() << Series();
        QTest::newRow("an external entity")
            << QByteArray("<!DOCTYPE roastlog3.0 [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><roastlog>"
                          + BeanDeclared + "<roast>"
                          + tuple("00:01.000", "<annotation>&x;</annotation>") + "</roast></roastlog>")
            << "(1 of them, the first \"x\")" << QStringList() << Series();
        QTest::newRow("the older form with an entity")
            << QByteArray("<!DOCTYPE roastlog [<!ENTITY t \"300\">]><roastlog><roast>"
                          + tuple("00:01.000", "<temperature>&t;</temperature>") + "</roast></roastlog>")
            << "declares entities" << QStringList() << Series();
        // Every reading is in by then, yet the document still counts as malformed: the readings
        // stay, but there is no "End" note and no second signal.
        QTest::newRow("content after the root element")
            << QByteArray(document(BeanDeclared, twoSeconds) + "<roastlog/>")
            << "Extra content at end of document" << QStringList{"Bean", "Note"}
            << Series{{1000, 300}, {2000, 310}};
    }
    void malformedDocuments()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, warning);
        QFETCH(QStringList, names);
        QFETCH(Series, firstSeries);
        QTest::failOnWarning(QRegularExpression(".*"));
        // This lets through exactly the one warning expected, which must also name a line and a
        // column. Any other warning, including one from loading the golden document below, fails
        // the test.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(
            "^Roast log read stopped at line \\d+, column \\d+: .*" + QRegularExpression::escape(warning)));
        // A batch that shows a document already.
        Batch batch;
        loadDocument(batch, resource("golden.xml"));
        const QByteArray shown = batch.toXml();
        // The spy is created after the first load, so the signals of the golden document are not
        // counted.
        QSignalSpy loaded(&batch, &Batch::batchLoaded);
        QElapsedTimer timer;
        timer.start();
        loadDocument(batch, xml);
        // The time is checked after the load has returned, so this catches a read that is slow,
        // not one that never ends.
        QVERIFY2(timer.elapsed() < 5000, "reading a malformed document must not hang");
        const QRegularExpression outcome("^line \\d+, column \\d+: .*" + QRegularExpression::escape(warning));
        // A document that gives no series is refused before any of it is
        // read: the batch keeps what it showed, and the reason.
        if (names.isEmpty()) {
            // Not even the clear has happened. The batch must not be emptied before it is known
            // that the document offers something to show.
            QCOMPARE(loaded.count(), 0);
            QCOMPARE(batch.toXml(), shown);
            QVERIFY2(outcome.match(batch.loadRefusal()).hasMatch(), qPrintable(batch.loadRefusal()));
            QCOMPARE(batch.loadProblem(), QString());
            return;
        }
        QCOMPARE(loaded.count(), 1); // only the clear before the read
        // The outcome is kept for whoever shows the batch.
        QVERIFY2(outcome.match(batch.loadProblem()).hasMatch(), qPrintable(batch.loadProblem()));
        QCOMPARE(batch.loadRefusal(), QString());
        QCOMPARE(columnNames(batch), names);
        QCOMPARE(samplesOf(batch, 0), firstSeries);
        // The column can be missing, when the fault comes before the roast element.
        if (auto *notes = batch.columnByName("Note")) {
            for (const Note &n : notes->notes())
                QVERIFY(n.text != QStringLiteral("End"));
        }
    }

    // A device that cannot be read is a refusal, not a load problem: nothing is cleared, no signal
    // is sent, and only loadRefusal() has a text.
    void deviceNotOpen()
    {
        QTest::ignoreMessage(QtWarningMsg, "Roast log not read: the device is not open for reading.");
        Batch batch;
        QSignalSpy loaded(&batch, &Batch::batchLoaded);
        QBuffer closed;
        batch.loadBatch(&closed);
        QCOMPARE(batch.columns(), 0);
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(batch.loadRefusal(), QStringLiteral("the file is not open for reading"));
        QCOMPARE(batch.loadProblem(), QString());
        // A later load without a device, or a clear, leaves no refusal behind.
        batch.loadBatch();
        QCOMPARE(batch.loadRefusal(), QString());
        // An expected message is used up by one occurrence, so the second failing load needs its
        // own.
        QTest::ignoreMessage(QtWarningMsg, "Roast log not read: the device is not open for reading.");
        batch.loadBatch(&closed);
        batch.clear();
        QCOMPARE(batch.loadRefusal(), QString());
    }

    void readsFromTheDeviceCurrentPosition()
    {
        const QByteArray prefix = "stored header|";
        QBuffer buffer;
        buffer.setData(prefix + resource("golden.xml"));
        buffer.open(QIODevice::ReadOnly);
        // Reading must start here and not at the beginning of the device. From the start the
        // parser would meet the prefix first and refuse the document as not being XML.
        buffer.seek(prefix.size());
        Batch batch;
        batch.loadBatch(&buffer);
        QCOMPARE(batch.columns(), 4);
    }

    void reloadingReplacesTheColumns()
    {
        Batch batch;
        loadDocument(batch, resource("golden.xml"));
        // The argument recorded is a number of columns. The spy is created after the first load,
        // so it sees only the replacement.
        QSignalSpy columns(&batch, &Batch::columnsChanged);
        loadDocument(batch, resource("older.xml"));
        QCOMPARE(columns.first().at(0).toInt(), 0); // the old columns went first
        QCOMPARE(columns.last().at(0).toInt(), 2);
        QCOMPARE(columnNames(batch), QStringList({"Bean", "Note"}));
        // Indexes start again at 0 and do not count on from the four columns that were removed.
        QCOMPARE(batch.column(0)->columnIndex(), 0);
    }
};

// Runs without a graphical application, so no display is needed. The generated moc file has to be
// included below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(RoastLogTest)
#include "tst_roastlog.moc"
