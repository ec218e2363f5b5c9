// One roast end to end, headless: a machine configured in a temporary
// settings store, a DI-145 on the simulator's pseudo-terminal, the Roaster
// and its roasting window offscreen, the clocks driven by the test.
#include "Application.h"
#include "AuxLabel.h"
#include "BatchDocument.h"
#include "Batch.h"
#include "Channel.h"
#include "DI145Interface.h"
#include "Device.h"
#include "Di145Simulator.h"
#include "FileDialogAnswer.h"
#include "GraphWidget.h"
#include "IndicatorDisplay.h"
#include "LogCapture.h"
#include "LaunchWindow.h"
#include "MachineSettings.h"
#include "MessageBoxAnswer.h"
#include "MultiBatchModel.h"
#include "NoteColumn.h"
#include "RangeTimer.h"
#include "RangeTimerDisplay.h"
#include "Roaster.h"
#include "RoasterSelector.h"
#include "RoastingWindow.h"
#include "ScalingLabel.h"
#include "TestEnvironment.h"
#include "TestMachine.h"
#include "TestSession.h"
#include "TimerDisplay.h"
#include "TimerIndicatorModel.h"
#include "ValueColumn.h"
#include "ValueIndicatorModel.h"

#include <QBuffer>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

using M = MachineSettings;

// Session time and batch time differ by this amount: the clock the test sets runs in session ms,
// while samples and notes in the batch are stamped from the batch start. Session 62100 is
// therefore batch time 60100.
constexpr qint64 BatchStart = 2000;      // session ms
// A quarter of a second makes the simulated temperature move by 0.25 degrees, which a double holds
// exactly, so readings can be compared with == further down.
constexpr qint64 Step = 250;             // ms between readings
// With a single control point, 300 read as 303, the test expects the same offset elsewhere on the
// scale: a raw 310 is recorded as 313.
constexpr double Calibration = 3.0;      // one control point: +3
// Chosen to fall between the steps at 62000 and 62250, so the note's time has to come from the
// clock at the press and not from a reading.
constexpr qint64 ButtonPress = 62100;    // session ms

// The bean temperature the simulator reports at a session time: 1 degree a
// second from 280 at the start of the batch.
double beanAt(qint64 ms)
{
    // Session time 32000 gives 280 + 30 = 310 degrees before calibration.
    return 280.0 + double(ms - BatchStart) / 1000.0;
}

// Finds a button by its exact text; the first match wins and null means there is none. Callers
// click the result directly, so the text passed must be that of a button present in the window.
QPushButton *button(QWidget *window, const QString &text)
{
    for (QPushButton *candidate : window->findChildren<QPushButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// A deleteLater() normally waits for control to return to the event loop. Sending the
// DeferredDelete events here destroys closed windows at once, so the test can go on to check what
// went with them.
void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Pixels close to a colour; the series are drawn antialiased.
int countPixels(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Each component may be off by less than 60: for pure red that accepts red above 195
            // with green and blue below 60, which takes in the softened edges of a line but not a
            // white or grey background.
            if (qAbs(pixel.red() - colour.red()) < 60 && qAbs(pixel.green() - colour.green()) < 60
                && qAbs(pixel.blue() - colour.blue()) < 60)
                ++count;
        }
    }
    return count;
}

QSplitter *centralSplit(RoastingWindow *window)
{
    return qobject_cast<QSplitter *>(window->contents());
}

// A machine whose DI-145, on a simulator of its own scanning 100 times a
// second, logs inputs 1 and 3 under the names given.
TestMachine unitMachine(const QString &name, const Di145Simulator &unit, const QString &first,
                        const QString &third)
{
    TestMachine machine(name);
    const QString device = machine.addDevice(QLatin1String(M::DI145Driver));
    TestMachine::set(device, QLatin1String(M::Port.name), unit.portName());
    machine.enableDI145Input(device, 1, first);
    machine.enableDI145Input(device, 3, third);
    return machine;
}

