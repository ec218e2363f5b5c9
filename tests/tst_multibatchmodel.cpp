#include "Batch.h"
#include "MultiBatchModel.h"
#include "NoteColumn.h"
#include "ValueColumn.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QBuffer>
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
    Batch live;
    ValueColumn bean{"Bean"};
    NoteColumn notes{"Note"};
    Batch reference;
    ValueColumn referenceBean{"Reference bean"};
    NoteColumn referenceNotes{"Reference note"};
    MultiBatchModel model;

    Session()
    {
        live.addColumn(&bean);
        live.addColumn(&notes);
        reference.addColumn(&referenceBean);
        reference.addColumn(&referenceNotes);
        model.addBatch(&live);
        model.addBatch(&reference);
    }

    QStringList rowTexts() const
    {
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts.append(model.index(row, 0).data().toString());
        return texts;
    }
};

void settle()
{
    QCoreApplication::processEvents();
}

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
    notes.input({seconds * 500LL + 250, "Crack"});
    return batch.toXml();
}

void loadReference(Batch &batch, const QByteArray &document)
{
    QBuffer buffer;
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly);
    batch.loadBatch(&buffer);
}

} // namespace

class MultiBatchModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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
        QCOMPARE(model.timeAt(0), 0);
        QCOMPARE(model.rowForTime(5000), 0);
        QVERIFY(model.batches().isEmpty());
    }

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

        const QStringList plain{"00:00", "00:30", "01:00", "01:30", "01:35"};
        QTest::newRow("live only") << qint64(95000) << Notes() << qint64(0) << qint64(0) << Notes()
                                   << qint64(0) << qint64(30000) << plain;
        QTest::newRow("note between grid rows")
            << qint64(95000) << Notes{{12500, "Charge"}} << qint64(0) << qint64(0) << Notes()
            << qint64(0) << qint64(30000)
            << QStringList{"00:00", "00:12.500", "00:30", "01:00", "01:30", "01:35"};
        QTest::newRow("note on a grid row") << qint64(95000) << Notes{{30000, "Gas"}} << qint64(0)
                                            << qint64(0) << Notes() << qint64(0) << qint64(30000)
                                            << plain;
        QTest::newRow("end on a grid row") << qint64(60000) << Notes() << qint64(0) << qint64(0)
                                           << Notes() << qint64(0) << qint64(30000)
                                           << QStringList{"00:00", "00:30", "01:00"};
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
        QTest::newRow("longer reference")
            << qint64(95000) << Notes() << qint64(0) << qint64(150000) << Notes() << qint64(0)
            << qint64(30000)
            << QStringList{"00:00", "00:30", "01:00", "01:30", "01:35", "02:00", "02:30"};
        QTest::newRow("translated reference ends in batch time")
            << qint64(95000) << Notes() << qint64(0) << qint64(100000) << Notes() << qint64(20000)
            << qint64(30000)
            << QStringList{"00:00", "00:30", "01:00", "01:30", "01:35", "02:00"};
        QTest::newRow("reference notes in batch time")
            << qint64(95000) << Notes() << qint64(0) << qint64(60000)
            << Notes{{20250, "Crack"}, {60000, "End"}} << qint64(20000) << qint64(30000)
            << QStringList{"00:00", "00:30", "00:40.250", "01:00", "01:20", "01:30", "01:35"};
        QTest::newRow("nothing recorded") << qint64(0) << Notes() << qint64(0) << qint64(0)
                                          << Notes() << qint64(0) << qint64(30000)
                                          << QStringList{"00:00"};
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
        session.model.setTableResolution(resolution);
        session.bean.input({0, 200});
        session.bean.input({liveEnd, 400});
        for (const Note &n : liveNotes)
            session.notes.input(n);
        if (referenceEnd > 0) {
            session.referenceBean.input({0, 210});
            session.referenceBean.input({referenceEnd, 390});
        }
        for (const Note &n : referenceNotes)
            session.referenceNotes.input(n);
        session.live.translate(liveTranslation);
        session.reference.translate(referenceTranslation);
        settle();
        QCOMPARE(session.rowTexts(), rows);
    }

    void changesAreCoalescedIntoOneReset()
    {
        Session session;
        QAbstractItemModelTester tester(&session.model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&session.model, &QAbstractItemModel::modelReset);
        QSignalSpy dataUpdates(&session.model, &MultiBatchModel::dataUpdate);
        QSignalSpy rowUpdates(&session.model, &MultiBatchModel::rowUpdate);
        QSignalSpy columns(&session.model, &MultiBatchModel::columnsChanged);
        for (int s = 0; s <= 95; ++s)
            session.bean.input({s * 1000LL, 200.0 + s});
        session.notes.input({12500, "Charge"});
        QCOMPARE(resets.count(), 0); // nothing changes until the event loop runs
        QCOMPARE(session.model.rowCount(), 1);
        settle();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(dataUpdates.count(), 1);
        QCOMPARE(columns.count(), 0);
        QCOMPARE(rowUpdates.count(), 1);
        // The newest time reported was the note's.
        QCOMPARE(rowUpdates.at(0).at(0).toInt(), 1);
        QCOMPARE(session.model.currentRow(), 1);
        QCOMPARE(session.model.rowCount(), 6);
        settle();
        QCOMPARE(resets.count(), 1);
    }

    void currentRowFollowsTheNewestTimeOnTheFirstTimeLine()
    {
        Session session;
        session.live.translate(30000);
        session.bean.input({0, 200});
        session.bean.input({95000, 400}); // batch time 125 s, row time 95 s
        settle();
        QCOMPARE(session.model.currentRow(), session.model.rowForTime(95000));
        QCOMPARE(session.model.index(session.model.currentRow(), 0).data().toString(),
                 QStringLiteral("01:35"));
        QSignalSpy rowUpdates(&session.model, &MultiBatchModel::rowUpdate);
        session.bean.input({95000, 401}); // same row: no rowUpdate
        settle();
        QCOMPARE(rowUpdates.count(), 0);
    }

    void newestLiveRowIsYellow()
    {
        Session session;
        session.bean.input({0, 200});
        session.bean.input({95000, 400});
        settle();
        const int last = session.model.rowCount() - 1;
        QCOMPARE(session.model.index(last, 0).data(Qt::BackgroundRole).value<QBrush>(),
                 QBrush(Qt::yellow));
        QCOMPARE(session.model.index(last, 2).data(Qt::BackgroundRole).value<QBrush>(),
                 QBrush(Qt::yellow));
        QVERIFY(!session.model.index(0, 1).data(Qt::BackgroundRole).isValid());
        QVERIFY(!session.model.index(last, 1).data(Qt::ToolTipRole).isValid());
    }

    void cellsShowEachBatchAtTheAlignedTime()
    {
        Session session;
        session.bean.input({0, 200});
        session.bean.input({60000, 260});
        session.notes.input({30000, "Gas"});
        session.referenceBean.input({0, 300});
        session.referenceBean.input({60000, 360});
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
        QTest::newRow("temperature") << SeriesType::Temperature << 1 << 212.0
                                     << QVariant((212.0 - 32.0) * fiveNinths);
        QTest::newRow("relative temperature") << SeriesType::RelativeTemperature << 1 << 9.0
                                              << QVariant(9.0 * fiveNinths);
        QTest::newRow("control") << SeriesType::Control << 1 << 9.0 << QVariant(9.0);
        QTest::newRow("fahrenheit") << SeriesType::Temperature << 0 << 212.0 << QVariant(212.0);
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
        QVERIFY(qFuzzyCompare(session.model.index(0, 1).data().toDouble(), 100.0));
    }

    void unchangedSettingsDoNotReset()
    {
        Session session;
        QSignalSpy resets(&session.model, &QAbstractItemModel::modelReset);
        session.model.setTableResolution(30000);
        session.model.setDisplayUnit(TemperatureUnit::Fahrenheit);
        QCOMPARE(resets.count(), 0);
        session.model.setDisplayUnit(TemperatureUnit::Celsius);
        session.model.setTableResolution(5000);
        QCOMPARE(resets.count(), 2);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("spacing must be positive"));
        session.model.setTableResolution(0);
        QCOMPARE(resets.count(), 2);
    }

    void rowLookups()
    {
        Session session;
        session.bean.input({0, 200});
        session.bean.input({95000, 400});
        settle();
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
        QCOMPARE(int(session.model.flags(session.model.index(0, 1))), 161);
        QCOMPARE(int(session.model.flags(QModelIndex())), 0);
        QVERIFY(!session.model.index(1, 0).isValid());
        QVERIFY(!session.model.index(0, -1).isValid());
        QVERIFY(!session.model.index(0, 0, session.model.index(0, 0)).isValid());
        QVERIFY(!session.model.parent(session.model.index(0, 0)).isValid());
        QCOMPARE(session.model.rowCount(session.model.index(0, 0)), 0);
        QCOMPARE(session.model.columnCount(session.model.index(0, 0)), 0);
        QCOMPARE(session.model.batches(), QList<Batch *>({&session.live, &session.reference}));
    }

    void referenceLoadedFromADocumentResetsOnce()
    {
        Session session;
        QTableView view;
        view.setModel(&session.model);
        view.show();
        QAbstractItemModelTester tester(&session.model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        session.bean.input({0, 200});
        settle();
        QSignalSpy resets(&session.model, &QAbstractItemModel::modelReset);
        QSignalSpy columns(&session.model, &MultiBatchModel::columnsChanged);
        loadReference(session.reference, roastLog(600));
        settle();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(columns.count(), 1);
        QCOMPARE(session.model.columnCount(), 1 + 2 + 3);
        QCOMPARE(session.model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("Note"));
        QCOMPARE(view.horizontalHeader()->count(), 6);
        QCOMPARE(session.model.index(session.model.rowForTime(300000), 4).data().toDouble(), 100.0);
    }

    void loadingNothingDropsTheReferenceColumns()
    {
        Session session;
        QTableView view;
        view.setModel(&session.model);
        QAbstractItemModelTester tester(&session.model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        loadReference(session.reference, roastLog(30));
        settle();
        QCOMPARE(session.model.columnCount(), 6);
        QSignalSpy columns(&session.model, &MultiBatchModel::columnsChanged);
        session.reference.loadBatch();
        QCOMPARE(session.model.columnCount(), 6); // still what the view was told
        settle();
        QCOMPARE(columns.count(), 1);
        QCOMPARE(session.model.columnCount(), 3);
        QCOMPARE(view.horizontalHeader()->count(), 3);
    }

    // A whole session under the model tester: live readings, a reference,
    // alignment, clearing, unit and resolution changes.
    void sessionKeepsTheItemModelContract()
    {
        Session session;
        QTableView view;
        view.setModel(&session.model);
        view.show();
        QAbstractItemModelTester tester(&session.model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (int s = 0; s < 40; ++s) {
            session.bean.input({s * 1000LL, 200.0 + s});
            if (s % 4 == 0)
                settle();
        }
        session.notes.input({12500, "Charge"});
        loadReference(session.reference, roastLog(90));
        session.reference.translate(15000);
        settle();
        session.model.setTableResolution(5000);
        session.model.setDisplayUnit(TemperatureUnit::Celsius);
        session.live.translate(2000);
        session.live.clear();
        settle();
        session.reference.loadBatch();
        settle();
        QCOMPARE(session.model.columnCount(), 3);
        QVERIFY(session.model.rowCount() > 0);
    }
};

QTEST_MAIN(MultiBatchModelTest)
#include "tst_multibatchmodel.moc"
