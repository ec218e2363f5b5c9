/*
 * Drives a batch through the whole program and then checks what reached the database. Readings
 * travel from the simulated DI-145 through the machine's Bean channel to the indicator and, while
 * the batch runs, into the roast log; the operator's part is played by filling in the record
 * window and clicking its buttons. The steps depend on each other: saving follows the end of the
 * batch, and the row is queried only after the record window has gone. At the end the stored file
 * is loaded back as a Batch and its temperatures are compared with the range that was sent.
 */
#include "Application.h"
#include "Batch.h"
#include "BatchRecordOpening.h"
#include "DatabaseTestMain.h"
#include "Di145Simulator.h"
#include "IndicatorDisplay.h"
#include "NewBatchWindow.h"
#include "NumericEdit.h"
#include "Roaster.h"
#include "RoastingWindow.h"
#include "ScalingLabel.h"
#include "SeededRoastery.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "TestMachine.h"
#include "ValueColumn.h"

#include <QBuffer>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

// The main road: a batch roasted on the (simulated) roaster is recorded in
// the database from the batch record window that the roasting window opens.
class BatchRecordingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roastedBatchIsRecorded()
    {
        if (!TestDatabaseServer::isAvailable())
            QSKIP("needs the test server (scripts/test-services)");
        TestDatabase database;
        QVERIFY(database.isValid());
        QVERIFY(SeededRoastery::seed(database));
        database.writeSettings();
        Application::instance()->resetStorage();
        // Expected further down as the person of the stored row.
        Application::instance()->setUserName(QStringLiteral("Ana"));

        Di145Simulator unit;
        QVERIFY(unit.start());
        // At 50 lines per second, each 100 ms step of the ramp below covers about five scans.
        unit.setRate(50);
        unit.setInputValues({300.0, 0.0, 0.0, 0.0});
        TestMachine machine;
        machine.set(QStringLiteral("databaseId"), SeededRoastery::MachineId);
        machine.set(QStringLiteral("measurementInterval"), 20);
        const QString device = machine.addDevice(QStringLiteral("DI145"));
        TestMachine::set(device, QStringLiteral("port"), unit.portName());
        machine.enableDI145Input(device, 1, QStringLiteral("Bean"));

        auto roaster = std::make_shared<Roaster>(machine.key());
        QPointer<RoastingWindow> roasting = new RoastingWindow(roaster);
        roasting->show();

        // A QPointer turns null when its window is destroyed, which is how the wait after the save
        // click sees that the window is gone.
        QPointer<NewBatchWindow> record = BatchRecordOpening::from(roasting);
        QVERIFY(record);

        auto *coffee = record->findChild<QComboBox *>(QStringLiteral("roastedCoffee"));
        // The list may fill after the window has opened, so the row is picked once all four
        // entries are there.
        QTRY_COMPARE_WITH_TIMEOUT(coffee->count(), 4, 10000);
        coffee->setCurrentIndex(SeededRoastery::HouseBlend);
        record->findChild<NumericEdit *>(QStringLiteral("roastedWeight"))->setText(QStringLiteral("12.75"));
        QTest::mouseClick(record->findChild<QPushButton *>(QStringLiteral("noProfile")), Qt::LeftButton);
        QCOMPARE(roaster->newBatchWindow(), record.data());

        // As at the roaster, the batch starts once the unit reads: a batch
        // starts with a reading only when one is current.
        auto *bean = roasting->findChild<IndicatorDisplay *>();
        QVERIFY(bean);
        QTRY_COMPARE_WITH_TIMEOUT(bean->findChild<ScalingLabel *>()->text(), QStringLiteral("300.0"), 10000);
        roaster->startBatch();
        const QString started = record->timestamp();
        QVERIFY(!started.isEmpty());
        // Long enough for the roast log, which samples whole seconds.
        for (int step = 1; step <= 25; ++step) {
            // The ramp ends at 300 + 4 * 25 = 400 and takes at least 25 * 100 ms = 2.5 s. The
            // bounds checked below fit that: a duration above 2 s, at least three samples and a
            // last value of at most 400.
            unit.setInputValues({300.0 + 4.0 * step, 0.0, 0.0, 0.0});
            QTest::qWait(100);
        }
        roaster->endBatch();
        auto *save = record->findChild<QPushButton *>(QStringLiteral("save"));
        QVERIFY(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!record, 10000);

        QSqlQuery stored(database.connection());
        // PostgreSQL arrays start at 1 by default, so files[1] is the first file of the row.
        QVERIFY(stored.exec(QStringLiteral(
            "SELECT to_char(r.time, 'YYYY-MM-DD HH24:MI:SS.MS'), r.unroasted_id::text, "
            "r.unroasted_quantity::text, r.roasted_quantity, r.person, r.machine, "
            "extract(epoch FROM r.duration), f.file FROM roasting_log r "
            "JOIN files f ON f.id = r.files[1] WHERE r.roasted_id = 201 AND r.files IS NOT NULL")));
        QVERIFY(stored.next());
        QCOMPARE(stored.value(0).toString(), started);
        QCOMPARE(stored.value(1).toString(), QStringLiteral("{101,102}"));
        QCOMPARE(stored.value(2).toString(), QStringLiteral("{10,5}"));
        QCOMPARE(stored.value(3).toDouble(), 12.75);
        QCOMPARE(stored.value(4).toString(), QStringLiteral("Ana"));
        QCOMPARE(stored.value(5).toInt(), SeededRoastery::MachineId);
        QVERIFY(stored.value(6).toDouble() > 2.0);

        // The stored roast log holds the bean temperatures as they rose.
        QByteArray document = stored.value(7).toByteArray();
        QBuffer buffer(&document);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        Batch readBack;
        readBack.loadBatch(&buffer);
        auto *readings = qobject_cast<ValueColumn *>(readBack.columnByName(QStringLiteral("Bean")));
        QVERIFY(readings);
        QVERIFY(readings->samples().size() >= 3);
        // Strictly above the starting 300.0, so a log that held just the constant first reading
        // would not pass.
        QVERIFY(readings->samples().last().value > 300.0);
        QVERIFY(readings->samples().last().value <= 400.0);

        QCOMPARE(database.scalar(QStringLiteral("SELECT quantity FROM coffees WHERE id = 101")).toDouble(),
                 110.0);
        roasting->close();
    }
};

QUIREL_DATABASE_TEST_MAIN(BatchRecordingTest)
#include "tst_batchrecording.moc"