// Moves the clock to `ms`, waits for the unit's reading stamped with it on
// a channel, then runs the sample tick at that time. False when no reading
// came.
bool readingAt(TestSession &session, Channel *channel, qint64 ms)
{
    Measurement last;
    QObject context;
    QObject::connect(channel, &Channel::newData, &context, [&last](Measurement m) { last = m; });
    session.setNow(ms);
    const bool arrived = QTest::qWaitFor([&] { return last.time == ms; }, 5000);
    session.tickAt(ms);
    return arrived;
}

} // namespace

class RoastingSessionTest : public QObject
{
    Q_OBJECT

private:
    // Started once and kept running across tests, so its open and scan counts go on growing; tests
    // compare them with a count taken just before the action.
    Di145Simulator simulator;
    QString machineKey;
    QString rangeGroup;

    // Sets the simulated bean temperature, waits until the unit reports it,
    // moves the clock on and waits for the reading stamped with the new time,
    // then runs the sample tick at that time.
    void stepTo(TestSession &session, qint64 ms)
    {
        // Channel 0 is the first enabled input, Bean.
        Channel *bean = session.devices().first()->channel(0);
        const double raw = beanAt(ms);
        Measurement last;
        QMetaObject::Connection watch =
            connect(bean, &Channel::newData, this, [&last](Measurement m) { last = m; });
        // Four inputs of the unit: the first is the bean, the third the air, the two others are
        // not enabled on this machine.
        simulator.setInputValues({raw, 0.0, 55.0, 0.0});
        // The new value must have come through before the clock moves; otherwise a reading still
        // carrying the old value could be stamped with the new time. The channel's signal carries
        // the value before calibration, hence the comparison with raw.
        QVERIFY(QTest::qWaitFor([&] { return last.value == raw; }, 5000));
        session.setNow(ms);
        QVERIFY(QTest::qWaitFor([&] { return last.time == ms; }, 5000));
        // The lambda writes into the local variable last, so the connection must not outlive this
        // call.
        disconnect(watch);
        // The tick comes after the reading has arrived, so that the sample taken at this time has
        // a fresh value to use.
        session.tickAt(ms);
    }

private Q_SLOTS:
    void initTestCase();
    void init() {}
    // Runs after each test, also one that stopped at a failed check, so that windows it left open
    // are not found among the top-level widgets by the next.
    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            widget->close();
        runDeferredDeletes();
    }

    void oneRoast();
    void aSaveThatCannotBeWrittenSaysWhy();
    void switchingMachinesWithAWindowOpen();
    void aUnitThatIsGoneIsShownLostUntilItIsBack();
    void aMappingWithoutSpanShowsNoValueAndSaysWhy();
    // Last: it adds a machine of its own to the list.
    void aDeviceUnpluggedLeavesAGap();
    void aLostUnitsSeriesStopAtItsLastReading();
};

