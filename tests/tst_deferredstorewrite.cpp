// Page edits are set in the settings store at once and reach its file once the
// edits pause: what readers see meanwhile, and when the file is written.
#include "Application.h"
#include "DeferredStoreWrite.h"
#include "MachineSettings.h"
#include "NamedChild.h"
#include "Roaster.h"
#include "RoasterConfigWidget.h"
#include "RoasterConfigWindow.h"
#include "StoreSnapshot.h"
#include "TestEnvironment.h"
#include "TestMachine.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QThread>
#include <QtTest>

#include <memory>

using MS = MachineSettings;

namespace {

QString graphKey(const TestMachine &machine, const char *keyName)
{
    return machine.group() + QLatin1Char('/') + QLatin1String(keyName);
}

// The editor shown on the machine's Graphs page, ready for keys.
struct GraphsEditor
{
    explicit GraphsEditor(const TestMachine &machine) : widget(machine.key())
    {
        widget.show();
        DeferredStoreWrite::flushPending(); // the bind's own writes are not under test
    }
    QSpinBox *box(const char *keyName)
    {
        auto *spinBox = namedChild<QSpinBox>(&widget, keyName);
        spinBox->setFocus();
        return spinBox;
    }
    RoasterConfigWidget widget;
};

bool holding()
{
    DeferredStoreWrite *deferral = DeferredStoreWrite::instance();
    return deferral && deferral->isHolding();
}

} // namespace

class DeferredStoreWriteTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { TestEnvironment::clearSettings(); }
    void cleanup() { DeferredStoreWrite::flushPending(); }

    // What the deferral stands on: every store object of the process shares
    // the parsed file, and opening one writes what another holds back.
    void storeObjectsShareTheParsedFile()
    {
        TestMachine machine;
        const QString file = StoreSnapshot::storeFile();
        const QString key = graphKey(machine, "graphDuration");
        const quint64 before = StoreSnapshot::fileId(file);
        QSettings &held = DeferredStoreWrite::instance()->store();
        held.setValue(key, 7);
        QCoreApplication::processEvents(); // the store object's own write, held back
        QCOMPARE(StoreSnapshot::fileId(file), before);
        QVERIFY(!StoreSnapshot::onDisk(file, key).isValid());
        QCOMPARE(QSettings().value(key).toInt(), 7); // opening it wrote the file
        QVERIFY(StoreSnapshot::fileId(file) != before);
        QCOMPARE(StoreSnapshot::onDisk(file, key).toInt(), 7);
    }

    // A burst of keys leaves the file alone; the value is in the file once
    // the edits pause, written once.
    void aBurstOfKeystrokesIsWrittenOnceAfterThePause()
    {
        TestMachine machine;
        GraphsEditor editor(machine);
        const QString file = StoreSnapshot::storeFile();
        const QString key = graphKey(machine, "graphMaxTempC");
        const quint64 before = StoreSnapshot::fileId(file);
        QSpinBox *box = editor.box("graphMaxTempC");
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(box->value(), 255);
        QCOMPARE(StoreSnapshot::fileId(file), before);
        QCOMPARE(StoreSnapshot::onDisk(file, key).toInt(), 250);
        QVERIFY(holding());

        QTRY_VERIFY(!holding()); // the wait after the last key
        const quint64 written = StoreSnapshot::fileId(file);
        QVERIFY(written != before);
        QCOMPARE(StoreSnapshot::onDisk(file, key).toInt(), 255);
        DeferredStoreWrite::flushPending();
        QCOMPARE(StoreSnapshot::fileId(file), written); // nothing left to write
    }

    // Edits that never pause long enough (a held-down key) still reach the
    // file: written within the longest wait of the first one not yet written,
    // again and again while they go on.
    void editsThatNeverPauseAreWrittenAllTheSame()
    {
        TestMachine machine;
        GraphsEditor editor(machine);
        const QString file = StoreSnapshot::storeFile();
        const QString key = graphKey(machine, "graphMaxTempC");
        QSpinBox *box = editor.box("graphMaxTempC");
        const int editGapMs = DeferredStoreWrite::WriteDelayMs * 3 / 4;
        const int editsInTheLongestWait = DeferredStoreWrite::LongestWaitMs / editGapMs + 1;
        QList<int> onDisk; // after each edit
        for (int i = 0; i < 3 * editsInTheLongestWait; ++i) {
            QTest::keyClick(box, Qt::Key_Up);
            QTest::qWait(editGapMs);
            onDisk.append(StoreSnapshot::onDisk(file, key).toInt());
        }
        QCOMPARE(box->value(), 250 + onDisk.size());
        // The first edit is in the file before twice the longest wait is over,
        // and a later one before the edits stop.
        const int midway = onDisk.at(2 * editsInTheLongestWait - 1);
        QVERIFY(midway > 250);
        QVERIFY(onDisk.last() > midway);
    }

    // Within a burst the last value counts, even one typed back.
    void theLastValueTypedIsTheOneWritten()
    {
        TestMachine machine;
        GraphsEditor editor(machine);
        const QString file = StoreSnapshot::storeFile();
        const quint64 before = StoreSnapshot::fileId(file);
        QSpinBox *box = editor.box("graphDuration");
        QTest::keyClick(box, Qt::Key_Up);
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(StoreSnapshot::fileId(file), before);
        DeferredStoreWrite::flushPending();
        QCOMPARE(StoreSnapshot::onDisk(file, graphKey(machine, "graphDuration")).toInt(), 20);
    }

    // Readers never see the value the file still holds.
    void anEditIsSeenAtOnceByEveryReader()
    {
        TestMachine machine;
        GraphsEditor editor(machine);
        QSpinBox *id = editor.box("databaseId");
        QTest::keyClick(id, Qt::Key_Up);
        QTest::keyClick(id, Qt::Key_Up);
        QVERIFY(holding());
        QCOMPARE(QSettings().value(machine.group() + "/databaseId").toInt(), 2);
        QCOMPARE(MS::read(machine.group(), MS::DatabaseId, MS::Default::AtRoast), 2);
        QTest::keyClick(id, Qt::Key_Up);
        const Roaster roaster(machine.key());
        QCOMPARE(roaster.databaseId(), 3);
    }

    // Another write through its own store object takes the held edits along,
    // and the edits after it are still written.
    void anotherWriteMeanwhileLosesNothing()
    {
        TestMachine machine;
        TestMachine other("Other");
        GraphsEditor editor(machine);
        const QString file = StoreSnapshot::storeFile();
        QSpinBox *box = editor.box("graphMinTempC");
        QTest::keyClick(box, Qt::Key_Up);
        MS::write(other.group(), MS::DatabaseId, 9); // as a dialog writes on OK
        QCOMPARE(StoreSnapshot::onDisk(file, graphKey(machine, "graphMinTempC")).toInt(), 51);
        QCOMPARE(StoreSnapshot::onDisk(file, other.group() + "/databaseId").toInt(), 9);
        QTest::keyClick(box, Qt::Key_Up);
        QTRY_VERIFY(!holding());
        QCOMPARE(StoreSnapshot::onDisk(file, graphKey(machine, "graphMinTempC")).toInt(), 52);
        QCOMPARE(StoreSnapshot::onDisk(file, other.group() + "/databaseId").toInt(), 9);
    }

    // A machine deleted while an edit of it is held stays deleted.
    void aDeletedMachineIsNotBroughtBack()
    {
        TestMachine machine;
        GraphsEditor editor(machine);
        const QString file = StoreSnapshot::storeFile();
        QTest::keyClick(editor.box("graphMaxTempF"), Qt::Key_Up);
        QVERIFY(MS::removeMachine(machine.key()));
        DeferredStoreWrite::flushPending();
        QVERIFY(StoreSnapshot::below(machine.group()).isEmpty());
        QVERIFY(!StoreSnapshot::onDisk(file, graphKey(machine, "graphMaxTempF")).isValid());
    }

    // Every machine selector rereads the names while one is typed; it shows
    // the name without writing the file for each letter.
    void typingANameLeavesTheFileForLater()
    {
        TestMachine machine("Roaster");
        TestMachine other("Other");
        const QString file = StoreSnapshot::storeFile();
        auto window = std::make_unique<RoasterConfigWindow>();
        window->show();
        auto *selector = namedChild<QComboBox>(window.get(), "machineSelector");
        QCOMPARE(selector->currentData().toString(), machine.key());
        DeferredStoreWrite::flushPending();
        const quint64 before = StoreSnapshot::fileId(file);
        auto *name = namedChild<QLineEdit>(window.get(), "machineName");
        name->setFocus();
        QTest::keyClicks(name, " 2");
        QCOMPARE(selector->itemText(0), QStringLiteral("Roaster 2"));
        QCOMPARE(selector->itemText(1), QStringLiteral("Other"));
        QCOMPARE(StoreSnapshot::fileId(file), before);
        QTRY_VERIFY(!holding());
        QCOMPARE(StoreSnapshot::onDisk(file, machine.group() + "/name").toString(), QStringLiteral("Roaster 2"));
    }

    // Closing the configuration window writes what is held at once.
    void closingTheWindowWritesTheEdits()
    {
        TestMachine machine;
        const QString file = StoreSnapshot::storeFile();
        auto *window = new RoasterConfigWindow;
        window->show();
        DeferredStoreWrite::flushPending();
        auto *box = namedChild<QSpinBox>(window, "measurementInterval");
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(StoreSnapshot::onDisk(file, machine.group() + "/measurementInterval").toInt(), 250);
        QVERIFY(window->close());
        QVERIFY(!holding());
        QCOMPARE(StoreSnapshot::onDisk(file, machine.group() + "/measurementInterval").toInt(), 249);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Off the application's thread nothing is held: the value is written at once.
    void anEditOffTheApplicationThreadIsWrittenAtOnce()
    {
        TestMachine machine;
        const QString file = StoreSnapshot::storeFile();
        std::unique_ptr<QThread> thread(QThread::create([&machine] {
            MS::update(machine.group(), MS::GraphNoteRadius, 6);
        }));
        thread->start();
        QVERIFY(thread->wait());
        QVERIFY(!holding());
        QCOMPARE(StoreSnapshot::onDisk(file, graphKey(machine, "graphNoteRadius")).toInt(), 6);
    }

    // A machine being bound on the application's thread gathers only its own
    // thread's writes: another thread's edit is written at once all the same.
    void anEditOffTheApplicationThreadDuringABindIsWrittenAtOnce()
    {
        TestMachine machine;
        const QString file = StoreSnapshot::storeFile();
        {
            const MS::WriteBatch bind;
            std::unique_ptr<QThread> thread(QThread::create([&machine] {
                MS::update(machine.group(), MS::GraphNoteRadius, 7);
            }));
            thread->start();
            QVERIFY(thread->wait());
            QCOMPARE(StoreSnapshot::onDisk(file, graphKey(machine, "graphNoteRadius")).toInt(), 7);
        }
        QCOMPARE(StoreSnapshot::onDisk(file, graphKey(machine, "graphNoteRadius")).toInt(), 7);
    }

    // A file that cannot be written is told, not passed over.
    void aFailedWriteIsLogged()
    {
        TestMachine machine;
        const QString file = StoreSnapshot::storeFile();
        MS::update(machine.group(), MS::GraphNoteRadius, 8);
        QVERIFY(holding());
        // A folder where the file should be: the write cannot replace it.
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkpath(file));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be written"));
        DeferredStoreWrite::flushPending();
        QVERIFY(!holding());
        QVERIFY(QDir(file).removeRecursively());
    }

    // Last: the application quits here, which writes what is held.
    void quittingWritesTheEdits()
    {
        TestMachine machine;
        auto editor = std::make_unique<GraphsEditor>(machine);
        const QString file = StoreSnapshot::storeFile();
        QTest::keyClick(editor->box("graphUnitlessMax"), Qt::Key_Up);
        QVERIFY(holding());
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        QVERIFY(!holding());
        QCOMPARE(StoreSnapshot::onDisk(file, graphKey(machine, "graphUnitlessMax")).toInt(), 101);
    }
};

QUIREL_APPLICATION_TEST_MAIN(DeferredStoreWriteTest)
#include "tst_deferredstorewrite.moc"
