/*
 * Checks how a Batch combines its columns: the times and values it reports, the signals it passes
 * on and their exact order, and who owns a column. A test adds columns, feeds them readings or
 * notes, and then looks at the batch or at what SignalRecorder and QSignalSpy noted. Two time
 * scales run through the tests: columns count from their own zero, while the batch adds its
 * translation, except in the methods named untranslated. Recorders are attached or cleared just
 * before the step under test, because setting up a batch emits signals too.
 */
#include "Batch.h"
#include "LinearReadings.h"
#include "BatchDocument.h"
#include "NoteColumn.h"
#include "SignalRecorder.h"
#include "ValueColumn.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using Times = QList<qint64>;

// Where columns are locals, they are declared after their batch. Locals are destroyed in reverse
// order, so those columns go first and the batch outlives them.
class BatchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void batchWithoutColumns()
    {
        Batch batch;
        // Even without columns the translation counts: the longest column time is 0, so the batch
        // ends at 0 + 3000.
        batch.translate(3000);
        QCOMPARE(batch.maxTime(), 3000);
        QCOMPARE(batch.untranslatedMaxTime(), 0);
        QCOMPARE(batch.columns(), 0);
        QVERIFY(!batch.valueAt(3000, 0).isValid());
        QVERIFY(!batch.untranslatedValueAt(0, 0).isValid());
        QCOMPARE(batch.columnName(0), QString());
        QCOMPARE(batch.columnType(0), SeriesType::Untyped);
        QCOMPARE(batch.columnColor(0), QColor("black"));
        QVERIFY(!batch.column(0));
        // An empty name finds nothing here, just as index 0 does. Lookups that miss give a null
        // column, an invalid value or a default instead of failing.
        QVERIFY(!batch.columnByName(QString()));
        batch.setColumnColor(Qt::red, 0); // ignored
    }

    void addColumnNumbersAndAnnounces()
    {
        Batch batch;
        ValueColumn bean("Bean");
        NoteColumn notes("Note");
        // This reading comes in before the column joins, so the batch can know 2000 only by asking
        // the column when it is added; no signal will repeat it.
        bean.input({2000, 300});
        SignalRecorder recorder;
        recorder.watch(&batch);
        QSignalSpy columns(&batch, &Batch::columnsChanged);
        batch.addColumn(&bean);
        // The pair of maximum signals comes twice, before and after columnsChanged.
        // noteTimesChanged is sent as well, although the added column holds no notes.
        QCOMPARE(recorder.names(),
                 QStringList({"noteTimesChanged", "maxTimeChanged", "untranslatedMaxTimeChanged",
                              "columnsChanged", "maxTimeChanged", "untranslatedMaxTimeChanged"}));
        batch.addColumn(&notes);
        QCOMPARE(bean.columnIndex(), 0);
        QCOMPARE(notes.columnIndex(), 1);
        QCOMPARE(columns.at(0).at(0).toInt(), 1);
        QCOMPARE(columns.at(1).at(0).toInt(), 2);
        QCOMPARE(batch.columns(), 2);
        QCOMPARE(batch.property("columns").toInt(), 2);
        QCOMPARE(batch.maxTime(), 2000);
        QCOMPARE(batch.column(1), &notes);
        // addColumn() leaves ownership with the caller. If it set a parent, the batch would try to
        // delete objects that live on the stack.
        QVERIFY(!bean.parent()); // not taken over
    }

    void valueAtHonoursTheTranslation_data()
    {
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QVariant>("expected");
        // An invalid QVariant stands for no value. Both ends of the column belong to it, so one
        // millisecond outside either end is enough to get none.
        QTest::newRow("before the translation") << qint64(4999) << QVariant();
        QTest::newRow("at the translation") << qint64(5000) << QVariant(100.0);
        QTest::newRow("inside") << qint64(35000) << QVariant(250.0);
        QTest::newRow("at the end") << qint64(65000) << QVariant(400.0);
        QTest::newRow("after the end") << qint64(65001) << QVariant();
    }
    void valueAtHonoursTheTranslation()
    {
        QFETCH(qint64, time);
        QFETCH(QVariant, expected);
        Batch batch;
        ValueColumn bean("Bean");
        batch.addColumn(&bean);
        // The line rises by 300 over 60000 ms. Batch time 35000 is column time 35000 - 5000 =
        // 30000, halfway, so the value is 100 + 150 = 250.
        inputLine(bean, 0, 100, 60000, 400);
        batch.translate(5000);
        QCOMPARE(batch.maxTime(), 65000);
        QCOMPARE(batch.property("maxTime").toLongLong(), 65000);
        QCOMPARE(batch.untranslatedMaxTime(), 60000);
        QCOMPARE(batch.valueAt(time, 0), expected);
        // Only column 0 exists; the indexes just above and just below the range must give no value
        // at any of the times.
        QVERIFY(!batch.valueAt(time, 1).isValid());
        QVERIFY(!batch.valueAt(time, -1).isValid());
    }

    void untranslatedValueAt_data()
    {
        QTest::addColumn<qint64>("time");
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("negative time") << qint64(-1) << 0 << QVariant();
        QTest::newRow("start") << qint64(0) << 0 << QVariant(100.0);
        QTest::newRow("end of the longest column") << qint64(90000) << 1 << QVariant(50.0);
        // The batch lasts until 90000 but this column ends at 60000. Its last value isn't carried
        // on to the end of the batch.
        QTest::newRow("after the shorter column") << qint64(90000) << 0 << QVariant();
        QTest::newRow("after the batch") << qint64(90001) << 1 << QVariant();
        QTest::newRow("column out of range") << qint64(0) << 2 << QVariant();
    }
    void untranslatedValueAt()
    {
        QFETCH(qint64, time);
        QFETCH(int, column);
        QFETCH(QVariant, expected);
        Batch batch;
        ValueColumn bean("Bean");
        ValueColumn gas("Gas");
        batch.addColumn(&bean);
        batch.addColumn(&gas);
        bean.input({0, 100});
        bean.input({60000, 400});
        gas.input({0, 50});
        gas.input({90000, 50});
        batch.translate(7000); // column time: not affected
        QCOMPARE(batch.untranslatedValueAt(time, column), expected);
    }

    void readingSignalOrder()
    {
        Batch batch;
        ValueColumn bean("Bean");
        SignalRecorder recorder;
        // Direct connections run in the order they were made. Watching the column before
        // addColumn() puts the recorder ahead of the batch's own connections, so a column's signal
        // is noted before the batch signals it sets off. Watching it later would change the
        // expected list.
        recorder.watch(&bean, "column");
        batch.addColumn(&bean);
        recorder.watch(&batch, "batch");
        batch.translate(1000);
        // Drops the signals from addColumn() and translate(), so the list below holds those of a
        // single reading.
        recorder.clear();
        QSignalSpy newTime(&batch, &Batch::newTimeWithIndex);
        bean.input({4000, 310});
        // The maximum is announced before the new time, so a listener to newTimeWithIndex can rely
        // on maxTime() already covering that time. measurementReceived closes the sequence.
        QCOMPARE(recorder.names(),
                 QStringList({"column.maxTimeChanged", "batch.maxTimeChanged",
                              "batch.untranslatedMaxTimeChanged", "column.newTimeWithIndex",
                              "batch.newTimeWithIndex", "column.measurementReceived"}));
        QCOMPARE(newTime.at(0).at(0).toLongLong(), 5000); // batch time
        QCOMPARE(newTime.at(0).at(1).toInt(), 0);
    }

    void noteSignalOrder()
    {
        Batch batch;
        NoteColumn notes("Note");
        SignalRecorder recorder;
        recorder.watch(&notes, "column");
        batch.addColumn(&notes);
        recorder.watch(&batch, "batch");
        recorder.clear();
        notes.input({4000, "First crack"});
        // Compared with a reading, a note adds noteTimesChanged and a second pair of maximum
        // signals, which come before the new time is announced.
        QCOMPARE(recorder.names(),
                 QStringList({"column.maxTimeChanged", "batch.maxTimeChanged",
                              "batch.untranslatedMaxTimeChanged", "column.notesChanged",
                              "batch.noteTimesChanged", "batch.maxTimeChanged",
                              "batch.untranslatedMaxTimeChanged", "column.newTimeWithIndex",
                              "batch.newTimeWithIndex", "column.noteReceived"}));
    }

    void translateShiftsNoteTimes()
    {
        Batch batch;
        NoteColumn notes("Note");
        NoteColumn marks("Marks");
        batch.addColumn(&notes);
        batch.addColumn(&marks);
        notes.input({1000, "Charge"});
        notes.input({5500, "Crack"});
        marks.input({5500, "Gas"});
        // Both columns have a note at 5500, but the batch merges their times into one ascending
        // list without duplicates.
        QCOMPARE(batch.noteTimes(), Times({1000, 5500})); // one entry per time

        SignalRecorder recorder;
        recorder.watch(&batch);
        batch.translate(0);
        // A translation equal to the current one must stay silent.
        QCOMPARE(recorder.names(), QStringList());
        QSignalSpy noteTimes(&batch, &Batch::noteTimesChanged);
        batch.translate(-2000);
        // untranslatedMaxTimeChanged is sent along with maxTimeChanged even though a translation
        // doesn't alter the untranslated maximum, so this signal doesn't prove a new value.
        QCOMPARE(recorder.names(),
                 QStringList({"maxTimeChanged", "untranslatedMaxTimeChanged", "noteTimesChanged",
                              "maxTimeChanged", "untranslatedMaxTimeChanged"}));
        // Times may become negative: 1000 - 2000 = -1000. The untranslated list keeps the column
        // times.
        QCOMPARE(noteTimes.at(0).at(0).value<Times>(), Times({-1000, 3500}));
        QCOMPARE(batch.property("noteTimes").value<Times>(), Times({-1000, 3500}));
        QCOMPARE(batch.untranslatedNoteTimes(), Times({1000, 5500}));
        QCOMPARE(batch.translation(), -2000);
        QCOMPARE(batch.maxTime(), 3500);
    }

    void maxTimeFollowsTheLongestColumn()
    {
        Batch batch;
        ValueColumn bean("Bean");
        ValueColumn air("Air");
        batch.addColumn(&bean);
        batch.addColumn(&air);
        QSignalSpy untranslated(&batch, &Batch::untranslatedMaxTimeChanged);
        bean.input({5000, 1});
        air.input({3000, 1});
        QCOMPARE(batch.untranslatedMaxTime(), 5000);
        // The maximum has to fall as well as rise. With the 5000 gone it must be found again among
        // the remaining columns, which gives 3000.
        bean.clear();
        QCOMPARE(batch.untranslatedMaxTime(), 3000);
        QCOMPARE(untranslated.last().at(0).toLongLong(), 3000);
        air.clear();
        QCOMPARE(batch.untranslatedMaxTime(), 0);
    }

    void clearKeepsTheColumnsAndAnnouncesLoadedThenCleared()
    {
        Batch batch;
        ValueColumn bean("Bean");
        NoteColumn notes("Note");
        batch.addColumn(&bean);
        batch.addColumn(&notes);
        bean.input({9000, 400});
        notes.input({8000, "Drop"});
        batch.translate(2000);
        QSignalSpy maxTime(&batch, &Batch::maxTimeChanged);
        SignalRecorder recorder;
        recorder.watch(&batch);
        batch.clear();
        const QStringList names = recorder.names();
        // Only the last two signals are fixed. The ones before come from the columns as they are
        // emptied, and their number and order are left open.
        QCOMPARE(names.mid(names.size() - 2), QStringList({"batchLoaded", "cleared"}));
        QVERIFY(names.contains("noteTimesChanged"));
        // The translation survives clear(): the columns end at 0, so the batch ends at 0 + 2000.
        QCOMPARE(maxTime.last().at(0).toLongLong(), 2000);
        QCOMPARE(batch.columns(), 2);
        QCOMPARE(bean.maxTime(), 0);
        QVERIFY(batch.noteTimes().isEmpty());
        QCOMPARE(batch.untranslatedMaxTime(), 0);
    }

    void loadWithoutDeviceDropsTheColumns()
    {
        Batch batch;
        ValueColumn bean("Bean");
        batch.addColumn(&bean);
        bean.input({1000, 300});
        SignalRecorder recorder;
        recorder.watch(&batch);
        QSignalSpy columns(&batch, &Batch::columnsChanged);
        batch.loadBatch();
        // columnsChanged comes after cleared here, whereas clear() ends with cleared because it
        // keeps its columns.
        QCOMPARE(recorder.names(),
                 QStringList({"maxTimeChanged", "untranslatedMaxTimeChanged", "batchLoaded",
                              "cleared", "columnsChanged"}));
        QCOMPARE(columns.at(0).at(0).toInt(), 0);
        QCOMPARE(batch.columns(), 0);
        // Both signatures must be found by name, since string-based connections and invocations
        // look slots up this way and would otherwise fail only at run time.
        QVERIFY(batch.metaObject()->indexOfSlot("loadBatch()") >= 0);
        QVERIFY(batch.metaObject()->indexOfSlot("loadBatch(QIODevice*)") >= 0);
        recorder.clear();
        // The column belongs to the test and is still alive, so this shows that the batch has
        // dropped its connections to it and not just its place in the list.
        bean.input({2000, 310}); // no longer part of the batch
        QCOMPARE(recorder.names(), QStringList());
        QCOMPARE(batch.maxTime(), 0);
    }

    void loadKeepsReadColumnsAliveUntilTheBatchGoes()
    {
        const QByteArray document = "<!DOCTYPE roastlog3.0>\n<roastlog><tempseries name=\"Bean\"/>"
                                    "<roast><tuple><time>00:01.000</time>"
                                    "<temperature series=\"Bean\">300</temperature></tuple>"
                                    "</roast></roastlog>\n";
        QPointer<BatchColumn> first;
        {
            Batch batch;
            loadDocument(batch, document);
            first = batch.column(0);
            QVERIFY(first);
            // A column created while reading a document is a child of the batch, unlike one passed
            // to addColumn().
            QCOMPARE(first->parent(), &batch);
            // Empties the column list without deleting the column. It goes with the batch's other
            // children at the end of this scope, so a pointer to it stays valid until then.
            batch.loadBatch();
            QCOMPARE(batch.columns(), 0);
            QVERIFY(first); // still there for background readers
        }
        QVERIFY(!first);
    }

    void columnByNameIsExactAndTakesTheFirst()
    {
        Batch batch;
        ValueColumn first("Bean");
        ValueColumn second("Bean");
        batch.addColumn(&first);
        batch.addColumn(&second);
        // Two columns may share a name; the lookup follows the order of adding, so the second can
        // be reached only by its index.
        QCOMPARE(batch.columnByName("Bean"), &first);
        QVERIFY(!batch.columnByName("bean"));
        QVERIFY(!batch.columnByName("Bean "));
    }

    void columnDescriptions()
    {
        Batch batch;
        ValueColumn bean("Bean");
        ValueColumn gas("Gas");
        NoteColumn notes("Note");
        gas.setType(SeriesType::Control);
        batch.addColumn(&bean);
        batch.addColumn(&gas);
        batch.addColumn(&notes);
        batch.setColumnColor(Qt::blue, 1);
        // The colour is stored in the column itself, so it can be read back from the column as
        // well as through the batch.
        QCOMPARE(gas.color(), QColor(Qt::blue));
        QCOMPARE(batch.columnColor(1), QColor(Qt::blue));
        QCOMPARE(batch.columnName(2), QStringLiteral("Note"));
        QCOMPARE(batch.columnType(0), SeriesType::Temperature);
        QCOMPARE(batch.columnType(1), SeriesType::Control);
        QCOMPARE(batch.columnType(2), SeriesType::Annotation);
        // Index 3 is one past the last column and gives the same default as a batch without
        // columns.
        QCOMPARE(batch.columnType(3), SeriesType::Untyped);
    }
};

QTEST_GUILESS_MAIN(BatchTest)
#include "tst_batch.moc"