void RoastingSessionTest::initTestCase()
{
    // Qt's own dialogs are widgets inside this process, which a test can answer; a native dialog
    // would be out of its reach.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    simulator.setRate(200);
    QVERIFY(simulator.start());

    TestMachine machine(QStringLiteral("Probat"));
    machineKey = machine.key();
    // The axes have to enclose the roast, since oneRoast counts painted pixels: calibrated
    // temperatures run from about 280 to 351, within 250 to 400, and the rate stays at 1, within 0
    // to 5.
    TestMachine::set(machine.group(), {{M::GraphDuration.name, 2},
                                       {M::GraphDurationTickInterval.name, 1},
                                       {M::GraphMinTempF.name, 250},
                                       {M::GraphMaxTempF.name, 400},
                                       {M::GraphTempFTickInterval.name, 50},
                                       {M::GraphMinRateF.name, 0},
                                       {M::GraphMaxRateF.name, 5},
                                       {M::GraphRateTickF.name, 1},
                                       {M::GraphPenWidth.name, 2.0}});

    const QString device = machine.addDevice(QLatin1String(M::DI145Driver));
    TestMachine::set(device, QLatin1String(M::Port.name), simulator.portName());
    const QString bean = machine.enableDI145Input(device, 1, QStringLiteral("Bean"));
    TestMachine::set(bean, QLatin1String(M::DI145ChannelColor.name), QStringLiteral("#ff0000"));
    TestMachine::set(bean, QLatin1String(M::RateColor.name), QStringLiteral("#0000ff"));
    M::writeControlPoints(bean, {{300.0, 300.0 + Calibration}});
    const QString air = machine.enableDI145Input(device, 3, QStringLiteral("Air"));
    // Without a temperature unit the channel's series becomes a Control series, which oneRoast
    // checks on column 2.
    TestMachine::set(air, QLatin1String(M::ChannelUnit.name), M::UnitlessChannelUnit);
    // Naming the rate gives the air channel a second column, so the batch has Bean, its rate, Air,
    // its rate and the notes: five.
    TestMachine::set(air, QLatin1String(M::RateName.name), QStringLiteral("Air rate"));

    // The first press in a batch turns this text into the note "1/A". The range below ends on
    // exactly that text, so the two must be changed together.
    machine.addControl(QLatin1String(M::ButtonControlType), QStringLiteral("First Crack"),
                       QStringLiteral("%N/%B"));

    rangeGroup = machine.addRange(QStringLiteral("Development"));
    // The start value is compared with calibrated readings: 310 is reached at a raw 307, 27 s into
    // the batch, which is session time 29000.
    TestMachine::set(rangeGroup, {{M::RangeChannel.name, QStringLiteral("Bean")},
                                  {M::StartCondition.name, M::ThresholdValue},
                                  {M::StartValue.name, 310},
                                  {M::RangeSkip.name, 10},
                                  {M::EndCondition.name, M::NoteText},
                                  {M::EndNote.name, QStringLiteral("1/A")}});
    // Automatic translation shifts the batch's times once the bean passes the threshold. The tests
    // therefore ask for untranslated values and times, which stay counted from the batch start.
    TestMachine::set(M::translationGroup(machineKey), {{M::TranslationColumn.name, QStringLiteral("Bean")},
                                                      {M::TranslationAutoEnabled.name, true},
                                                      {M::TranslationSkip.name, 10},
                                                      {M::TranslationThreshold.name, 300}});
}

