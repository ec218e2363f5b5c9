// A machine configured only through the configuration windows, from an empty
// settings store, then roasted: a DI-145 on the simulator's pseudo-terminal
// with a mapped and calibrated, smoothed channel and a unitless one, a
// button, a range and automatic translation; and a Phidget22 channel chosen
// among the stand-in library's attached channels.
#include "Application.h"
#include "Batch.h"
#include "ButtonDialog.h"
#include "Channel.h"
#include "DI145ChannelConfigPage.h"
#include "DI145ConfigDialog.h"
#include "DI145Interface.h"
#include "Device.h"
#include "DeviceConfigPage.h"
#include "Di145Simulator.h"
#include "DialogDriver.h"
#include "FileDialogAnswer.h"
#include "MachineSettings.h"
#include "MessageBoxAnswer.h"
#include "NoteColumn.h"
#include "Phidget22.h"
#include "Phidget22ChannelSelector.h"
#include "Phidget22StubControl.h"
#include "Phidget22TemperatureDialog.h"
#include "RangeSettingsDialog.h"
#include "RangeTimer.h"
#include "Roaster.h"
#include "RoasterConfigWidget.h"
#include "RoasterConfigWindow.h"
#include "RoastingWindow.h"
#include "TestEnvironment.h"
#include "TestSession.h"
#include "ValueColumn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace Drive = DialogDriver;

namespace {

// Batches advance the clock by this much, so 40 s take 160 steps, and a moment such as 35000 ms
// has to be a multiple of it to be hit. It is also the tolerance allowed on the automatic
// translation.
constexpr qint64 Step = 250; // ms between readings
// Raw bean readings: below the translation threshold, then above it.
constexpr double RawCool = 130.0;
// Mapped and calibrated, 130 becomes 32 + 234 + 3 = 269 and 150 becomes 32 + 270 + 3 = 305, so the
// threshold of 300 typed in below lies between the two.
constexpr double RawHot = 150.0;
// No mapping, calibration or smoothing is typed in for this channel, so 55 is expected in the
// batch as it stands.
constexpr double RawAir = 55.0;
// The mapping typed in: raw 0..100 to 32..212, then one calibration point
// 300 -> 303, which shifts every value by 3.
double beanValue(double raw)
{
    // The slope is (212 - 32) / 100 = 1.8 per raw unit.
    return 32.0 + raw * 1.8 + 3.0;
}

// Searches all descendants of parent for the exact caption; the first match wins and no match
// gives null. A caption changed in the program or typed differently in a dialog has to be changed
// in these lookups too.
QPushButton *button(QWidget *parent, const QString &text)
{
    for (QPushButton *candidate : parent->findChildren<QPushButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

template <typename Editor>
Editor *named(QWidget *parent, const QString &name)
{
    // findChild searches the whole subtree, and the channel pages of one dialog share names such
    // as "name" and "enabled", so pass the page as parent, not the dialog, to reach the right
    // editor.
    auto *editor = parent->findChild<Editor *>(name);
    // The name is printed before null goes back, so a failure further on can be traced to the
    // lookup that missed.
    if (!editor)
        qWarning() << "no editor" << name;
    return editor;
}

// Ticks a box from the keyboard. Space toggles, so a box already ticked is left alone.
void check(QCheckBox *box)
{
    Drive::showTabOf(box);
    if (!box->isChecked()) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
    }
}

// Picks a combo entry with the keyboard, as from its popup.
void pick(QComboBox *combo, const QString &text)
{
    Drive::showTabOf(combo);
    combo->setFocus();
    // Starting from the first entry lets the walk down reach the wanted one whatever was selected
    // before.
    QTest::keyClick(combo, Qt::Key_Home);
    // The guard ends the walk after count() presses when no entry has the text, so the comparison
    // below fails instead of the loop running for ever.
    for (int guard = 0; combo->currentText() != text && guard < combo->count(); ++guard)
        QTest::keyClick(combo, Qt::Key_Down);
    // On a mismatch this returns from pick() alone: the test is marked as failed, but its caller
    // runs on.
    QCOMPARE(combo->currentText(), text);
}

} // namespace

// Both tests take the same route: fill in the windows, close them, build a session from nothing
// but the machine's key, and roast. What the session wires thus shows what the windows stored. The
// simulator and the stub are members, shared by both tests.
class ConfiguredRoastTest : public QObject
{
    Q_OBJECT

