/*
 * Drives a MultiBatchModel over two batches and checks its rows, cells, lookups and signals. A
 * test feeds readings and notes into the batches' columns, lets the event loop run once through
 * settle(), and then reads the model. That order matters, because the model holds back what the
 * batches report until events are processed, while a new table resolution or display unit takes
 * effect at once. Helpers build saved logs as XML, so the reference can also be filled by loading
 * a document. In many tests an item model tester watches the model's announcements while the test
 * runs.
 */
#include "Batch.h"
#include "BatchDocument.h"
#include "LinearReadings.h"
#include "MultiBatchModel.h"
#include "NoteColumn.h"
#include "TextHelpers.h"
#include "ValueColumn.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

using Notes = QList<Note>;

namespace {

// A live batch (a temperature and a note column) and a reference batch
// (one temperature column) in one model, as a roasting session has them.
struct Session
{
    // Declaration order matters: members are destroyed in reverse, so the model goes before the
    // batches and columns whose addresses it was given.
    Batch live;
    ValueColumn bean{"Bean"};
    NoteColumn notes{"Note"};
    Batch reference;
    ValueColumn referenceBean{"Reference bean"};
    NoteColumn referenceNotes{"Reference note"};
    MultiBatchModel model;

    // The order of these calls fixes the column numbers the tests use: 0 is the time, 1 the bean,
    // 2 the live note, 3 the reference bean and 4 the reference note. The live batch goes in
    // first, so row times count along its time line.
    Session()
    {
        live.addColumn(&bean);
        live.addColumn(&notes);
        reference.addColumn(&referenceBean);
        reference.addColumn(&referenceNotes);
        model.addBatch(&live);
        model.addBatch(&reference);
    }

    // Live readings rising from 200 at 0 s to 400 at `end`.
    void recordLive(qint64 end)
    {
        // Two readings are enough, since the row grid depends on the times. With an end of 0 both
        // fall on the same time and the table has the single row 00:00.
        bean.input({0, 200});
        bean.input({end, 400});
    }

    // Reads the time column through data(), so both the choice of rows and their text format are
    // compared.
    QStringList rowTexts() const
    {
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts.append(model.index(row, 0).data().toString());
        return texts;
    }
};

// A session whose model is shown in a table view and checked by the model
// tester all along.
struct ViewedSession : Session
{
    QTableView view;
    // The base is built first, so the tester attaches to a model that already holds both batches.
    // It is also destroyed first, ahead of the view and the model it watches.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};

    ViewedSession()
    {
        view.setModel(&model);
        view.show();
    }
};

// Runs the model's postponed update. Without it a test still reads the rows from before its
// changes, and the signal counts stay at zero.
void settle()
{
    QCoreApplication::processEvents();
}

// Saves a batch with a Bean column rising and an Air column falling by one degree a second, so a
// value tells both its column and its time: at 300 s the bean is 500 and the air 100. The loaded
// reference has three columns where the session's own has two.
QByteArray roastLog(int seconds)
{
    Batch batch;
    ValueColumn bean("Bean");
    ValueColumn air("Air");
    NoteColumn notes("Note");
    batch.addColumn(&bean);
    batch.addColumn(&air);
    batch.addColumn(&notes);
    for (int s = 0; s <= seconds; ++s) {
        bean.input({s * 1000LL, 200.0 + s});
        air.input({s * 1000LL, 400.0 - s});
    }
    // Half the length plus a quarter second: 300.25 s for a log of 600 s, so the note lies off the
    // whole seconds of the readings.
    notes.input({seconds * 500LL + 250, "Crack"});
    return batch.toXml();
}

// A log from elsewhere, sampled every `spacing` ms over 10 minutes, its
// "Bean" rising by a quarter degree a second from 200.
QByteArray sparseLog(qint64 spacing)
{
    // Both ends are included, so a spacing of 10 s gives 61 tuples and 30 s gives 21. The last
    // one, at 600 s, reads 200 + 0.25 * 600 = 350.
    QByteArray tuples;
    for (qint64 t = 0; t <= 600000; t += spacing) {
        tuples += "<tuple><time>" + millisecondsToText(t).toLatin1() + "</time>"
            + "<temperature series=\"Bean\">" + QByteArray::number(200.0 + 0.25 * double(t) / 1000.0)
            + "</temperature></tuple>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE roastlog3.0>\n<roastlog>"
           "<tempseries name=\"Bean\"/><roast>"
        + tuples + "</roast></roastlog>\n";
}

} // namespace

// Slots ending in _data fill the table for the slot of the same name, which then runs once for
// each entry. Each test builds its own model, so nothing carries over from one to the next.
class MultiBatchModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data entry. The pattern matches any text, so a warning fails
    // the test unless it was announced with ignoreMessage beforehand.
    void init() { QTest::failOnWarning(QRegularExpression(".*")); }