void RoastingSessionTest::oneRoast()
{
    auto session = std::make_unique<TestSession>(machineKey);
    Roaster *roaster = session->roaster();
    // Five more scans than now show that the unit has been opened and set going, so the commands
    // it was sent can be examined.
    QVERIFY(simulator.waitForScanCount(simulator.scanCount() + 5));
    // The digit after C has one bit for each input: input 1 is 1 and input 3 is 4, together 5.
    QCOMPARE(simulator.sessions().last().left(6), QByteArray("H0C5S1")); // inputs 1 and 3

    auto *window = new RoastingWindow(session->shared());
    window->resize(1280, 800);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->windowTitle(), QStringLiteral("Roasting Window - Quirel"));

    // One reading before the batch gives the channels a value by the time recording starts.
    stepTo(*session, 1000);
    session->setNow(BatchStart);
    button(window, QStringLiteral("Start Batch"))->click();
    QVERIFY(!button(window, QStringLiteral("Start Batch"))->isEnabled());

    for (qint64 t = BatchStart + Step; t <= 62000; t += Step)
        stepTo(*session, t);
    RangeTimer *range = roaster->rangeTimers().first();
    // The threshold was crossed at session time 29000 and the ending note has not been made yet.
    QVERIFY(range->isActive());
    session->setNow(ButtonPress);
    button(window, QStringLiteral("First Crack"))->click();
    // The range ends with the note itself; no tick has run since the press.
    QVERIFY(!range->isActive());
    for (qint64 t = 62250; t <= 70000; t += Step)
        stepTo(*session, t);
    // Ending 50 ms after the last reading shows where the End note goes: on the last sample, 68000
    // in batch time, and not at 68050.
    session->setNow(70050);
    button(window, QStringLiteral("End Batch"))->click();
    const qint64 batchEnd = 70050;

    // The live batch: calibrated values, rates, control series, notes.
    Batch *live = session->liveBatch();
    QCOMPARE(live->columns(), 5);
    QCOMPARE(live->columnName(0), QStringLiteral("Bean"));
    QCOMPARE(live->columnName(2), QStringLiteral("Air"));
    QCOMPARE(live->columnName(3), QStringLiteral("Air rate"));
    QCOMPARE(live->columnType(2), SeriesType::Control);
    const ValueColumn *beanColumn = session->liveValueColumn(0);
    QCOMPARE(beanColumn->samples().first().time, 0);
    QCOMPARE(beanColumn->maxTime(), 70000 - BatchStart);
    // Batch time 30000 is session time 32000: 310 raw, 313 with the calibration.
    QCOMPARE(live->untranslatedValueAt(30000, 0).toDouble(), beanAt(BatchStart + 30000) + Calibration);
    // A constant calibration offset drops out of the rate, so it is the simulated 1 degree a
    // second.
    QCOMPARE(live->untranslatedValueAt(60000, 1).toDouble(), 1.0); // degrees a second
    QCOMPARE(live->untranslatedValueAt(60000, 2).toDouble(), 55.0);
    const QList<Note> notes = session->liveNoteColumn()->notes();
    QCOMPARE(notes.size(), 2);
    QCOMPARE(notes.at(0), Note(ButtonPress - BatchStart, QStringLiteral("1/A")));
    QCOMPARE(notes.at(1), Note(70000 - BatchStart, QStringLiteral("End")));

    // The range ran from the first reading at or above 310 (calibrated) to
    // the button's note.
    const qint64 crossing = BatchStart + qint64((310.0 - Calibration - 280.0) * 1000);
    const QString duration = RangeTimer::durationText(ButtonPress - crossing);
    // Only the part up to the slash is compared; what follows it is left open.
    QVERIFY2(range->text().startsWith(QStringLiteral("Development: %1/").arg(duration)),
             qPrintable(range->text()));
    auto *line = window->findChild<RangeTimerDisplay *>();
    QCOMPARE(line->text(), range->text());

    // Saved from the window and read back.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("probat-1.xml"));
    // The answer has to be arranged first, because saveFile does not return until its dialog has
    // been answered.
    answerNextFileDialog(path);
    window->saveFile();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    Batch readBack;
    readBack.loadBatch(&file);
    QCOMPARE(readBack.columns(), 5);
    QCOMPARE(readBack.columnType(1), SeriesType::RelativeTemperature);
    QCOMPARE(readBack.untranslatedValueAt(30000, 0), live->untranslatedValueAt(30000, 0));
    QCOMPARE(readBack.column(4)->notes(), notes);

    // The graphs paint the series in their colours.
    QMap<SeriesType, GraphWidget *> graphs;
    for (GraphWidget *graph : window->findChildren<GraphWidget *>())
        graphs.insert(graph->seriesType(), graph);
    // The map is keyed by series type, so a size of 3 means three different types have a graph.
    QCOMPARE(graphs.size(), 3);
    const QImage temperature = graphs.value(SeriesType::Temperature)->grab().toImage();
    QVERIFY(countPixels(temperature, QColor(QStringLiteral("#ff0000"))) > 50);
    const QImage rate = graphs.value(SeriesType::RelativeTemperature)->grab().toImage();
    QVERIFY(countPixels(rate, QColor(QStringLiteral("#0000ff"))) > 50);

    // Cooling counts down on the cooling clock.
    auto *timer = qobject_cast<TimerIndicatorModel *>(roaster->indicators().first());
    QList<AuxLabel *> lines = window->findChild<TimerDisplay *>()->findChildren<AuxLabel *>();
    AuxLabel *cooling = lines.last();
    QCOMPARE(cooling->text(), QStringLiteral("04:00"));
    // No ticks run after the batch here, so the clock is set and the timer model updated by hand.
    // Cooling starts at 4 minutes from the batch end: 1000 ms later it shows 03:59, and 240000 ms
    // later 00:00.
    session->setNow(batchEnd + 1000);
    timer->update();
    QCOMPARE(cooling->text(), QStringLiteral("03:59"));
    session->setNow(batchEnd + 240000);
    timer->update();
    QCOMPARE(cooling->text(), QStringLiteral("00:00"));

    // The saved roast becomes the reference of the next batch; every window
    // of the session shows its name.
    auto *second = new RoastingWindow(session->shared());
    second->show();
    answerNextFileDialog(path);
    window->openFile();
    QCOMPARE(window->windowTitle(), QStringLiteral("probat-1.xml - Quirel"));
    QCOMPARE(second->windowTitle(), QStringLiteral("probat-1.xml - Quirel"));
    QCOMPARE(roaster->referenceBatch()->untranslatedMaxTime(), 70000 - BatchStart);
    // Opening a file while nothing is being recorded empties the live batch, so its values must be
    // compared with the file before this point.
    QCOMPARE(live->untranslatedMaxTime(), 0); // not recording: cleared
    second->close();
    runDeferredDeletes();

    // The layout comes back in the next window of this machine.
    centralSplit(window)->setSizes({250, 550});
    const QByteArray layout = centralSplit(window)->saveState();
    window->close();
    // The old window must be gone before the next is built, so that the layout cannot come from a
    // window still alive.
    runDeferredDeletes();
    RoastingWindow again(session->shared());
    QCOMPARE(centralSplit(&again)->saveState(), layout);
}