    Di145Simulator simulator;
    Phidget22StubControl stub;

    RoasterConfigWindow *openConfiguration()
    {
        auto *window = new RoasterConfigWindow;
        window->resize(900, 700);
        window->show();
        return window;
    }

    QString newMachine(RoasterConfigWindow *window, const QString &name)
    {
        // The handler has to be in place before the click, since a modal dialog holds up the click
        // until it is closed. It runs later, hence the name captured by value.
        Drive::whenModal([name](QWidget *dialog) {
            auto *input = qobject_cast<QInputDialog *>(dialog);
            QVERIFY(input);
            input->setTextValue(name);
            input->accept();
        });
        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("newMachine")), Qt::LeftButton);
        // The key is what ties the two halves of a test together: TestSession is later built from
        // it.
        return window->findChild<RoasterConfigWidget *>(QStringLiteral("machineEditor"))->key();
    }

    // Dialog appears in the return type alone and cannot be deduced, so callers name it. They
    // verify the returned pointer before typing into it.
    template <typename Dialog>
    Dialog *addDevice(RoasterConfigWindow *window, const QString &entry)
    {
        Drive::clickTab(window, QStringLiteral("Devices"));
        Drive::chooseFromMenu(window->findChild<QPushButton *>(QStringLiteral("addDevice")), entry);
        return Drive::shown<Dialog>();
    }

    void typeChannel(DI145ChannelConfigPage *channel, const QString &name)
    {
        check(named<QCheckBox>(channel, QStringLiteral("enabled")));
        Drive::typeInto(named<QLineEdit>(channel, QStringLiteral("name")), name);
    }

    // Sets the raw readings, waits until the unit reports them, moves the
    // clock on and waits for the reading stamped with the new time, then
    // runs the sample tick at that time.
    void stepTo(TestSession &session, qint64 ms, double bean)
    {
        Channel *beanChannel = session.devices().first()->channel(0);
        Measurement last;
        QMetaObject::Connection watch =
            connect(beanChannel, &Channel::newData, this, [&last](Measurement m) { last = m; });
        simulator.setInputValues({bean, 0.0, RawAir, 0.0});
        // The device's channel carries the raw value: 130 is awaited here, not the 269 that
        // reaches the batch. Moving the clock on before this would let a reading with the old
        // value take the new time.
        QVERIFY(QTest::qWaitFor([&] { return last.value == bean; }, 5000));
        session.setNow(ms);
        // Readings keep arriving on their own, stamped from the session's clock. A tick before one
        // carries ms would sample the previous reading.
        QVERIFY(QTest::qWaitFor([&] { return last.time == ms; }, 5000));
        disconnect(watch);
        session.tickAt(ms);
    }

    // A batch from `start` for 40 s; the bean turns hot `hotAfter` ms in and
    // the button goes 35 s in.
    void roastBatch(TestSession &session, RoastingWindow *window, qint64 start, qint64 hotAfter)
    {
        // A step at the start itself gives the channels a reading before the batch begins.
        stepTo(session, start, RawCool);
        button(window, QStringLiteral("Start Batch"))->click();
        for (qint64 t = start + Step; t <= start + 40000; t += Step) {
            // With start 1000 and hotAfter 20000, the step at 20750 is still cool and the one at
            // 21000 is the first hot one.
            stepTo(session, t, t - start >= hotAfter ? RawHot : RawCool);
            // Pressed after the step, so the note falls on a time already sampled: 36000 on the
            // clock is 35000 in the batch.
            if (t == start + 35000)
                button(window, QStringLiteral("First Crack"))->click();
        }
        button(window, QStringLiteral("End Batch"))->click();
    }