    void withoutBatches()
    {
        MultiBatchModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.columnCount(), 1);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Time"));
        QVERIFY(!model.headerData(1, Qt::Horizontal).isValid());
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        // Both lookups answer 0 although there is no row 0, so callers can't take the result as
        // proof that the row exists.
        QCOMPARE(model.timeAt(0), 0);
        QCOMPARE(model.rowForTime(5000), 0);
        QVERIFY(model.batches().isEmpty());
    }

    // Expected rows are the multiples of the resolution, the end of each batch and the time of
    // each note, sorted and without duplicates. They are given on the first batch's time line: a
    // batch's own time plus its translation, minus the first batch's translation.
    void rowGrid_data()
    {
        QTest::addColumn<qint64>("liveEnd");
        QTest::addColumn<Notes>("liveNotes");
        QTest::addColumn<qint64>("liveTranslation");
        QTest::addColumn<qint64>("referenceEnd"); // 0: an empty reference
        QTest::addColumn<Notes>("referenceNotes");
        QTest::addColumn<qint64>("referenceTranslation");
        QTest::addColumn<qint64>("resolution");
        QTest::addColumn<QStringList>("rows");

        // The end at 95 s is off the 30 s grid and gets a last row of its own, 01:35.
        const QStringList plain{"00:00", "00:30", "01:00", "01:30", "01:35"};
        QTest::newRow("live only") << qint64(95000) << Notes() << qint64(0) << qint64(0) << Notes()
                                   << qint64(0) << qint64(30000) << plain;
        // Milliseconds appear in the text only where they aren't zero, as in 00:12.500.
        QTest::newRow("note between grid rows")
            << qint64(95000) << Notes{{12500, "Charge"}} << qint64(0) << qint64(0) << Notes()
            << qint64(0) << qint64(30000)
            << QStringList{"00:00", "00:12.500", "00:30", "01:00", "01:30", "01:35"};
        // A note at a time that already has a row adds none, so the list stays the plain one.
        QTest::newRow("note on a grid row") << qint64(95000) << Notes{{30000, "Gas"}} << qint64(0)
                                            << qint64(0) << Notes() << qint64(0) << qint64(30000)
                                            << plain;
        QTest::newRow("end on a grid row") << qint64(60000) << Notes() << qint64(0) << qint64(0)
                                           << Notes() << qint64(0) << qint64(30000)
                                           << QStringList{"00:00", "00:30", "01:00"};
        // The live batch starts 45 s into the common time, and its start reads 00:00. The common
        // zero is therefore row -00:45, and the grid stays on multiples of 30 s counted from the
        // live start, not from that first row.
        QTest::newRow("first batch translated")
            << qint64(95000) << Notes() << qint64(45000) << qint64(0) << Notes() << qint64(0)
            << qint64(30000)
            << QStringList{"-00:45", "-00:30", "00:00", "00:30", "01:00", "01:30", "01:35"};
        QTest::newRow("coarser resolution") << qint64(95000) << Notes() << qint64(0) << qint64(0)
                                            << Notes() << qint64(0) << qint64(60000)
                                            << QStringList{"00:00", "01:00", "01:35"};
        QTest::newRow("finer resolution") << qint64(2500) << Notes() << qint64(0) << qint64(0)
                                          << Notes() << qint64(0) << qint64(1000)
                                          << QStringList{"00:00", "00:01", "00:02", "00:02.500"};
        // Rows go on to the end of the longer batch, and the live end at 95 s keeps its row in
        // between.
        QTest::newRow("longer reference")
            << qint64(95000) << Notes() << qint64(0) << qint64(150000) << Notes() << qint64(0)
            << qint64(30000)
            << QStringList{"00:00", "00:30", "01:00", "01:30", "01:35", "02:00", "02:30"};
        // The reference ends at 100 + 20 = 120 s, which is 02:00. Its start at 20 s gets no row:
        // ends and notes add rows, starts don't.
        QTest::newRow("translated reference ends in batch time")
            << qint64(95000) << Notes() << qint64(0) << qint64(100000) << Notes() << qint64(20000)
            << qint64(30000)
            << QStringList{"00:00", "00:30", "01:00", "01:30", "01:35", "02:00"};
        // The translation of 20 s moves the note at 20.25 s to 00:40.250. The note at 60 s and the
        // end of the reference both land on 80 s and share the row 01:20.
        QTest::newRow("reference notes in batch time")
            << qint64(95000) << Notes() << qint64(0) << qint64(60000)
            << Notes{{20250, "Crack"}, {60000, "End"}} << qint64(20000) << qint64(30000)
            << QStringList{"00:00", "00:30", "00:40.250", "01:00", "01:20", "01:30", "01:35"};
        QTest::newRow("nothing recorded") << qint64(0) << Notes() << qint64(0) << qint64(0)
                                          << Notes() << qint64(0) << qint64(30000)
                                          << QStringList{"00:00"};
        // Minutes run on past 59 instead of turning into hours: 3725.5 s is 62 minutes and 5.5
        // seconds.
        QTest::newRow("beyond an hour")
            << qint64(3725500) << Notes() << qint64(0) << qint64(0) << Notes() << qint64(0)
            << qint64(1800000) << QStringList{"00:00", "30:00", "60:00", "62:05.500"};
    }
    void rowGrid()
    {
        QFETCH(qint64, liveEnd);
        QFETCH(Notes, liveNotes);
        QFETCH(qint64, liveTranslation);
        QFETCH(qint64, referenceEnd);
        QFETCH(Notes, referenceNotes);
        QFETCH(qint64, referenceTranslation);
        QFETCH(qint64, resolution);
        QFETCH(QStringList, rows);
        Session session;
        QAbstractItemModelTester tester(&session.model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The resolution is set before the readings, so the rows are laid out with it when the
        // update runs.
        session.model.setTableResolution(resolution);
        session.recordLive(liveEnd);
        for (const Note &n : liveNotes)
            session.notes.input(n);
        // For 0 the reference columns stay without readings, which differs from a reference that
        // has a single reading at time 0.
        if (referenceEnd > 0) {
            session.referenceBean.input({0, 210});
            session.referenceBean.input({referenceEnd, 390});
        }
        for (const Note &n : referenceNotes)
            session.referenceNotes.input(n);
        // Translating after the input, with no event processing in between, makes one update take
        // in new readings and moved time lines together.
        session.live.translate(liveTranslation);
        session.reference.translate(referenceTranslation);
        settle();
        QCOMPARE(session.rowTexts(), rows);
    }

    void changesAreCoalescedIntoOneUpdate()
    {
        Session session;
        QAbstractItemModelTester tester(&session.model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&session.model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&session.model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changes(&session.model, &QAbstractItemModel::dataChanged);
        QSignalSpy dataUpdates(&session.model, &MultiBatchModel::dataUpdate);
        QSignalSpy rowUpdates(&session.model, &MultiBatchModel::rowUpdate);
        QSignalSpy columns(&session.model, &MultiBatchModel::columnsChanged);
        // 96 readings and a note go in before the event loop gets a turn, so an update for each
        // input would show up in the counts below.
        for (int s = 0; s <= 95; ++s)
            session.bean.input({s * 1000LL, 200.0 + s});
        session.notes.input({12500, "Charge"});
        // Nothing changes until the event loop runs.
        QCOMPARE(resets.count() + inserts.count() + changes.count(), 0);
        // Batches without readings still give one row, at 00:00. After the update there are six:
        // 0, 12.5, 30, 60, 90 and 95 s.
        QCOMPARE(session.model.rowCount(), 1);
        settle();
        // The batches only grew: the rows are announced, not reset.
        QCOMPARE(resets.count(), 0);
        QCOMPARE(inserts.count(), 1);
        // The first row was there before, so announcing it as changed is allowed but not required.
        QVERIFY(changes.count() <= 1);
        QCOMPARE(dataUpdates.count(), 1);
        QCOMPARE(columns.count(), 0);
        QCOMPARE(rowUpdates.count(), 1);
        // The newest time reported was the note's.
        QCOMPARE(rowUpdates.at(0).at(0).toInt(), 1);
        QCOMPARE(session.model.currentRow(), 1);
        QCOMPARE(session.model.rowCount(), 6);
        // A second pass through the event loop must add no notice, which shows that the update
        // left nothing queued.
        const int noticesSoFar = int(resets.count() + inserts.count() + changes.count());
        settle();
        QCOMPARE(resets.count() + inserts.count() + changes.count(), noticesSoFar);
    }

    // Whatever the batches did, the table reads as a model built afresh
    // over them; a growth that keeps the earlier rows announces only the
    // rows from its first change on.
    void updatesInPlaceShowWhatAFreshModelShows_data()
    {
        // The text selects a branch in the test. A name that fits no branch changes nothing and
        // fails there, since either a reset or a row notice is expected.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("one reading") << "reading" << true;
        QTest::newRow("readings across a grid row") << "grid" << true;
        QTest::newRow("a note before the newest reading") << "earlier note" << true;
        QTest::newRow("a note at the newest reading") << "note now" << true;
        QTest::newRow("a note after the newest reading") << "note ahead" << true;
        QTest::newRow("a note replaced by another at its time") << "note replaced" << true;
        QTest::newRow("a reading of one column behind the other") << "lagging column" << true;
        QTest::newRow("the reference grows") << "reference" << true;
        QTest::newRow("a reference note") << "reference note" << true;
        QTest::newRow("the reference is translated") << "translate" << false;
        QTest::newRow("the live batch is cleared") << "clear" << false;
        QTest::newRow("the next batch grows past the last one's end at once")
            << "next batch" << false;
    }

    void updatesInPlaceShowWhatAFreshModelShows()
    {
        QFETCH(QString, change);
        QFETCH(bool, inPlace);
        Session session;
        ValueColumn air("Air");
        // A second value column in the live batch lets one column run ahead of the other. It makes
        // six columns: time, Bean, Note, Air and the two of the reference.
        session.live.addColumn(&air);
        session.model.setTableResolution(10000);
        for (int s = 0; s <= 95; ++s) {
            session.bean.input({s * 1000LL, 200.0 + s});
            air.input({s * 1000LL, 400.0 - s});
        }
        for (int s = 0; s <= 300; s += 2)
            session.referenceBean.input({s * 1000LL, 190.0 + s});
        session.notes.input({40000, "Charge"});
        // The setup is processed before the tester and the spies attach, so they see just the
        // change under test. The table then has 32 rows: 0 to 300 s in steps of 10 s, and the live
        // end at 95 s.
        settle();
        QAbstractItemModelTester tester(&session.model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        const int rowsBefore = session.model.rowCount();
        QSignalSpy resets(&session.model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&session.model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserts(&session.model, &QAbstractItemModel::rowsInserted);
        // The row at 95 s exists because the live batch ends there. When a reading moves the end
        // to 95.25 s, that row changes its time, so it counts as changed although the reading is
        // later.
        qint64 firstChange = 95000; // the newest row before
        if (change == "reading") {
            session.bean.input({95250, 300});
            air.input({95250, 300});
        } else if (change == "grid") {
            // Crosses the grid row at 100 s and ends at 103 s, so the live end no longer stands
            // before that grid row but behind it.
            for (qint64 t = 95250; t <= 103000; t += 250) {
                session.bean.input({t, 300});
                air.input({t, 300});
            }
        } else if (change == "earlier note") {
            // The note gets a row of its own behind 60 s, as row 7, and the later rows move down
            // by one.
            session.notes.input({62500, "Yellow"});
            session.bean.input({95250, 300});
            firstChange = 62500;
        } else if (change == "note now") {
            session.notes.input({95000, "Crack"});
        } else if (change == "note ahead") {
            session.notes.input({97500, "Drop"});
        } else if (change == "note replaced") {
            // A second note at the same time takes the place of the first: the row count stays,
            // but the text in the row at 40 s changes.
            session.notes.input({40000, "Charge at last"});
            firstChange = 40000;
        } else if (change == "lagging column") {
            // Makes two updates: the bean reaches 96 s in the first and the air in the second. The
            // spies collect the notices of both.
            session.bean.input({96000, 300});
            settle();
            air.input({96000, 300});
            firstChange = 95000;
        } else if (change == "reference") {
            // The reference ended on the grid row at 300 s, so growing to 320 s adds the rows 310
            // and 320 s.
            for (int s = 302; s <= 320; s += 2)
                session.referenceBean.input({s * 1000LL, 190.0 + s});
            firstChange = 300000;
        } else if (change == "reference note") {
            session.referenceNotes.input({33300, "Turn"});
            firstChange = 33300;
        } else if (change == "translate") {
            session.reference.translate(-7000);
        } else if (change == "clear") {
            session.live.clear();
        } else if (change == "next batch") {
            // Clearing and refilling without a turn of the event loop leaves a batch that is
            // longer than before, 100 s instead of 95 s, and so could pass for growth. Its earlier
            // readings differ, 150 instead of 200 at the start, so a reset is needed.
            session.live.clear();
            for (int s = 0; s <= 100; ++s) {
                session.bean.input({s * 1000LL, 150.0 + s});
                air.input({s * 1000LL, 350.0 - s});
            }
            session.notes.input({40000, "Charge"});
        }
        settle();

        // Set up over the same batches after the change, with the same resolution. It needs no
        // event processing, since adding a batch takes effect at once.
        MultiBatchModel fresh;
        fresh.setTableResolution(10000);
        fresh.addBatch(&session.live);
        fresh.addBatch(&session.reference);
        QCOMPARE(session.model.rowCount(), fresh.rowCount());
        QCOMPARE(session.model.columnCount(), fresh.columnCount());
        for (int row = 0; row < fresh.rowCount(); ++row) {
            for (int column = 0; column < fresh.columnCount(); ++column) {
                // The background is compared too, because the highlight of the newest row has to
                // move along with the growth.
                for (const int role : {int(Qt::DisplayRole), int(Qt::BackgroundRole)}) {
                    QCOMPARE(session.model.index(row, column).data(role),
                             fresh.index(row, column).data(role));
                }
            }
        }
        QCOMPARE(resets.isEmpty(), inPlace);
        // A reset covers the whole table, so the checks on single row notices apply only to growth
        // in place.
        if (!inPlace)
            return;
        // No row before the first change is announced.
        const int firstChangedRow = session.model.rowForTime(firstChange);
        // The row number is looked up in the table after the change. Each notice must also span
        // the full width, from the time column to the last one.
        for (const QList<QVariant> &notice : std::as_const(changes)) {
            QVERIFY(notice.at(0).value<QModelIndex>().row() >= firstChangedRow);
            QCOMPARE(notice.at(0).value<QModelIndex>().column(), 0);
            QCOMPARE(notice.at(1).value<QModelIndex>().column(), fresh.columnCount() - 1);
        }
        // New rows are announced at the end of the table even when the new time lies in the
        // middle. With the note at 62.5 s, the table grows by row 32 and the moved rows from 7 on
        // are reported as changed.
        for (const QList<QVariant> &notice : std::as_const(inserts))
            QVERIFY(notice.at(1).toInt() >= rowsBefore);
        QVERIFY(!changes.isEmpty() || !inserts.isEmpty());
        // The row of the first change itself is announced.
        const bool announced = std::any_of(changes.cbegin(), changes.cend(), [&](const QList<QVariant> &notice) {
            // A change notice has to cover the row. If the row lies beyond the old end, no such
            // notice is needed, since it came with the inserted rows.
            return notice.at(0).value<QModelIndex>().row() <= firstChangedRow
                && notice.at(1).value<QModelIndex>().row() >= firstChangedRow;
        }) || firstChangedRow >= rowsBefore;
        QVERIFY(announced);
    }

    void currentRowFollowsTheNewestTimeOnTheFirstTimeLine()
    {
        Session session;
        session.live.translate(30000);
        session.recordLive(95000); // batch time 125 s, row time 95 s
        settle();
        // Rows start at -30 s here, so the current row is 5. Looking up the batch time of 125 s
        // instead would be 30 s off the live time line.
        QCOMPARE(session.model.currentRow(), session.model.rowForTime(95000));
        QCOMPARE(session.model.index(session.model.currentRow(), 0).data().toString(),
                 QStringLiteral("01:35"));
        QSignalSpy rowUpdates(&session.model, &MultiBatchModel::rowUpdate);
        // Replaces the value at 95 s. The newest time stays in the same row, and rowUpdate reports
        // a move to another row, not a new value.
        session.bean.input({95000, 401}); // same row: no rowUpdate
        settle();
        QCOMPARE(rowUpdates.count(), 0);
    }

    void newestLiveRowIsYellow()
    {
        Session session;
        session.recordLive(95000);
        settle();
        // The highlight covers the time and the empty note cell as well as the reading, while
        // older rows have no background at all.
        const int last = session.model.rowCount() - 1;
        QCOMPARE(session.model.index(last, 0).data(Qt::BackgroundRole).value<QBrush>(),
                 QBrush(Qt::yellow));
        QCOMPARE(session.model.index(last, 2).data(Qt::BackgroundRole).value<QBrush>(),
                 QBrush(Qt::yellow));
        QVERIFY(!session.model.index(0, 1).data(Qt::BackgroundRole).isValid());
        QVERIFY(!session.model.index(last, 1).data(Qt::ToolTipRole).isValid());
    }

    // A series given a gap (its unit was lost): its rows show no value, the
    // rows of the readings on either side show them as they are.
    void rowsInAGapInTheReadingsShowNoValue()
    {
        Session session;
        session.model.setTableResolution(1000);
        // Both stretches lie on one line, 300 plus one degree a second, so one formula gives the
        // expected value on either side of the gap.
        inputLine(session.bean, 0, 300, 10250, 310.25, 250);
        // Has to come between the two stretches, since it marks the place where the readings break
        // off.
        session.bean.markGap();
        inputLine(session.bean, 26750, 326.75, 40000, 340, 250);
        settle();
        for (int row = 0; row < session.model.rowCount(); ++row) {
            const qint64 time = session.model.timeAt(row);
            const QVariant shown = session.model.index(row, 1).data();
            // The rows from 11 to 26 s must be blank. A value joined across the gap would also fit
            // the line, so the test asks whether there is a value, not which one.
            if (time > 10250 && time < 26750) {
                QVERIFY2(!shown.isValid(), qPrintable(QString::number(time)));
            } else {
                QVERIFY2(shown.isValid(), qPrintable(QString::number(time)));
                QCOMPARE(shown.toDouble(), 300.0 + time / 1000.0);
            }
        }
        // The rows next to the gap, at 10 and 27 s, lie between readings that belong together and
        // must keep their values.
        QCOMPARE(session.model.index(session.model.rowForTime(10000), 1).data().toDouble(), 310.0);
        QCOMPARE(session.model.index(session.model.rowForTime(27000), 1).data().toDouble(), 327.0);
    }

    // A reference log sampled every 10, 15 or 30 s shows a value in every
    // row, at any resolution: its readings join up.
    void aSparseReferenceShowsAValueInEveryRow_data()
    {
        QTest::addColumn<qint64>("spacing");
        QTest::addColumn<qint64>("resolution");
        for (const qint64 spacing : {10000, 15000, 30000}) {
            for (const qint64 resolution : {1000, 5000})
                QTest::addRow("every %lld s, rows every %lld s", spacing / 1000, resolution / 1000)
                    << spacing << resolution;
        }
    }
    void aSparseReferenceShowsAValueInEveryRow()
    {
        QFETCH(qint64, spacing);
        QFETCH(qint64, resolution);
        Session session;
        // Loading replaces the session's own reference columns, so the Bean series of the log is
        // now column 3.
        loadDocument(session.reference, sparseLog(spacing));
        QCOMPARE(session.reference.loadProblem(), QString());
        session.model.setTableResolution(resolution);
        settle();
        // Guards against a loop over too few rows: 600 s in steps of 5 s give 121 rows, and steps
        // of 1 s give 601.
        QVERIFY(session.model.rowCount() > 120);
        for (int row = 0; row < session.model.rowCount(); ++row) {
            const qint64 time = session.model.timeAt(row);
            const QVariant shown = session.model.index(row, 3).data();
            QVERIFY2(shown.isValid(), qPrintable(QString::number(time)));
            // Rows between two readings show the value on the line joining them: with readings
            // every 10 s, the row at 7 s lies between 200 and 202.5 and shows 201.75.
            QCOMPARE(shown.toDouble(), 200.0 + 0.25 * double(time) / 1000.0);
        }
    }

    void cellsShowEachBatchAtTheAlignedTime()
    {
        Session session;
        inputLine(session.bean, 0, 200, 60000, 260);
        session.notes.input({30000, "Gas"});
        inputLine(session.referenceBean, 0, 300, 60000, 360);
        // The reference now starts at 20 s of live time, so the row at 30 s shows its reading at
        // 10 s, 310, and the row at 0 s has none to show.
        session.reference.translate(20000);
        settle();
        QCOMPARE(session.model.columnCount(), 5);
        const int row = session.model.rowForTime(30000);
        QCOMPARE(session.model.index(row, 1).data().toDouble(), 230.0);
        QCOMPARE(session.model.index(row, 2).data().toString(), QStringLiteral("Gas"));
        QCOMPARE(session.model.index(row, 3).data().toDouble(), 310.0); // reference at 10 s
        QVERIFY(!session.model.index(0, 3).data().isValid()); // before the reference starts
        QVERIFY(!session.model.index(row, 5).isValid());
        QCOMPARE(session.model.headerData(3, Qt::Horizontal).toString(),
                 QStringLiteral("Reference bean"));
        QCOMPARE(session.model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Note"));
    }

    void celsiusByType_data()
    {
        QTest::addColumn<SeriesType>("type");
        QTest::addColumn<int>("unit");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QVariant>("shown");
        const double fiveNinths = 0.5555555555555556;
        // A temperature loses the offset of 32 before scaling, so 212 becomes 100. A relative
        // temperature is only scaled, 9 to 5, and a control value is no temperature and stays 9.
        QTest::newRow("temperature") << SeriesType::Temperature << 1 << 212.0
                                     << QVariant((212.0 - 32.0) * fiveNinths);
        QTest::newRow("relative temperature") << SeriesType::RelativeTemperature << 1 << 9.0
                                              << QVariant(9.0 * fiveNinths);
        QTest::newRow("control") << SeriesType::Control << 1 << 9.0 << QVariant(9.0);
        QTest::newRow("fahrenheit") << SeriesType::Temperature << 0 << 212.0 << QVariant(212.0);
        // A unit the model doesn't know gives an empty cell rather than an unconverted number.
        QTest::newRow("unknown unit") << SeriesType::Temperature << 7 << 212.0 << QVariant();
    }
    void celsiusByType()
    {
        QFETCH(SeriesType, type);
        QFETCH(int, unit);
        QFETCH(double, stored);
        QFETCH(QVariant, shown);
        Session session;
        session.bean.setType(type);
        session.bean.input({0, stored});
        session.notes.input({0, "Charge"});
        settle();
        // Set after the readings are in and read back without settle(): a new unit applies to what
        // is already shown.
        session.model.setDisplayUnit(TemperatureUnit(unit));
        QCOMPARE(session.model.index(0, 1).data(), shown);
        if (unit == 1) {
            QCOMPARE(session.model.index(0, 2).data().toString(), QStringLiteral("Charge"));
            QVERIFY(!session.model.index(0, 3).data().isValid()); // no value stays no value
        }
    }

    void celsiusOfBoilingWaterShowsOneHundred()
    {
        Session session;
        session.bean.input({0, 212});
        settle();
        session.model.setDisplayUnit(TemperatureUnit::Celsius);
        // Five ninths has no exact double, so the result is compared with a small relative
        // tolerance.
        QVERIFY(qFuzzyCompare(session.model.index(0, 1).data().toDouble(), 100.0));
    }

    void unchangedSettingsDoNotReset()
    {
        Session session;
        QSignalSpy resets(&session.model, &QAbstractItemModel::modelReset);
        // These two values are what a new model starts with, so setting them again must not reset
        // a view. Each real change below resets once, without waiting for the event loop.
        session.model.setTableResolution(30000);
        session.model.setDisplayUnit(TemperatureUnit::Fahrenheit);
        QCOMPARE(resets.count(), 0);
        session.model.setDisplayUnit(TemperatureUnit::Celsius);
        session.model.setTableResolution(5000);
        QCOMPARE(resets.count(), 2);
        // Must stand before the call, because init() turns any other warning into a failure. The
        // test also fails if the warning doesn't come. The refused value leaves the table as it
        // was.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("spacing must be positive"));
        session.model.setTableResolution(0);
        QCOMPARE(resets.count(), 2);
    }

    void rowLookups()
    {
        Session session;
        session.recordLive(95000);
        settle();
        // The rows are 0, 30, 60, 90 and 95 s. A time between two rows gives the later one, so 31
        // s finds row 2 at 60 s, and times or rows out of range give the nearest end.
        QCOMPARE(session.model.rowForTime(1000000), session.model.rowCount() - 1);
        QCOMPARE(session.model.rowForTime(-5), 0);
        QCOMPARE(session.model.rowForTime(31000), 2);
        QCOMPARE(session.model.timeAt(-1), 0);
        QCOMPARE(session.model.timeAt(99), 95000);
        QCOMPARE(session.model.timeAt(1), 30000);
    }

    void itemFlagsAndIndexes()
    {
        Session session;
        session.bean.input({0, 200});
        settle();
        // The whole set of flags is compared, so one flag more or less fails too.
        QCOMPARE(int(session.model.flags(session.model.index(0, 1))), 161);
        QCOMPARE(int(session.model.flags(QModelIndex())), 0);
        QVERIFY(!session.model.index(1, 0).isValid());
        QVERIFY(!session.model.index(0, -1).isValid());
        // The table is flat: a cell has no rows, columns or indexes below it.
        QVERIFY(!session.model.index(0, 0, session.model.index(0, 0)).isValid());
        QVERIFY(!session.model.parent(session.model.index(0, 0)).isValid());
        QCOMPARE(session.model.rowCount(session.model.index(0, 0)), 0);
        QCOMPARE(session.model.columnCount(session.model.index(0, 0)), 0);
        QCOMPARE(session.model.batches(), QList<Batch *>({&session.live, &session.reference}));
    }

    void referenceLoadedFromADocumentResetsOnce()
    {
        ViewedSession session;
        session.bean.input({0, 200});
        settle();
        QSignalSpy resets(&session.model, &QAbstractItemModel::modelReset);
        QSignalSpy columns(&session.model, &MultiBatchModel::columnsChanged);
        // Loading replaces the columns and brings in hundreds of readings, yet the view must get
        // one reset and one column notice for all of it.
        loadDocument(session.reference, roastLog(600));
        settle();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(columns.count(), 1);
        QCOMPARE(session.model.columnCount(), 1 + 2 + 3);
        QCOMPARE(session.model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("Note"));
        QCOMPARE(session.view.horizontalHeader()->count(), 6);
        // Column 4 is the Air series of the loaded log, 400 - 300 = 100 at 300 s.
        QCOMPARE(session.model.index(session.model.rowForTime(300000), 4).data().toDouble(), 100.0);
    }

    void loadingNothingDropsTheReferenceColumns()
    {
        ViewedSession session;
        loadDocument(session.reference, roastLog(30));
        settle();
        QCOMPARE(session.model.columnCount(), 6);
        QSignalSpy columns(&session.model, &MultiBatchModel::columnsChanged);
        // Leaves the reference with no columns at all. The model keeps the old count until it has
        // announced the change, since a view may not find fewer columns than it was told of.
        session.reference.loadBatch();
        QCOMPARE(session.model.columnCount(), 6); // still what the view was told
        settle();
        QCOMPARE(columns.count(), 1);
        QCOMPARE(session.model.columnCount(), 3);
        QCOMPARE(session.view.horizontalHeader()->count(), 3);
    }

    // A whole session under the model tester: live readings, a reference,
    // alignment, clearing, unit and resolution changes.
    void sessionKeepsTheItemModelContract()
    {
        ViewedSession session;
        // Processing events at every fourth reading makes the table grow in several small updates.
        // The last three readings stay pending and meet the note and the loaded document in one
        // larger update.
        for (int s = 0; s < 40; ++s) {
            session.bean.input({s * 1000LL, 200.0 + s});
            if (s % 4 == 0)
                settle();
        }
        session.notes.input({12500, "Charge"});
        loadDocument(session.reference, roastLog(90));
        session.reference.translate(15000);
        settle();
        // The resolution and the unit reset the table at once, whereas the translation and the
        // clearing wait and reach the model together.
        session.model.setTableResolution(5000);
        session.model.setDisplayUnit(TemperatureUnit::Celsius);
        session.live.translate(2000);
        session.live.clear();
        settle();
        session.reference.loadBatch();
        settle();
        QCOMPARE(session.model.columnCount(), 3);
        // Both batches are empty by now, but the row at the start remains. Clearing the live batch
        // removed its readings and kept its two columns.
        QVERIFY(session.model.rowCount() > 0);
    }
};

// Supplies main() with the application object that the table views and the event processing in
// settle() need.
QTEST_MAIN(MultiBatchModelTest)
#include "tst_multibatchmodel.moc"