// Saves the same live batch to a device that refuses writing and to one that accepts it.
// saveLiveBatch returns the problem as text, and an empty string stands for success.
void RoastingSessionTest::aSaveThatCannotBeWrittenSaysWhy()
{
    TestSession session(machineKey);
    // A note puts something in the batch without any recording.
    session.liveNoteColumn()->input({0, QStringLiteral("Charge")});
    QBuffer refusing;
    QVERIFY(refusing.open(QIODevice::ReadOnly));
    // Writing to a read-only device makes Qt print a warning. It has to be announced before the
    // call, and the test also fails if the warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("QIODevice::write.*")));
    const QString problem = session.roaster()->saveLiveBatch(&refusing);
    QVERIFY2(problem.startsWith(QStringLiteral("The roast log could not be written: ")),
             qPrintable(problem));
    QVERIFY(refusing.data().isEmpty());

    QBuffer open;
    QVERIFY(open.open(QIODevice::WriteOnly));
    QCOMPARE(session.roaster()->saveLiveBatch(&open), QString());
    QCOMPARE(open.data(), session.liveBatch()->toXml());
}

// The unit unplugged for 21 s of a batch: its channel goes on for 5 s of
// the silence, then stops; nothing stands for the readings it never had,
// in the table, the saved roast log or the log read back.
void RoastingSessionTest::aDeviceUnpluggedLeavesAGap()
{
    TestMachine machine(QStringLiteral("Unplugged"));
    const QString device = machine.addDevice(QLatin1String(M::DI145Driver));
    TestMachine::set(device, QLatin1String(M::Port.name), QStringLiteral("/nonexistent/port"));
    machine.enableDI145Input(device, 1, QStringLiteral("Bean"));
    TestSession session(machine.key());
    session.setNow(0);
    session.roaster()->startBatch();
    const auto bean = [](qint64 ms) { return 300.0 + double(ms) / 1000.0; };
    for (qint64 t = 250; t <= 40000; t += 250) {
        if (t > 10000 && t < 31000)
            session.tickAt(t); // unplugged: ticks, no readings
        else
            session.feedAndTick(0, 0, t, bean(t));
    }
    session.roaster()->endBatch();

    const ValueColumn *column = session.liveValueColumn(0);
    QList<qint64> times;
    for (const Measurement &m : column->samples())
        times.append(m.time);
    // The readings stopped without a device error: a second's worth of
    // ticks after the last reading, then nothing until readings come again.
    QVERIFY(times.contains(11000));
    QVERIFY(!times.contains(11250));
    QVERIFY(times.contains(31000));
    QCOMPARE(column->valueAt(31000).toDouble(), bean(31000));

    QBuffer saved;
    QVERIFY(saved.open(QIODevice::WriteOnly));
    QCOMPARE(session.roaster()->saveLiveBatch(&saved), QString());
    Batch readBack;
    loadDocument(readBack, saved.data());
    // No reading came before the start, so none stands at 0.
    for (qint64 t = 0; t <= 40000; t += 1000) {
        const bool hasValue = t > 0 && !(t > 11000 && t < 31000);
        QCOMPARE(session.liveBatch()->untranslatedValueAt(t, 0).isValid(), hasValue);
        QCOMPARE(readBack.untranslatedValueAt(t, 0).isValid(), hasValue);
        if (hasValue)
            QCOMPARE(readBack.untranslatedValueAt(t, 0), session.liveBatch()->untranslatedValueAt(t, 0));
    }
    QCOMPARE(readBack.untranslatedValueAt(31000, 0).toDouble(), bean(31000));
    QVERIFY(!readBack.untranslatedValueAt(11500, 0).isValid());
}