private Q_SLOTS:
    // Runs once before the tests; if a check here fails, Qt Test runs neither of them.
    void initTestCase()
    {
        // File dialogs have to be Qt's own widgets for the test to answer them; a native one is
        // out of its reach.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        // Decimals are typed with a point, such as the 0.5 for the smoothing, which a locale with
        // a decimal comma could refuse or misread.
        QLocale::setDefault(QLocale::c());
        simulator.setRate(200);
        QVERIFY(simulator.start());
        QVERIFY(stub.isLoaded());
        QVERIFY(Application::instance()->phidget22Wrapper()->isLoaded());
    }
    // Keeps a machine stored by one test out of the next.
    void init() { TestEnvironment::clearSettings(); }
    void cleanup()
    {
        // A window left roasting ends its session, and the batch, here.
        MessageBoxAnswer discard(QMessageBox::Discard);
        // The answer above has to stay in scope during this loop, as closing a window with a batch
        // running asks a question that would otherwise wait for a user.
        for (QWidget *widget : QApplication::topLevelWidgets())
            widget->close();
        Drive::releaseClosed();
    }

    void aDI145MachineConfiguredThroughTheWindows()
    {
        // Guards the premise of the test: with leftover settings the counts of devices, controls
        // and ranges below would prove nothing.
        QVERIFY(QSettings().allKeys().isEmpty());
        RoasterConfigWindow *window = openConfiguration();
        const QString machine = newMachine(window, QStringLiteral("Probat"));
        QVERIFY(MachineSettings::isKey(machine));

        // The DI-145 on the simulator, inputs 1 and 3.
        auto *dialog = addDevice<DI145ConfigDialog>(window, QStringLiteral("DATAQ DI-145"));
        QVERIFY(dialog);
        Drive::typeInto(named<QLineEdit>(dialog, QStringLiteral("deviceName")), QStringLiteral("Drum unit"));
        Drive::typeInto(named<QLineEdit>(dialog, QStringLiteral("port")), simulator.portName());
        auto *bean = dialog->findChild<DI145ChannelConfigPage *>(QStringLiteral("channel1"));
        typeChannel(bean, QStringLiteral("Bean"));
        // Just the mapped ends are typed; the raw ends stay at the 0 and 100 that beanValue()
        // reckons with.
        Drive::typeInto(named<QSpinBox>(bean, QStringLiteral("MappedLower")), QStringLiteral("32"));
        Drive::typeInto(named<QSpinBox>(bean, QStringLiteral("MappedUpper")), QStringLiteral("212"));
        Drive::clickTab(bean, QStringLiteral("Calibration"));
        Drive::typeInto(named<QWidget>(bean, QStringLiteral("pointInput")), QStringLiteral("300"));
        Drive::typeInto(named<QWidget>(bean, QStringLiteral("pointOutput")), QStringLiteral("303"));
        // The two values typed become a calibration point with this click. A single point can give
        // no slope, so it acts as an offset of 303 - 300 = 3.
        QTest::mouseClick(button(bean, QStringLiteral("Add Point")), Qt::LeftButton);
        Drive::clickTab(bean, QStringLiteral("Smoothing"));
        Drive::typeInto(named<QWidget>(bean, QStringLiteral("EWMAalpha")), QStringLiteral("0.5"));
        Drive::typeInto(named<QWidget>(bean, QStringLiteral("SmoothingWindow")), QStringLiteral("2"));
        auto *air = dialog->findChild<DI145ChannelConfigPage *>(QStringLiteral("channel3"));
        typeChannel(air, QStringLiteral("Air"));
        // The unit decides the column type checked later: this channel becomes Control, while the
        // bean, left at its default, becomes Temperature.
        pick(named<QComboBox>(air, QStringLiteral("unit")), QStringLiteral("Unitless"));
        Drive::clickTab(air, QStringLiteral("Rate"));
        // The bean's rate name is left alone, so the live batch should show "Rate" for the bean
        // and "Air rate" here.
        Drive::typeInto(named<QLineEdit>(air, QStringLiteral("RateName")), QStringLiteral("Air rate"));
        Drive::clickOk(dialog);
        auto *devices = window->findChild<QListView *>(QStringLiteral("deviceList"));
        QCOMPARE(devices->model()->rowCount(), 1);
        QCOMPARE(devices->model()->index(0, 0).data().toString(), QStringLiteral("Drum unit"));

        // A button whose note ends the range.
        Drive::clickTab(window, QStringLiteral("Controls"));
        Drive::chooseFromMenu(window->findChild<QPushButton *>(QStringLiteral("addControl")), QStringLiteral("Button"));
        auto *buttonDialog = Drive::shown<ButtonDialog>();
        QVERIFY(buttonDialog);
        Drive::typeInto(named<QLineEdit>(buttonDialog, QStringLiteral("controlName")), QStringLiteral("Crack"));
        Drive::typeInto(named<QLineEdit>(buttonDialog, QStringLiteral("buttonText")), QStringLiteral("First Crack"));
        // %N stands for the number of the press, so the first press in a batch writes "FC 1", the
        // very text the range below waits for.
        Drive::typeInto(named<QLineEdit>(buttonDialog, QStringLiteral("noteText")), QStringLiteral("FC %N"));
        Drive::clickOk(buttonDialog);

        // A range from the batch start to the button's note.
        Drive::clickTab(window, QStringLiteral("Ranges"));
        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("newRange")), Qt::LeftButton);
        auto *rangeDialog = Drive::shown<RangeSettingsDialog>();
        QVERIFY(rangeDialog);
        Drive::typeInto(named<QLineEdit>(rangeDialog, QStringLiteral("name")), QStringLiteral("Development"));
        Drive::typeInto(named<QLineEdit>(rangeDialog, QStringLiteral("channel")), QStringLiteral("Bean"));
        pick(named<QComboBox>(rangeDialog, QStringLiteral("endCondition")), QStringLiteral("Note"));
        Drive::typeInto(named<QLineEdit>(rangeDialog, QStringLiteral("endNote")), QStringLiteral("FC 1"));
        Drive::clickOk(rangeDialog);

        // Automatic translation on the bean, past the first 10 s, at 300.
        Drive::clickTab(window, QStringLiteral("Translation"));
        Drive::typeInto(named<QLineEdit>(window, QStringLiteral("translationColumn")), QStringLiteral("Bean"));
        check(named<QCheckBox>(window, QStringLiteral("automaticTranslation")));
        // Compared with mapped and calibrated values, 269 cool and 305 hot, not with the raw 130
        // and 150.
        Drive::typeInto(named<QSpinBox>(window, QStringLiteral("translationThreshold")), QStringLiteral("300"));
        Drive::typeInto(named<QSpinBox>(window, QStringLiteral("translationSkip")), QStringLiteral("10"));
        window->close();
        Drive::releaseClosed();

        // What the session wired.
        auto session = std::make_unique<TestSession>(machine);
        Roaster *roaster = session->roaster();
        QCOMPARE(session->devices().size(), 1);
        QVERIFY(qobject_cast<DI145Interface *>(session->devices().first()));
        // The count is read first and five more scans awaited, so the unit is known to be scanning
        // before its last session's commands are looked at.
        QVERIFY(simulator.waitForScanCount(simulator.scanCount() + 5));
        QCOMPARE(simulator.sessions().last().left(6), QByteArray("H0C5S1")); // inputs 1 and 3
        Batch *live = session->liveBatch();
        // Each of the two enabled channels brings a value column and a rate column, in that order;
        // the fifth column belongs to neither. The indexes 0, 1 and 2 are used again when values
        // are read back.
        QCOMPARE(live->columns(), 5);
        QCOMPARE(live->columnName(0), QStringLiteral("Bean"));
        QCOMPARE(live->columnName(1), QStringLiteral("Rate"));
        QCOMPARE(live->columnName(2), QStringLiteral("Air"));
        QCOMPARE(live->columnName(3), QStringLiteral("Air rate"));
        QCOMPARE(live->columnType(0), SeriesType::Temperature);
        QCOMPARE(live->columnType(2), SeriesType::Control);
        QCOMPARE(roaster->controls().size(), 3); // Start, End and the button
        QCOMPARE(roaster->rangeTimers().size(), 1);

        auto *roasting = new RoastingWindow(session->shared());
        roasting->resize(1280, 800);
        roasting->show();
        QVERIFY(button(roasting, QStringLiteral("First Crack")));

        // The first batch turns hot 20 s in; saved, it becomes the reference.
        roastBatch(*session, roasting, 1000, 20000);
        // Smoothing fits a line through steady readings: equal to rounding.
        QVERIFY(qAbs(live->untranslatedValueAt(30000, 0).toDouble() - beanValue(RawHot)) < 1e-6);
        // Times here count from the batch start: 15000 lies before the change at 20000, and 30000
        // well after it, when the smoothing window holds hot readings alone.
        QVERIFY(qAbs(live->untranslatedValueAt(15000, 0).toDouble() - beanValue(RawCool)) < 1e-6);
        QCOMPARE(live->untranslatedValueAt(30000, 2).toDouble(), RawAir);
        QVERIFY(qAbs(live->untranslatedValueAt(30000, 1).toDouble()) < 1e-6); // steady: no rate
        const QList<Note> notes = session->liveNoteColumn()->notes();
        // One note from the button and one from ending the batch.
        QCOMPARE(notes.size(), 2);
        QCOMPARE(notes.at(0), Note(35000, QStringLiteral("FC 1")));
        QCOMPARE(notes.at(1).text, QStringLiteral("End"));
        RangeTimer *range = roaster->rangeTimers().first();
        QVERIFY(!range->isActive());
        // The note came 35000 ms after the batch start, where the range began. Just the beginning
        // is compared, as the text may go on after the duration.
        QVERIFY2(range->text().startsWith(QStringLiteral("Development: %1").arg(RangeTimer::durationText(35000))),
                 qPrintable(range->text()));

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("first.xml"));
        // The answer is arranged before each call, because the file dialog holds up saveFile() and
        // openFile() until it is closed.
        answerNextFileDialog(path);
        roasting->saveFile();
        answerNextFileDialog(path);
        roasting->openFile();
        // 160 steps of 250 ms: the reference ends where the first batch did.
        QCOMPARE(roaster->referenceBatch()->untranslatedMaxTime(), 40000);

        // The second turns hot 10 s later: the automatic translation lines
        // the two up by the difference.
        roastBatch(*session, roasting, 60000, 30000);
        // Either batch may be the one that is moved, and in either direction, so the larger of the
        // two magnitudes is taken.
        const qint64 shift = qMax(qAbs(roaster->liveTranslation()), qAbs(roaster->referenceBatch()->translation()));
        // The bean crosses 300 at about 20 s in the reference and 30 s in the live batch. The
        // crossing lies somewhere between two readings, hence one step of leeway.
        QVERIFY2(qAbs(shift - 10000) <= Step, qPrintable(QString::number(shift)));
        // The window is closed and released while the session it was given still exists.
        roasting->close();
        Drive::releaseClosed();
    }

    void aPhidget22ChannelChosenAmongTheAttachedOnes()
    {
        // The serial number 512, port 2 and channel 0 return in the selector's entry and in the
        // library calls checked below. The handle is kept to emit readings from this channel.
        int probe = stub.attachChannel("Thermocouple Input", 28, 33, 512, 2, 0);
        // A second attached channel makes the choice count: taking whichever comes first would not
        // be enough.
        stub.attachChannel("RTD Input", 28, 32, 600, 0, 1);
        stub.waitIdle();
        RoasterConfigWindow *window = openConfiguration();
        const QString machine = newMachine(window, QStringLiteral("Bench"));
        auto *dialog = addDevice<Phidget22TemperatureDialog>(window, QStringLiteral("Phidget 22 Temperature Channel"));
        QVERIFY(dialog);
        auto *selector = dialog->findChild<Phidget22ChannelSelector *>();
        // The attached channels reach the selector asynchronously, so the count is retried. It
        // holds one entry besides the two channels.
        QTRY_COMPARE(selector->count(), 3);
        pick(selector, QStringLiteral("Thermocouple Input SN: 512 Port: 2 Channel: 0"));
        Drive::typeInto(named<QLineEdit>(dialog, QStringLiteral("name")), QStringLiteral("Exhaust"));
        pick(named<QComboBox>(dialog, QStringLiteral("thermocoupleType")), QStringLiteral("K-Type"));
        Drive::clickTab(dialog, QStringLiteral("Calibration"));
        Drive::typeInto(named<QWidget>(dialog, QStringLiteral("pointInput")), QStringLiteral("212"));
        Drive::typeInto(named<QWidget>(dialog, QStringLiteral("pointOutput")), QStringLiteral("210"));
        QTest::mouseClick(button(dialog, QStringLiteral("Add Point")), Qt::LeftButton);
        Drive::clickTab(dialog, QStringLiteral("Rate"));
        Drive::typeInto(named<QLineEdit>(dialog, QStringLiteral("RateName")), QStringLiteral("Exhaust rate"));
        Drive::clickOk(dialog);
        auto *devices = window->findChild<QListView *>(QStringLiteral("deviceList"));
        QCOMPARE(devices->model()->index(0, 0).data().toString(), QStringLiteral("Exhaust"));
        QCOMPARE(devices->model()->index(0, 0).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("Phidget22Temperature: "));
        window->close();
        Drive::releaseClosed();

        // Drops the calls made while the dialog was open, so those found below come from the
        // session.
        stub.clearCallLog();
        auto session = std::make_unique<TestSession>(machine);
        QCOMPARE(session->devices().size(), 1);
        QVERIFY(qobject_cast<Phidget22 *>(session->devices().first()));
        stub.waitIdle();
        const QStringList calls = stub.callLog();
        QVERIFY(calls.contains(QStringLiteral("Phidget_setDeviceSerialNumber 512")));
        QVERIFY(calls.contains(QStringLiteral("Phidget_setHubPort 2")));
        QVERIFY(calls.contains(QStringLiteral("Phidget_setChannel 0")));
        // The log is fetched anew on each retry, since this call may come after the snapshot above
        // was taken.
        QTRY_VERIFY(!stub.callLog().filter(QStringLiteral("setThermocoupleType 2")).isEmpty());
        Batch *live = session->liveBatch();
        QCOMPARE(live->columnName(0), QStringLiteral("Exhaust"));
        QCOMPARE(live->columnName(1), QStringLiteral("Exhaust rate"));
        QCOMPARE(live->columnType(0), SeriesType::Temperature);

        // 100 degrees Celsius read as 212 F, calibrated by the one point to 210.
        Channel *channel = session->devices().first()->channel(0);
        QSignalSpy readings(channel, &Channel::newData);
        // The clock is set before the reading is emitted, so the reading is stamped 1000.
        session->setNow(1000);
        stub.emitTemperature(probe, 100.0);
        stub.waitIdle();
        QTRY_COMPARE(readings.count(), 1);
        auto *roasting = new RoastingWindow(session->shared());
        roasting->show();
        button(roasting, QStringLiteral("Start Batch"))->click();
        for (qint64 t = 1000 + Step; t <= 4000; t += Step) {
            session->setNow(t);
            // The count before the emission is what lets the wait below tell the new reading from
            // earlier ones, whose value is the same 100.
            const int before = int(readings.count());
            stub.emitTemperature(probe, 100.0);
            stub.waitIdle();
            QTRY_COMPARE(readings.count(), before + 1);
            QCoreApplication::processEvents(); // the reading crosses to this thread queued
            session->tickAt(t);
        }
        // 2000 in the batch is 3000 on the clock, within the twelve steps from 1250 to 4000. The
        // point 212 -> 210 shifts by -2, so 212 F gives 210.
        QVERIFY(qAbs(live->untranslatedValueAt(2000, 0).toDouble() - 210.0) < 1e-6);
        stub.detachChannel(probe);
        stub.reset();
    }
};

QUIREL_APPLICATION_TEST_MAIN(ConfiguredRoastTest)
#include "tst_configuredroast.moc"