void RoastingSessionTest::switchingMachinesWithAWindowOpen()
{
    // A second machine on the same unit: it gets the port once the first
    // machine's session has gone with its last window.
    TestMachine other(QStringLiteral("Diedrich"));
    const QString device = other.addDevice(QLatin1String(M::DI145Driver));
    TestMachine::set(device, QLatin1String(M::Port.name), simulator.portName());
    other.enableDI145Input(device, 2, QStringLiteral("Bean"));

    auto *launch = new LaunchWindow;
    launch->show();
    auto *selector = launch->findChild<RoasterSelector *>();
    auto *roast = launch->findChild<QPushButton *>(QStringLiteral("roastCoffee"));
    selector->setCurrentIndex(0);
    const int opens = simulator.openCount();
    QTest::mouseClick(roast, Qt::LeftButton);
    QVERIFY(simulator.waitForOpenCount(opens + 1));
    RoastingWindow *first = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<RoastingWindow *>(widget); window && window->isVisible())
            first = window;
    }
    QVERIFY(first);
    QPointer<Roaster> firstRoaster = first->roaster();
    button(first, QStringLiteral("Start Batch"))->click();

    selector->setCurrentIndex(1);
    QTest::mouseClick(roast, Qt::LeftButton);
    QVERIFY(firstRoaster);
    QTest::qWait(200);
    button(first, QStringLiteral("End Batch"))->click();
    const Batch *firstLive = firstRoaster->model()->batches().first();
    const QList<Note> firstNotes = firstLive->column(firstLive->columns() - 1)->notes();
    QVERIFY(!firstNotes.isEmpty());
    QCOMPARE(firstNotes.last().text, QStringLiteral("End"));

    {
        // Its last window ends the first session, and the batch it ended.
        MessageBoxAnswer discard(QMessageBox::Discard);
        first->close();
        QCOMPARE(discard.questions().size(), 1);
    }
    runDeferredDeletes();
    QVERIFY(!firstRoaster);
    // The first session stopped the unit; the second one opens it and scans
    // inputs 2 only.
    QVERIFY(simulator.waitForSessionBytes("S0"));
    QVERIFY(simulator.waitForOpenCount(opens + 2, 15000));
    QTRY_VERIFY_WITH_TIMEOUT(simulator.sessions().last().startsWith("H0C2S1"), 5000);
}

// The values the window's indicator displays show, timer excluded, sorted.
QStringList indicatorTexts(RoastingWindow *window)
{
    QStringList texts;
    for (IndicatorDisplay *display : window->findChildren<IndicatorDisplay *>())
        texts.append(display->findChild<ScalingLabel *>()->text());
    // Sorting makes the comparison independent of the order in which the displays are found. It
    // sorts as text, so "1.5" comes before "350.0".
    texts.sort();
    return texts;
}

void RoastingSessionTest::aUnitThatIsGoneIsShownLostUntilItIsBack()
{
    Di145Simulator unit;
    unit.setRate(100);
    unit.setInputValues({350.0, 0.0, 1.5, 0.0});
    QVERIFY(unit.start());
    const TestMachine machine =
        unitMachine(QStringLiteral("Unplugged"), unit, QStringLiteral("Bean"), QStringLiteral("Air"));

    LogCapture log;
    TestSession session(machine.key());
    RoastingWindow window(session.shared());
    auto *status = window.findChild<QLabel *>(QStringLiteral("deviceStatus"));
    QVERIFY(status);
    QCOMPARE(status->text(), QString());
    Channel *bean = session.devices().first()->channel(0);
    QVERIFY(readingAt(session, bean, 1000));
    QCOMPARE(indicatorTexts(&window), (QStringList{QStringLiteral("1.5"), QStringLiteral("350.0")}));

    unit.vanish();
    QTRY_VERIFY_WITH_TIMEOUT(status->text().contains(QStringLiteral("lost, reconnecting")), 5000);
    QVERIFY2(status->text().startsWith(QStringLiteral("DI-145 on ") + unit.portName()), qPrintable(status->text()));
    QTest::qWait(2500); // two retries or more fail
    const QStringList errors = log.messages().filter(QStringLiteral("serial port error"));
    QCOMPARE(errors.size(), 1);
    // Within the silence bound the last readings stand; past it none is shown.
    session.tickAt(1000 + 4000);
    QCOMPARE(indicatorTexts(&window), (QStringList{QStringLiteral("1.5"), QStringLiteral("350.0")}));
    session.tickAt(1000 + 6000);
    QCOMPARE(indicatorTexts(&window), (QStringList{QStringLiteral("-"), QStringLiteral("-")}));
    for (ComponentModel *indicator : session.roaster()->indicators().mid(1))
        QVERIFY(qIsNaN(qobject_cast<ValueIndicatorModel *>(indicator)->value()));

    unit.setInputValues({360.0, 0.0, 2.5, 0.0});
    QVERIFY(unit.comeBack());
    QVERIFY(readingAt(session, bean, 9000));
    QTRY_COMPARE(status->text(), QStringLiteral("DI-145 on %1 is back.").arg(unit.portName()));
    QCOMPARE(indicatorTexts(&window), (QStringList{QStringLiteral("2.5"), QStringLiteral("360.0")}));
    QCOMPARE(log.messages().filter(QStringLiteral("serial port error")).size(), 1);
}

// Once the unit is lost, its channels give nothing after their last
// reading: the live series stop there, a batch started while it is gone
// begins without its old readings, and the series go on once it is back.
void RoastingSessionTest::aLostUnitsSeriesStopAtItsLastReading()
{
    Di145Simulator unit;
    unit.setRate(100);
    unit.setInputValues({360.0, 0.0, 310.0, 0.0});
    QVERIFY(unit.start());
    const TestMachine machine =
        unitMachine(QStringLiteral("Lost"), unit, QStringLiteral("Bean"), QStringLiteral("Exhaust"));

    LogCapture log;
    TestSession session(machine.key());
    Device *di145 = session.devices().first();
    Channel *bean = di145->channel(0);
    // The value columns: Bean, its rate, Exhaust, its rate.
    const QList<int> series{0, 1, 2, 3};
    const auto lastTimes = [&] {
        QList<qint64> times;
        for (const int position : series)
            times.append(session.liveValueColumn(position)->maxTime());
        return times;
    };

    QVERIFY(readingAt(session, bean, 1000));
    session.roaster()->startBatch();
    QVERIFY(readingAt(session, bean, 1250));
    QVERIFY(readingAt(session, bean, 1500));
    QCOMPARE(session.liveBatch()->untranslatedValueAt(250, 0).toDouble(), 360.0);
    QCOMPARE(session.liveBatch()->untranslatedValueAt(250, 2).toDouble(), 310.0);
    const QList<qint64> stopped = lastTimes();
    QCOMPARE(stopped, (QList<qint64>{500, 500, 500, 500}));

    unit.vanish();
    QTRY_VERIFY_WITH_TIMEOUT(di145->isLost(), 5000);
    for (qint64 t = 1750; t <= 8000; t += 250)
        session.tickAt(t);
    QCOMPARE(lastTimes(), stopped);
    session.setNow(8100);
    session.roaster()->endBatch();

    // 10 s after the loss, still lost: the batch starts on empty series.
    session.setNow(11500);
    session.roaster()->startBatch();
    for (const int position : series)
        QVERIFY(session.liveValueColumn(position)->samples().isEmpty());
    session.tickAt(11750);
    for (const int position : series)
        QVERIFY(session.liveValueColumn(position)->samples().isEmpty());

    unit.setInputValues({370.0, 0.0, 320.0, 0.0});
    QVERIFY(unit.comeBack());
    QVERIFY(readingAt(session, bean, 13000));
    QVERIFY(readingAt(session, bean, 13250));
    QTRY_VERIFY(!di145->isLost());
    QCOMPARE(session.liveValueColumn(0)->samples().first(), Measurement(1500, 370.0));
    QCOMPARE(session.liveValueColumn(2)->samples().first(), Measurement(1500, 320.0));
    session.roaster()->endBatch();
}

// A stored mapping whose Low Input equals its High Input: the raw readings
// never show as calibrated values; the channel shows none, and the status
// line says why.
void RoastingSessionTest::aMappingWithoutSpanShowsNoValueAndSaysWhy()
{
    TestMachine machine(QStringLiteral("Spanless"));
    const QString device = machine.addDevice(QLatin1String(M::DI145Driver));
    TestMachine::set(device, QLatin1String(M::Port.name), QStringLiteral("/nonexistent/port"));
    const QString bean = machine.enableDI145Input(device, 1, QStringLiteral("Bean"));
    TestMachine::set(bean, {{M::GrossCalibration.name, true},
                            {M::MeasuredLower.name, 50},
                            {M::MappedLower.name, 0},
                            {M::MeasuredUpper.name, 50},
                            {M::MappedUpper.name, 100}});
    machine.enableDI145Input(device, 2, QStringLiteral("Air"));
    LogCapture log;
    TestSession session(machine.key());
    RoastingWindow window(session.shared());
    auto *unit = qobject_cast<DI145Interface *>(session.devices().first());
    QVERIFY(unit);
    // Two ticks before the start, so that Air and its rate have a value in
    // every row.
    for (qint64 t = 0; t <= 3000; t += 250) {
        session.setNow(t);
        unit->receiveScanline(t, "s 60 70 0");
        session.tickAt(t);
        if (t == 250)
            session.roaster()->startBatch();
    }
    session.roaster()->endBatch();
    QCoreApplication::processEvents();

    QCOMPARE(indicatorTexts(&window), (QStringList{QStringLiteral("-"), QStringLiteral("70.0")}));
    auto *status = window.findChild<QLabel *>(QStringLiteral("deviceStatus"));
    QVERIFY(status);
    QVERIFY2(status->text().contains(QStringLiteral("Bean shows no value: its Low Input and High Input are equal.")),
             qPrintable(status->text()));
    const Batch *live = session.liveBatch();
    const MultiBatchModel *table = session.roaster()->model();
    // Bean and its rate, Air and its rate, the notes.
    QCOMPARE(live->columns(), 5);
    QCOMPARE(live->columnName(0), QStringLiteral("Bean"));
    for (int c = 0; c < 4; ++c) {
        const bool beanSeries = c < 2;
        const auto *column = qobject_cast<const ValueColumn *>(live->column(c));
        QVERIFY(column);
        QCOMPARE(column->samples().isEmpty(), beanSeries);
        for (int row = 0; row < table->rowCount(); ++row)
            QCOMPARE(table->index(row, c + 1).data().isValid(), !beanSeries);
    }
    QCOMPARE(log.messages().filter(QStringLiteral("the calibration has no span")).size(), 1);
}

QUIREL_APPLICATION_TEST_MAIN(RoastingSessionTest)
#include "tst_roastingsession.moc"
