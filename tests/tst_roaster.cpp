/*
 * Builds whole roasting sessions from stored settings and checks what the roaster makes of them:
 * indicators, controls, graphs, range timers and columns, the order of events at the start and end
 * of a batch, button notes, and reference logs with their alignment. The tests store a
 * configuration first and build the roaster from the machine's key afterwards. They set the
 * session clock by hand through setNow, tickAt and feedAndTick, so the expected times are exact.
 * Samples and notes lie at times counted from the start of their batch, while the session clock
 * runs on from one batch to the next.
 */
#include "ActionControlModel.h"
#include "Application.h"
#include "Batch.h"
#include "Channel.h"
#include "ComponentModel.h"
#include "Device.h"
#include "GraphWidget.h"
#include "IndicatorModel.h"
#include "MachineSettings.h"
#include "MultiBatchModel.h"
#include "NoteColumn.h"
#include "RangeTimer.h"
#include "Roaster.h"
#include "SignalRecorder.h"
#include "TemperatureIndicatorModel.h"
#include "TestEnvironment.h"
#include "TestMachine.h"
#include "TestSession.h"
#include "TimerIndicatorModel.h"
#include "ValueColumn.h"
#include "LinearReadings.h"
#include "ValueIndicatorModel.h"

#include <QBuffer>
#include <QKeySequence>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <limits>

namespace {

using M = MachineSettings;

// A roast-log document with one temperature series rising linearly.
QByteArray risingDocument(const QString &series, double from, double to, qint64 length)
{
    // The columns are locals declared after the batch, so they are destroyed before it; the
    // document is returned as bytes and needs none of them.
    Batch batch;
    ValueColumn column(series);
    NoteColumn notes(QStringLiteral("Note"));
    batch.addColumn(&column);
    batch.addColumn(&notes);
    // The line runs from (0, from) to (length, to). With 100, 400 and 600000 it passes 300 at
    // 400000 ms, two thirds of the way, which the alignment tests count on.
    inputLine(column, 0, from, length, to);
    return batch.toXml();
}

// Hands the document over as an open, read-only device. The buffer is gone when this returns, so
// loadBatch has to finish reading within the call.
void loadDocument(Roaster *roaster, const QByteArray &document, const QString &title)
{
    QBuffer buffer;
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly);
    roaster->loadBatch(&buffer, title);
}

// Keeps the stored order, so a comparison with a list checks the order of the notes as well as
// their texts.
QStringList noteTexts(const NoteColumn *column)
{
    QStringList texts;
    for (const Note &note : column->notes())
        texts.append(note.text);
    return texts;
}

QList<qint64> noteTimes(const NoteColumn *column)
{
    QList<qint64> times;
    for (const Note &note : column->notes())
        times.append(note.time);
    return times;
}

// Looks at each column by itself. Equal neighbouring times pass and so does an empty column; only
// a step back fails. A column that is not a ValueColumn is read through its notes.
bool timesNeverDecrease(const Batch *batch)
{
    for (int i = 0; i < batch->columns(); ++i) {
        // Starts again for each column at the smallest possible time, so a first entry cannot
        // fail, whatever its time.
        qint64 previous = std::numeric_limits<qint64>::min();
        if (const auto *values = qobject_cast<const ValueColumn *>(batch->column(i))) {
            for (const Measurement &m : values->samples()) {
                if (m.time < previous)
                    return false;
                previous = m.time;
            }
        } else {
            for (const Note &note : batch->column(i)->notes()) {
                if (note.time < previous)
                    return false;
                previous = note.time;
            }
        }
    }
    return true;
}

// The display is owned here and destroyed on return. The cast is not checked, so the control must
// be one that shows a QPushButton.
QString buttonText(ComponentModel *control)
{
    std::unique_ptr<QWidget> display(control->createDisplay());
    return qobject_cast<QPushButton *>(display.get())->text();
}

// A machine with one DI-145 whose first input is "Bean", skip 0 for the
// alignment, and one button.
TestMachine beanMachine(const QString &note = QStringLiteral("%N/%B"))
{
    TestMachine machine;
    const QString device = machine.addDevice(QLatin1String(M::DI145Driver));
    // Readings are fed to the channels by hand, so the tests need no real port behind the device.
    TestMachine::set(device, QLatin1String(M::Port.name), QStringLiteral("/nonexistent/port"));
    machine.enableDI145Input(device, 1, QStringLiteral("Bean"));
    // The batches here are short and align on samples from their first seconds, such as the one at
    // 1000 ms in liveTranslationFollowsAlignment.
    TestMachine::set(M::translationGroup(machine.key()), QLatin1String(M::TranslationSkip.name), 0);
    machine.addControl(QLatin1String(M::ButtonControlType), QStringLiteral("Mark"), note);
    return machine;
}

// Start and End take places 0 and 1 among the controls, so configured button n lies at 2 + n. The
// action's data holds the number of presses counted so far.
QAction *buttonAction(Roaster *roaster, int button)
{
    return qobject_cast<ActionControlModel *>(roaster->controls().at(2 + button))->action();
}

// Clicks a display made just for this press. The count is kept in the control's action and not in
// the widget, so a second call goes on from the first although its widget is a new one.
void press(Roaster *roaster, int button)
{
    std::unique_ptr<QWidget> display(roaster->controls().at(2 + button)->createDisplay());
    qobject_cast<QPushButton *>(display.get())->click();
}

} // namespace

class RoasterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and before each data row, so no machine stored
    // by one reaches the next.
    void init() { TestEnvironment::clearSettings(); }

    // Building the session from the configuration.
    void machineWithoutDevices();
    void di145BuildsEnabledInputsOnly();
    void phidget22ChainHasTemperatureIndicatorAndRedColumn();
    void loggingSwitchesShapeTheColumns();
    void sampleInterval_data();
    void sampleInterval();
    void graphSettings();
    void graphSpansAreReadWithinABound_data();
    void graphSpansAreReadWithinABound();
    void buttonsFollowTheBatchActions();
    void rangeTimersOnePerRange();
    void rangeFiguresAreThoseOfTheReferenceShown();
    void aListTailLeftByAnEarlierVersionBuildsNothingTwice();

    // The batch lifecycle.
    void startAndEndOrder();
    void batchActionsIgnoredOutOfState();
    void ticksFeedColumnsOnlyWhileRecording();
    void endNoteAtLastTick();
    void aBatchBeginsWithNoValueNoReadingGave();
    void secondStartBeginsOnClearedBatch();
    void notesNeverEarlierThanTheColumn();
    void pressesBetweenBatchesBelongToTheNext();
    void buttonNotes();
    void expandNoteText_data();
    void expandNoteText();

    // Reference batches and alignment.
    void loadReferenceTitleAndRaise();
    void loadingWithoutDeviceClearsBoth();
    void aReferenceReadInPartIsToldAndNotAligned_data();
    void aReferenceReadInPartIsToldAndNotAligned();
    void referenceColours();
    void liveTranslationFollowsAlignment();
    void everyBatchStartsAligned();
    void loadingWhileRecordingKeepsLiveBatch();
    void clearAllEmptiesBothAndTitle();
    void savedLiveBatchReadsBack();
    void everySeriesReadsBackUnderItsOwnName_data();
    void everySeriesReadsBackUnderItsOwnName();
};

void RoasterTest::machineWithoutDevices()
{
    TestMachine machine;
    TestSession session(machine.key());
    Roaster *roaster = session.roaster();
    QCOMPARE(roaster->key(), machine.key());
    // The batch timer is there without any device and comes first, so the indicators of channels
    // begin at index 1.
    QCOMPARE(roaster->indicators().size(), 1);
    QVERIFY(qobject_cast<TimerIndicatorModel *>(roaster->indicators().first()));
    // These two are Start and End; configured buttons follow them.
    QCOMPARE(roaster->controls().size(), 2);
    QCOMPARE(roaster->graphs().size(), 3);
    QCOMPARE(roaster->databaseId(), 0);
    Batch *live = session.liveBatch();
    // The note column exists even when nothing is measured. With channels configured it comes
    // after their columns.
    QCOMPARE(live->columns(), 1);
    QCOMPARE(live->columnName(0), QStringLiteral("Note"));
    // The graphs draw from one model that holds two batches, with the reference in second place.
    QCOMPARE(roaster->model()->batches().size(), 2);
    QCOMPARE(roaster->model()->batches().at(1), roaster->referenceBatch());
}

void RoasterTest::di145BuildsEnabledInputsOnly()
{
    TestMachine machine;
    machine.set(QLatin1String(M::DatabaseId.name), 7);
    const QString device = machine.addDevice(QLatin1String(M::DI145Driver));
    TestMachine::set(device, QLatin1String(M::Port.name), QStringLiteral("/nonexistent/port"));
    const QString second = machine.enableDI145Input(device, 2, QStringLiteral("Bean"));
    const QString fourth = machine.enableDI145Input(device, 4, QStringLiteral("Air"));
    // The unit decides the type of the series: a unitless channel is logged as Control, a channel
    // with its unit left alone as Temperature. Both are checked below.
    TestMachine::set(fourth, QLatin1String(M::ChannelUnit.name), M::UnitlessChannelUnit);
    // One calibration point lifts every reading of input 4 by 10.
    M::writeControlPoints(fourth, {{100.0, 110.0}});
    machine.addDevice(QStringLiteral("di145")); // no such driver: skipped

    TestSession session(machine.key());
    Roaster *roaster = session.roaster();
    QCOMPARE(roaster->databaseId(), 7);
    QCOMPARE(session.devices().size(), 1);
    // Only enabled inputs become channels, and they are numbered without gaps: input 2 is channel
    // 0 and input 4 is channel 1.
    QCOMPARE(session.devices().first()->channelCount(), 2);

    const QList<ComponentModel *> indicators = roaster->indicators();
    QCOMPARE(indicators.size(), 3);
    QCOMPARE(qobject_cast<ValueIndicatorModel *>(indicators.at(1))->title(), QStringLiteral("Bean"));
    QCOMPARE(qobject_cast<ValueIndicatorModel *>(indicators.at(2))->title(), QStringLiteral("Air"));

    Batch *live = session.liveBatch();
    // A logged channel gives a value column with its rate column right after it, and the notes
    // come last: 2 * 2 + 1 = 5. So Air is column 2 and the notes are column 4.
    QCOMPARE(live->columns(), 5);
    QCOMPARE(live->columnName(0), QStringLiteral("Bean"));
    QCOMPARE(live->columnName(1), QStringLiteral("Rate"));
    QCOMPARE(live->columnName(2), QStringLiteral("Air"));
    QCOMPARE(live->columnName(4), QStringLiteral("Note"));
    QCOMPARE(live->columnType(0), SeriesType::Temperature);
    QCOMPARE(live->columnType(1), SeriesType::RelativeTemperature);
    QCOMPARE(live->columnType(2), SeriesType::Control);
    // No colour is stored for this device, and the columns then report an invalid QColor. A
    // Phidget22 value column differs: it is red without any setting.
    QVERIFY(!live->columnColor(0).isValid());
    QVERIFY(!live->columnColor(1).isValid());

    // Device channel 1 is input 4: its chain reads input 4's calibration.
    roaster->startBatch();
    // The arguments are device, channel, session time and reading. The reading of 100 passes the
    // calibration of input 4, which adds 10, and reaches column 2 as 110.
    session.feedAndTick(0, 1, 250, 100.0);
    QCOMPARE(session.liveValueColumn(2)->samples().last().value, 110.0);
    // The two inputs must have settings groups of their own; with a shared one the calibration
    // would not tell which input's settings the chain had read.
    QVERIFY(second != fourth);
}

void RoasterTest::phidget22ChainHasTemperatureIndicatorAndRedColumn()
{
    TestMachine machine;
    const QString device = machine.addDevice(QLatin1String(M::Phidget22TemperatureDriver));
    TestMachine::set(device, QLatin1String(M::ChannelName.name), QStringLiteral("Bean"));
    TestMachine::set(device, QLatin1String(M::RateName.name), QStringLiteral("RoR"));
    TestMachine::set(device, QLatin1String(M::RateColor.name), QStringLiteral("#00ff00"));

    TestSession session(machine.key());
    Roaster *roaster = session.roaster();
    auto *indicator = qobject_cast<TemperatureIndicatorModel *>(roaster->indicators().at(1));
    QVERIFY(indicator);
    QCOMPARE(indicator->title(), QStringLiteral("Bean"));
    Batch *live = session.liveBatch();
    QCOMPARE(live->columnName(0), QStringLiteral("Bean"));
    // No colour was stored for the value itself, so red is the default of this chain, while the
    // rate column takes the stored #00ff00.
    QCOMPARE(live->columnColor(0), QColor(Qt::red));
    QCOMPARE(live->columnType(0), SeriesType::Temperature);
    QCOMPARE(live->columnName(1), QStringLiteral("RoR"));
    QCOMPARE(live->columnColor(1), QColor(QStringLiteral("#00ff00")));

    // One reading must give one change signal; the spy is set up before the reading so that it
    // catches it.
    QSignalSpy temperatures(indicator, &TemperatureIndicatorModel::temperatureChanged);
    session.feedAndTick(0, 0, 1000, 390.5);
    QCOMPARE(temperatures.count(), 1);
    QCOMPARE(indicator->temperature(), 390.5);
}

void RoasterTest::loggingSwitchesShapeTheColumns()
{
    TestMachine machine;
    const QString device = machine.addDevice(QLatin1String(M::Phidget22TemperatureDriver));
    TestMachine::set(device, QLatin1String(M::ChannelName.name), QStringLiteral("Bean"));
    TestMachine::set(device, QLatin1String(M::ShowIndicator.name), false);
    TestMachine::set(device, QLatin1String(M::LogChannel.name), false);

    TestSession session(machine.key());
    // Only the batch timer is left, since the one channel hides its indicator.
    QCOMPARE(session.roaster()->indicators().size(), 1);
    Batch *live = session.liveBatch();
    // Without the value column the rate moves up to place 0 and the notes to place 1, so code must
    // not take a fixed place for either.
    QCOMPARE(live->columns(), 2);
    QCOMPARE(live->columnName(0), QStringLiteral("Rate"));

    // The rate still flows although the value is neither shown nor logged.
    session.roaster()->startBatch();
    session.feedAndTick(0, 0, 1000, 300.0);
    session.feedAndTick(0, 0, 2000, 302.0);
    // The readings go from 300 to 302 within 1000 ms, which gives a rate of 2.0. It can only come
    // out right if the unlogged values still pass through the chain.
    QCOMPARE(session.liveValueColumn(0)->samples().last().value, 2.0);
}

void RoasterTest::sampleInterval_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("interval");
    QTest::newRow("missing") << QVariant() << 250;
    QTest::newRow("20 ms") << QVariant(20) << 20;
    // A QTimer with interval 0 fires whenever the event loop is free, so values below 1 are read
    // as 1. At the other end 5000 is cut to 1000, and a missing setting gives 250.
    QTest::newRow("zero") << QVariant(0) << 1;
    QTest::newRow("negative") << QVariant(-40) << 1;
    QTest::newRow("above the range") << QVariant(5000) << 1000;
}

void RoasterTest::sampleInterval()
{
    QFETCH(QVariant, stored);
    QFETCH(int, interval);
    TestMachine machine;
    // An invalid QVariant stands for a setting that is not stored: nothing is written, and the
    // default must come out.
    if (stored.isValid())
        machine.set(QLatin1String(M::MeasurementInterval.name), stored);
    Roaster roaster(machine.key());
    // The timer is looked up by its object name. If that name changes, findChild returns null and
    // the next line fails on it.
    auto *timer = roaster.findChild<QTimer *>(QStringLiteral("sampleTimer"));
    QCOMPARE(timer->interval(), interval);
    QVERIFY(timer->isActive());
    QVERIFY(!timer->isSingleShot());
}

// Minutes times 60 must stay an int: a stored value beyond a day of minutes
// is read as a day, one below 0 as 0 (which paints nothing).
void RoasterTest::graphSpansAreReadWithinABound_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("seconds");
    QTest::newRow("missing") << QVariant() << 0;
    QTest::newRow("a quarter hour") << QVariant(15) << 900;
    QTest::newRow("a day") << QVariant(24 * 60) << 86400;
    // The largest int times 60 would overflow. Cut to 1440 minutes first, it gives 1440 * 60 =
    // 86400, the same as a full day.
    QTest::newRow("the largest int") << QVariant(std::numeric_limits<int>::max()) << 86400;
    QTest::newRow("the smallest int") << QVariant(std::numeric_limits<int>::min()) << 0;
    QTest::newRow("negative") << QVariant(-3) << 0;
}

void RoasterTest::graphSpansAreReadWithinABound()
{
    QFETCH(QVariant, stored);
    QFETCH(int, seconds);
    TestMachine machine;
    if (stored.isValid()) {
        // The same value goes into the duration and its tick interval, so one data row checks the
        // bound on both.
        machine.set(QLatin1String(M::GraphDuration.name), stored);
        machine.set(QLatin1String(M::GraphDurationTickInterval.name), stored);
    }
    TestSession session(machine.key());
    // The time axis is common to the graphs, so each of the three has to show the bounded value.
    for (ComponentModel *graph : session.roaster()->graphs()) {
        std::unique_ptr<GraphWidget> widget(qobject_cast<GraphWidget *>(graph->createDisplay()));
        QCOMPARE(widget->scale().duration, seconds);
        QCOMPARE(widget->scale().durationInterval, seconds);
    }
}

void RoasterTest::graphSettings()
{
    TestMachine machine;
    TestMachine::set(machine.group(), {{M::GraphDuration.name, 15},
                                       {M::GraphDurationTickInterval.name, 3},
                                       {M::GraphMinTempF.name, 150},
                                       {M::GraphMaxTempF.name, 450},
                                       {M::GraphTempFTickInterval.name, 50},
                                       {M::GraphMinTempC.name, 60},
                                       {M::GraphMaxTempC.name, 240},
                                       {M::GraphTempCTickInterval.name, 30},
                                       {M::GraphMinRateF.name, -10},
                                       {M::GraphMaxRateF.name, 40},
                                       {M::GraphRateTickF.name, 5},
                                       {M::GraphUnitlessMin.name, 0},
                                       {M::GraphUnitlessMax.name, 10},
                                       {M::GraphUnitlessTick.name, 2}});
    machine.set(QLatin1String(M::GraphNoteRadius.name), 7);

    TestSession session(machine.key());
    const QList<ComponentModel *> graphs = session.roaster()->graphs();
    // Kept for the whole test, since the last checks need these displays to follow the recording.
    // Declared after the session, they are destroyed before the model they show.
    std::vector<std::unique_ptr<GraphWidget>> widgets;
    for (ComponentModel *graph : graphs)
        widgets.emplace_back(qobject_cast<GraphWidget *>(graph->createDisplay()));

    const GraphScale temperature = widgets[0]->scale();
    // Stored in minutes and held in seconds: 15 * 60 = 900 for the length and 3 * 60 = 180 for the
    // ticks.
    QCOMPARE(temperature.duration, 900);
    QCOMPARE(temperature.durationInterval, 180);
    // The Celsius limits of 60 and 240 are stored as well and must not be picked while Fahrenheit
    // is selected.
    QCOMPARE(temperature.valueMin, 150); // Fahrenheit, the stored unit, stays selected
    QCOMPARE(temperature.valueMax, 450);
    QCOMPARE(temperature.valueInterval, 50);
    QCOMPARE(widgets[0]->seriesType(), SeriesType::Temperature);
    QCOMPARE(widgets[0]->noteRadius(), 7);
    QVERIFY(widgets[0]->showsNotes());
    QCOMPARE(widgets[0]->penWidth(), 1.0); // missing: 1
    QCOMPARE(widgets[0]->model(), session.roaster()->model());

    // The graphs come in a fixed order, temperature, rate and control, and each reads its own
    // group of limits.
    QCOMPARE(widgets[1]->scale().valueMin, -10);
    QCOMPARE(widgets[1]->scale().valueInterval, 5);
    QCOMPARE(widgets[1]->seriesType(), SeriesType::RelativeTemperature);
    QCOMPARE(widgets[1]->noteRadius(), 3); // only the temperature graph reads it
    QVERIFY(!widgets[1]->showsNotes());

    QCOMPARE(widgets[2]->scale().valueMax, 10);
    QCOMPARE(widgets[2]->seriesType(), SeriesType::Control);
    QVERIFY(!widgets[2]->showsNotes());

    // The graphs follow the session's recording state and time.
    session.roaster()->startBatch();
    QVERIFY(widgets[0]->isRecording());
    session.tickAt(1500);
    // The session clock stood at 0 when the batch started, so a tick at 1500 is also 1500 in batch
    // time.
    QCOMPARE(widgets[2]->recordingTime(), 1500);
}

void RoasterTest::buttonsFollowTheBatchActions()
{
    TestMachine machine;
    machine.addControl(QLatin1String(M::ButtonControlType), QStringLiteral("Charge"), QStringLiteral("C"));
    // An entry that is not a button, set between two buttons to show that it leaves no gap.
    machine.addControl(QStringLiteral("Slider"), QStringLiteral("Gas"), QString());
    machine.addControl(QLatin1String(M::ButtonControlType), QStringLiteral("First Crack"), QStringLiteral("FC"));
    // Qt takes a single '&' in a button's text for a shortcut mark and shows a doubled one as a
    // plain '&', so the control has to double it.
    machine.addControl(QLatin1String(M::ButtonControlType), QStringLiteral("Gas & Air"), QStringLiteral("G"));

    TestSession session(machine.key());
    const QList<ComponentModel *> controls = session.roaster()->controls();
    // Start, End and three buttons. The "Slider" entry builds nothing, so First Crack follows
    // Charge directly at index 3.
    QCOMPARE(controls.size(), 5);
    QCOMPARE(buttonText(controls.at(0)), QStringLiteral("Start Batch"));
    QCOMPARE(buttonText(controls.at(1)), QStringLiteral("End Batch"));
    QCOMPARE(buttonText(controls.at(2)), QStringLiteral("Charge"));
    QCOMPARE(buttonText(controls.at(3)), QStringLiteral("First Crack"));
    // Shown as typed: the '&' marks no shortcut.
    QCOMPARE(buttonText(controls.at(4)), QStringLiteral("Gas && Air"));
    QVERIFY(QKeySequence::mnemonic(buttonText(controls.at(4))).isEmpty());

    // Both displays are made before the click, so the checks after it show that displays already
    // on screen follow the state, not just new ones.
    std::unique_ptr<QWidget> start(controls.at(0)->createDisplay());
    std::unique_ptr<QWidget> end(controls.at(1)->createDisplay());
    QVERIFY(start->isEnabled());
    QVERIFY(!end->isEnabled());
    qobject_cast<QPushButton *>(start.get())->click();
    QVERIFY(!start->isEnabled());
    QVERIFY(end->isEnabled());
}

void RoasterTest::rangeTimersOnePerRange()
{
    TestMachine machine;
    machine.addRange(QStringLiteral("Drying"));
    machine.addRange(QStringLiteral("Development"));
    TestSession session(machine.key());
    const QList<RangeTimer *> timers = session.roaster()->rangeTimers();
    QCOMPARE(timers.size(), 2);
    QVERIFY(timers.at(0)->text().startsWith(QStringLiteral("Drying: ")));
    QVERIFY(timers.at(1)->text().startsWith(QStringLiteral("Development: ")));

    // Both start with the batch and run on the session clock.
    session.setNow(10000);
    session.roaster()->startBatch();
    QVERIFY(timers.at(0)->isActive());
    session.setNow(10000 + 75000);
    // Called by hand, so that the text is worked out for the new clock time without waiting for
    // real time to pass.
    timers.at(0)->updateTimer();
    // 75000 ms after the start is 1:15. The clock began at 10000, so a time taken from the session
    // instead of the batch would read 1:25.
    QVERIFY(timers.at(0)->text().startsWith(QStringLiteral("Drying: 1:15/")));
}

// A log opened, then No Profile: the range's reference figures are those of
// the empty reference, not of the log, also in the line a batch record
// takes at End.
void RoasterTest::rangeFiguresAreThoseOfTheReferenceShown()
{
    TestMachine machine = beanMachine();
    // The range follows the Bean series and sets no limits of its own, so in this test it covers
    // the whole batch and the whole log.
    TestMachine::set(machine.addRange(QStringLiteral("Dev")),
                     {{M::RangeChannel.name, QStringLiteral("Bean")}, {M::ShowPercent.name, true}});
    TestSession session(machine.key());
    Roaster *roaster = session.roaster();
    RangeTimer *range = roaster->rangeTimers().first();
    loadDocument(roaster, risingDocument(QStringLiteral("Bean"), 200.0, 400.0, 600000),
                 QStringLiteral("plan.xml"));
    // The figures before each slash belong to the running batch, those after it to the reference.
    // The log lasts 600000 ms and the range covers it all, hence 10:00 and 100.0%. QTRY_COMPARE
    // leaves time for an update that comes through the event loop.
    QTRY_COMPARE(range->text(), QStringLiteral("Dev: 0:00/10:00 | -/10.0 | -/100.0%"));

    roaster->loadBatch();
    // Loading without a device puts an empty reference in place of the log, so its length falls to
    // 0:00 and its other figures become dashes.
    QTRY_COMPARE(range->text(), QStringLiteral("Dev: 0:00/0:00 | -/- | -/-"));
    session.setNow(1000);
    roaster->startBatch();
    // The batch starts at 1000 and the last tick comes at 8000, so it is 7000 ms long when it
    // ends.
    for (qint64 t = 1250; t <= 8000; t += 250)
        session.feedAndTick(0, 0, t, 200.0 + t / 1000.0);
    range->updateTimer();
    roaster->endBatch();
    // 0:07 is the 7000 ms of the batch, all of it inside the range, which makes 100.0%. The places
    // after the slashes must show nothing of the log opened earlier.
    QCOMPARE(range->text(), QStringLiteral("Dev: 0:07/0:00 | -/- | 100.0%/-"));
}

// Earlier versions wrote a shortened list without removing it first: past
// its size it still holds copies of listed keys, or the key of a range
// deleted with its group. Every element held is read now; none may time a
// range twice, or one nobody set up.
void RoasterTest::aListTailLeftByAnEarlierVersionBuildsNothingTwice()
{
    TestMachine machine;
    machine.addRange(QStringLiteral("Drying"));
    machine.addRange(QStringLiteral("Development"));
    const QString path = M::rangeListPath(machine.key());
    const QStringList keys = M::entryKeys(machine.key(), M::Entry::Range);
    // Writes past the helpers, straight into the stored list, because this state cannot be made by
    // adding ranges in the usual way.
    QSettings raw;
    // Entries count from 1: places 1 and 2 hold the two ranges, place 3 repeats the second one and
    // place 4 names a key that has no group. The size still says 2.
    raw.setValue(path + "/3/key", keys.at(1));
    raw.setValue(path + "/4/key", M::newKey()); // deleted with its group
    raw.setValue(path + "/size", 2);
    raw.sync();
    // ignoreMessage also makes the test fail if the message never comes, so both warnings are
    // required. They have to be announced before the session is built, since building it reads the
    // list.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("rangeList gives its size as \"2\" but holds 4"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("lists the key " + keys.at(1) + " more than once"));
    TestSession session(machine.key());
    const QList<RangeTimer *> timers = session.roaster()->rangeTimers();
    // Four entries are held but two timers are built: the repeated key and the key without a group
    // are both passed over, and the second timer is still Development.
    QCOMPARE(timers.size(), 2);
    QVERIFY(timers.at(1)->text().startsWith(QStringLiteral("Development: ")));
}

void RoasterTest::startAndEndOrder()
{
    TestMachine machine = beanMachine();
    machine.addRange(QStringLiteral("Whole"));
    TestSession session(machine.key());
    Roaster *roaster = session.roaster();

    // One recorder watches several objects and keeps the names in the order the signals came, so
    // an index in the list tells which object acted first.
    SignalRecorder recorder;
    recorder.watch(roaster, QStringLiteral("roaster"));
    recorder.watch(roaster->indicators().first(), QStringLiteral("timer"));
    recorder.watch(roaster->rangeTimers().first(), QStringLiteral("range"));
    recorder.watch(session.liveNoteColumn(), QStringLiteral("notes"));
    // What the receivers before and after the Roaster's own have done by the
    // time the Roaster reacts: the batch timer has reset the batch clock, the
    // button counters are not reset yet.
    QList<qint64> batchClockAtReset;
    QList<int> counterWhileStarting;
    // These lambdas are connected after the session was built. Direct connections run in the order
    // they were made, so each one sees what the receivers connected earlier have done and not what
    // later ones will do.
    connect(roaster, &Roaster::batchTimeReset, this,
            [&] { batchClockAtReset.append(roaster->batchClock()->elapsed()); });
    // The signal also comes with false at End; only the start is of interest here.
    connect(roaster, &Roaster::recordingChanged, this, [&](bool recording) {
        if (recording)
            counterWhileStarting.append(buttonAction(roaster, 0)->data().toInt());
    });
    // Two presses before the batch bring the counter to 2, the value that must still be there when
    // the recording begins. They also leave the early note that is compared at the end.
    press(roaster, 0);
    press(roaster, 0);
    // This reading is 250 ms old when the batch starts, recent enough to become its first sample.
    session.feedAndTick(0, 0, 4750, 190.0);
    // Drops what the presses and the tick recorded, so that the list holds only the signals of the
    // start.
    recorder.clear();
    session.setNow(5000);
    roaster->startBatch();
    QCOMPARE(batchClockAtReset, QList<qint64>{0});
    QCOMPARE(counterWhileStarting, QList<int>{2});
    QCOMPARE(buttonAction(roaster, 0)->data().toInt(), 0);
    const QStringList started = recorder.names();
    const QStringList expectedStart{QStringLiteral("roaster.batchTimeReset"),
                                    QStringLiteral("roaster.newRecordingTime"),
                                    QStringLiteral("roaster.recordingChanged"),
                                    QStringLiteral("range.activeChanged")};
    // indexOf gives -1 for a name that never came, which would satisfy the less-than check below.
    // So presence is checked first.
    for (const QString &name : expectedStart)
        QVERIFY2(started.contains(name), qPrintable(name));
    QVERIFY(started.indexOf(QStringLiteral("roaster.batchTimeReset"))
            < started.indexOf(QStringLiteral("roaster.recordingChanged")));

    // Every logged column starts with the channel's last value at 0.
    QCOMPARE(session.liveValueColumn(0)->samples(), (QList<Measurement>{{0, 190.0}}));

    recorder.clear();
    session.feedAndTick(0, 0, 6000, 200.0);
    roaster->endBatch();
    const QStringList ended = recorder.names();
    QVERIFY(ended.indexOf(QStringLiteral("timer.coolingTextChanged"))
            < ended.indexOf(QStringLiteral("roaster.recordingChanged")));
    QVERIFY(ended.contains(QStringLiteral("range.activeChanged")));
    // The batch is handed over (recording off) before the End note comes.
    QVERIFY(ended.indexOf(QStringLiteral("roaster.recordingChanged"))
            < ended.indexOf(QStringLiteral("notes.noteReceived")));
    QCOMPARE(ended.lastIndexOf(QStringLiteral("notes.noteReceived")), ended.size() - 1);
    // The End note comes last, after the adjusters stopped: nothing follows it.
    const int values = int(session.liveValueColumn(0)->samples().size());
    session.feedAndTick(0, 0, 7000, 210.0);
    QCOMPARE(session.liveValueColumn(0)->samples().size(), values);
    // Both presses lay at time 0, so the second replaced the first. "@" is the letter used before
    // any batch has started.
    QCOMPARE(noteTexts(session.liveNoteColumn()), (QStringList{"2/@", "End"}));
}

void RoasterTest::batchActionsIgnoredOutOfState()
{
    TestMachine machine;
    TestSession session(machine.key());
    Roaster *roaster = session.roaster();
    QSignalSpy recording(roaster, &Roaster::recordingChanged);
    // End without a running batch must do nothing at all: no signal and no End note.
    roaster->endBatch();
    QCOMPARE(recording.count(), 0);
    QVERIFY(session.liveNoteColumn()->notes().isEmpty());
    roaster->startBatch();
    session.setNow(3000);
    // Start during a batch is ignored too, so the spy still counts the one signal from the first
    // Start.
    roaster->startBatch();
    QCOMPARE(recording.count(), 1);
    // The batch clock was not reset by the second Start.
    QCOMPARE(roaster->batchClock()->elapsed(), 3000);
}

void RoasterTest::ticksFeedColumnsOnlyWhileRecording()
{
    TestMachine machine = beanMachine();
    TestSession session(machine.key());
    Roaster *roaster = session.roaster();
    QSignalSpy ticks(roaster, &Roaster::tick);
    QSignalSpy recordingTimes(roaster, &Roaster::newRecordingTime);

    session.feedAndTick(0, 0, 1000, 150.0);
    QCOMPARE(ticks.count(), 1);
    // The tick signal carries the session time and comes with or without a batch. The recording
    // time and the columns wait for the start.
    QCOMPARE(ticks.first().first().toLongLong(), 1000);
    QCOMPARE(recordingTimes.count(), 0);
    QCOMPARE(session.liveValueColumn(0)->samples().size(), 0);

    session.setNow(1100);
    roaster->startBatch();
    session.feedAndTick(0, 0, 1350, 152.0);
    // Batch time is session time less the start: 1350 - 1100 = 250.
    QCOMPARE(recordingTimes.last().first().toLongLong(), 250);
    const QList<Measurement> samples = session.liveValueColumn(0)->samples();
    // The first sample is the reading of 150.0 taken 100 ms before the start, set at time 0. The
    // second comes from the tick during the batch.
    QCOMPARE(samples.size(), 2);
    QCOMPARE(samples.at(0), Measurement(0, 150.0));
    QCOMPARE(samples.at(1).time, 250);
    // The rate too, from its first value: there was none before the start.
    const QList<Measurement> rates = session.liveValueColumn(1)->samples();
    QCOMPARE(rates.size(), 1);
    QCOMPARE(rates.first().time, 250);
}

void RoasterTest::endNoteAtLastTick()
{
    TestMachine machine = beanMachine();
    TestSession session(machine.key());
    Roaster *roaster = session.roaster();
    session.setNow(2000);
    roaster->startBatch();
    session.feedAndTick(0, 0, 602000, 400.0);
    // End comes 100 ms after the last tick. That tick lies at 602000 - 2000 = 600000 in batch
    // time, and the End note takes this time and not that of the clock.
    session.setNow(602100);
    roaster->endBatch();
    const QList<Note> notes = session.liveNoteColumn()->notes();
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes.first(), Note(600000, QStringLiteral("End")));

    // Without any tick after the start the End note still lies at 0 or later.
    TestSession quick(machine.key());
    quick.setNow(9000);
    quick.roaster()->startBatch();
    quick.roaster()->endBatch();
    QCOMPARE(quick.liveNoteColumn()->notes().first().time, 0);
}

// A unit that never delivered gives the batch nothing to begin with: every
// series starts empty, and the saved log holds no number at 00:00.
void RoasterTest::aBatchBeginsWithNoValueNoReadingGave()
{
    TestMachine machine = beanMachine();
    TestSession session(machine.key());
    Roaster *roaster = session.roaster();
    // tickAt moves the time on without giving any channel a reading, both before and during this
    // batch.
    session.tickAt(1000);
    session.setNow(1100);
    roaster->startBatch();
    session.tickAt(1250);
    session.setNow(1300);
    roaster->endBatch();
    QCOMPARE(session.liveBatch()->columns(), 3);
    // Columns 0 and 1 are the Bean value and its rate; the third column holds the notes.
    for (const int column : {0, 1})
        QVERIFY(session.liveValueColumn(column)->samples().isEmpty());
    QBuffer saved;
    QVERIFY(saved.open(QIODevice::WriteOnly));
    QCOMPARE(roaster->saveLiveBatch(&saved), QString());
    const QByteArray log = saved.data();
    // The row at 00:00 is still written, with an empty element for each series. A missing value
    // must not turn into a 0, which would read as a real measurement.
    QVERIFY(log.contains("<time>00:00.000</time>\n"
                         "            <temperature series=\"Bean\"></temperature>\n"
                         "            <temperature series=\"Rate\" relative=\"true\"></temperature>"));
    QVERIFY(!log.contains(">0</temperature>"));
}

void RoasterTest::secondStartBeginsOnClearedBatch()
{
    TestMachine machine = beanMachine();
    TestSession session(machine.key());
    Roaster *roaster = session.roaster();
    session.setNow(1000);
    roaster->startBatch();
    // Ticks run to 11000, which is 10000 in batch time, so the first batch leaves samples well
    // past the point where the second will begin.
    for (qint64 t = 1250; t <= 11000; t += 250)
        session.feedAndTick(0, 0, t, 200.0 + t / 1000.0);
    roaster->endBatch();
    QVERIFY(session.liveValueColumn(0)->maxTime() > 9000);

    QSignalSpy cleared(session.liveBatch(), &Batch::cleared);
    session.setNow(20000);
    roaster->startBatch();
    // The ended batch stays readable until the next Start, which clears it once before recording.
    QCOMPARE(cleared.count(), 1);
    // The last reading, at 11 s, is too old to begin the batch with.
    QVERIFY(session.liveValueColumn(0)->samples().isEmpty());
    QVERIFY(session.liveNoteColumn()->notes().isEmpty());
    session.feedAndTick(0, 0, 20250, 230.0);
    // With nothing placed at 0, the series begins at its first tick: 20250 - 20000 = 250. Samples
    // left from the first batch would reach to 10000 and make the times step back.
    QCOMPARE(session.liveValueColumn(0)->samples(), (QList<Measurement>{{250, 230.0}}));
    QVERIFY(timesNeverDecrease(session.liveBatch()));

    // A batch started after a fresh load or clear is not cleared again.
    roaster->endBatch();
    roaster->clearAll();
    // Forgets whatever clearAll itself signalled, so that the count below belongs to the start
    // alone.
    cleared.clear();
    roaster->startBatch();
    QCOMPARE(cleared.count(), 0);
}

void RoasterTest::notesNeverEarlierThanTheColumn()
{
    TestMachine machine = beanMachine(QStringLiteral("%N"));
    TestSession session(machine.key());
    Roaster *roaster = session.roaster();
    session.setNow(1000);
    roaster->startBatch();
    session.tickAt(61000);
    // A press after the last tick, then End: End would lie before the press.
    session.setNow(61200);
    press(roaster, 0);
    roaster->endBatch();
    // The press lies at 61200 - 1000 = 60200, after the last tick at 60000. End would normally
    // take the tick's time, so it is moved to one millisecond after the press. This keeps the
    // column in order and keeps End from replacing the press, as a note at the same time would.
    QCOMPARE(noteTimes(session.liveNoteColumn()), (QList<qint64>{60200, 60201}));
    QCOMPARE(noteTexts(session.liveNoteColumn()), (QStringList{"1", "End"}));

    QVERIFY(timesNeverDecrease(session.liveBatch()));
}

void RoasterTest::pressesBetweenBatchesBelongToTheNext()
{
    TestMachine machine = beanMachine();
    TestSession session(machine.key());
    Roaster *roaster = session.roaster();
    session.setNow(1000);
    roaster->startBatch();
    session.tickAt(11000);
    press(roaster, 0);
    roaster->endBatch();
    const QList<Note> ended = session.liveNoteColumn()->notes();
    QCOMPARE(noteTexts(session.liveNoteColumn()), (QStringList{"1/A", "End"}));

    // The ended batch stays as it was handed over.
    session.setNow(15000);
    press(roaster, 0);
    press(roaster, 0);
    // The whole list is compared, times and texts, so neither a new note nor a changed one would
    // go unseen.
    QCOMPARE(session.liveNoteColumn()->notes(), ended);

    // The coming batch has them at 0, counted from 1 as before the first
    // batch; the second replaces the first, as two such presses then do.
    session.setNow(20000);
    roaster->startBatch();
    // The letter is fixed at the moment of the press. The first batch was the latest one then, so
    // the note says A although it opens the second batch.
    QCOMPARE(session.liveNoteColumn()->notes(), (QList<Note>{Note(0, QStringLiteral("2/A"))}));
    session.setNow(25000);
    press(roaster, 0);
    // Start sets the counter back, so the press at 25000 counts as 1 again, carries the letter of
    // the second batch and lies at 25000 - 20000 = 5000.
    QCOMPARE(session.liveNoteColumn()->notes(),
             (QList<Note>{Note(0, QStringLiteral("2/A")), Note(5000, QStringLiteral("1/B"))}));

    // Choosing a reference between batches clears the ended batch: the
    // presses made before show at once and stay for the next batch.
    roaster->endBatch();
    // Made after the second batch ended, so it is held back for the third and carries the letter
    // B.
    press(roaster, 0);
    roaster->loadBatch();
    QCOMPARE(session.liveNoteColumn()->notes(), (QList<Note>{Note(0, QStringLiteral("1/B"))}));
    // This Start must not clear the note: loading has already emptied the live batch, and the
    // waiting press belongs to what comes next.
    roaster->startBatch();
    QCOMPARE(session.liveNoteColumn()->notes(), (QList<Note>{Note(0, QStringLiteral("1/B"))}));
}

void RoasterTest::buttonNotes()
{
    TestMachine machine = beanMachine();
    TestSession session(machine.key());
    Roaster *roaster = session.roaster();

    // Before the first batch: time 0, letter "@"; the second press replaces
    // the first, as a note at the same time does.
    press(roaster, 0);
    QCOMPARE(session.liveNoteColumn()->notes().first(), Note(0, QStringLiteral("1/@")));
    press(roaster, 0);
    QCOMPARE(session.liveNoteColumn()->notes(), (QList<Note>{Note(0, QStringLiteral("2/@"))}));

    roaster->startBatch(); // first batch: the early note is kept
    roaster->endBatch();
    session.setNow(100000);
    roaster->startBatch(); // second batch: the counter starts again
    const QList<qint64> pressTimes{5000, 12000, 30000};
    // No tick comes between these presses, so the times of the notes must come from the clock:
    // 100000 + t less the start at 100000 is t.
    for (qint64 t : pressTimes) {
        session.setNow(100000 + t);
        press(roaster, 0);
    }
    const QList<Note> notes = session.liveNoteColumn()->notes();
    QCOMPARE(notes, (QList<Note>{Note(5000, QStringLiteral("1/B")), Note(12000, QStringLiteral("2/B")),
                                 Note(30000, QStringLiteral("3/B"))}));
}

void RoasterTest::expandNoteText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("batches");
    QTest::addColumn<QString>("expanded");
    QTest::newRow("plain") << "Charge" << 1 << 1 << "Charge";
    QTest::newRow("count and batch") << "%N/%B" << 3 << 2 << "3/B";
    QTest::newRow("before any batch") << "%B" << 1 << 0 << "@";
    // Letters repeat after 26 batches: 1 gives A, 26 gives Z and 27 gives A again. With 0 batches
    // the result is "@", the character just before A.
    QTest::newRow("batch 26") << "%B" << 1 << 26 << "Z";
    QTest::newRow("batch 27") << "%B" << 1 << 27 << "A";
    QTest::newRow("repeated") << "%N-%N %B%B" << 12 << 1 << "12-12 AA";
    QTest::newRow("case-sensitive") << "%n %b" << 4 << 1 << "%n %b";
    // Here "%N" becomes 5, which gives "%5B". The leading "%" and the "B" do not meet, so no batch
    // letter is put in.
    QTest::newRow("count text holds no marker") << "%%NB" << 5 << 1 << "%5B";
}

void RoasterTest::expandNoteText()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(int, batches);
    QFETCH(QString, expanded);
    TestMachine machine;
    TestSession session(machine.key());
    // The letter depends on how many batches the session has run, so the test runs that many. With
    // 0 rounds the state is the one before any batch.
    for (int i = 0; i < batches; ++i) {
        session.roaster()->startBatch();
        session.roaster()->endBatch();
    }
    QCOMPARE(session.roaster()->expandNoteText(text, count), expanded);
}

void RoasterTest::loadReferenceTitleAndRaise()
{
    TestMachine machine = beanMachine();
    TestSession session(machine.key());
    Roaster *roaster = session.roaster();
    QSignalSpy titles(roaster, &Roaster::windowTitleChanged);
    QSignalSpy raises(roaster, &Roaster::raiseRequest);
    const QByteArray document = risingDocument(QStringLiteral("Bean"), 100, 400, 600000);
    loadDocument(roaster, document, QStringLiteral("plan.xml"));
    QCOMPARE(titles.count(), 1);
    QCOMPARE(roaster->title(), QStringLiteral("plan.xml"));
    QCOMPARE(raises.count(), 1);
    QCOMPARE(roaster->referenceBatch()->columnName(0), QStringLiteral("Bean"));
    QCOMPARE(roaster->referenceBatch()->untranslatedMaxTime(), 600000);

    loadDocument(roaster, document, QStringLiteral("plan.xml"));
    // The title is unchanged, so no second title signal comes, but the window is asked to the
    // front on each load.
    QCOMPARE(titles.count(), 1);
    QCOMPARE(raises.count(), 2);
    // The batch timer knows the profile's length.
    auto *timer = qobject_cast<TimerIndicatorModel *>(roaster->indicators().first());
    // The end text is the length of the reference: 600000 ms is 10:00.
    QCOMPARE(timer->endText(), QStringLiteral("10:00"));
}

void RoasterTest::loadingWithoutDeviceClearsBoth()
{
    TestMachine machine = beanMachine();
    TestSession session(machine.key());
    Roaster *roaster = session.roaster();
    loadDocument(roaster, risingDocument(QStringLiteral("Bean"), 100, 400, 60000), QStringLiteral("a"));
    session.roaster()->startBatch();
    session.feedAndTick(0, 0, 1000, 200.0);
    session.roaster()->endBatch();
    QSignalSpy raises(roaster, &Roaster::raiseRequest);
    QSignalSpy liveCleared(session.liveBatch(), &Batch::cleared);
    // Without a device no reference is chosen. The old one goes, the title is emptied and the
    // ended live batch is cleared as well.
    roaster->loadBatch();
    // The columns themselves are gone here, while clearAll keeps them and only empties them.
    QCOMPARE(roaster->referenceBatch()->columns(), 0);
    QCOMPARE(liveCleared.count(), 1);
    QCOMPARE(session.liveValueColumn(0)->samples().size(), 0);
    QCOMPARE(raises.count(), 1);
    QCOMPARE(roaster->title(), QString());
}

void RoasterTest::aReferenceReadInPartIsToldAndNotAligned_data()
{
    QTest::addColumn<bool>("recording");
    QTest::newRow("loaded between batches") << false;
    QTest::newRow("loaded while recording") << true;
}

void RoasterTest::aReferenceReadInPartIsToldAndNotAligned()
{
    QFETCH(bool, recording);
    TestMachine machine = beanMachine();
    // Automatic alignment is switched on, so the translations of 0 further down mean that it was
    // held back and not that it was off.
    TestMachine::set(M::translationGroup(machine.key()), QLatin1String(M::TranslationAutoEnabled.name), true);
    TestSession session(machine.key());
    Roaster *roaster = session.roaster();
    // A whole reference first, rising through 300 at 400 s.
    loadDocument(roaster, risingDocument(QStringLiteral("Bean"), 100, 400, 600000), QStringLiteral("whole.xml"));
    QCOMPARE(roaster->referenceProblem(), QString());
    // A hot reading before the batch, so that the live series begins above 300 and has to fall
    // before it can rise through it.
    session.feedAndTick(0, 0, 1000, 320.0);
    if (recording)
        roaster->startBatch();

    // Then one that rises through 300 at 100 s, cut at 110 s.
    const QByteArray whole = risingDocument(QStringLiteral("Bean"), 100, 400, 150000);
    QSignalSpy problems(roaster, &Roaster::referenceProblemChanged);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Roast log read stopped at line"));
    // The cut falls just before the row of 110 s. Rows lie one second apart, so 109000 is the last
    // time read. The rise through 300 at 100 s is inside the part that was read, so the data alone
    // would allow an alignment.
    loadDocument(roaster, whole.left(whole.indexOf("<time>01:50.000")), QStringLiteral("plan.xml"));
    Batch *reference = roaster->referenceBatch();
    QCOMPARE(reference->untranslatedMaxTime(), 109000);
    QCOMPARE(roaster->title(), QStringLiteral("plan.xml")); // what was read is kept
    QCOMPARE(problems.count(), 1);
    const QString told = roaster->referenceProblem();
    QVERIFY2(told.startsWith(QStringLiteral("plan.xml was read only up to %1; the rest is not shown (line ")
                                 .arg(TimerIndicatorModel::formatTime(reference->untranslatedMaxTime() / 1000))),
             qPrintable(told));
    QVERIFY2(told.endsWith(QStringLiteral(": Premature end of document).")), qPrintable(told));

    // A part of a file is no ground for an automatic alignment.
    if (!recording)
        roaster->startBatch();
    // The readings rise from 251.5 to 310.5 and pass 300 between seconds 49 and 50, where an
    // automatic alignment would have moved one of the batches.
    for (int second = 1; second <= 60; ++second)
        session.feedAndTick(0, 0, 1000 + second * 1000, 250.5 + second);
    QCOMPARE(roaster->liveTranslation(), 0);
    QCOMPARE(reference->translation(), 0);

    // A whole file, or none, leaves nothing to tell.
    roaster->endBatch();
    loadDocument(roaster, whole, QStringLiteral("plan.xml"));
    QCOMPARE(roaster->referenceProblem(), QString());
    // One signal for the part read and one for the whole file that took the message away.
    QCOMPARE(problems.count(), 2);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Roast log read stopped at line"));
    // A hundred bytes are enough to show that a file broken off near its beginning is told as
    // well, and that clearAll then removes the message.
    loadDocument(roaster, whole.left(100), QStringLiteral("plan.xml"));
    QVERIFY(!roaster->referenceProblem().isEmpty());
    roaster->clearAll();
    QCOMPARE(roaster->referenceProblem(), QString());
}

void RoasterTest::referenceColours()
{
    TestMachine machine = beanMachine();
    // Colours are listed by the name of the series, not by its place, so only Bean has an entry.
    machine.setReferenceColors({{QStringLiteral("Bean"), QColor(QStringLiteral("#123456"))}});
    TestSession session(machine.key());
    Batch batch;
    ValueColumn bean(QStringLiteral("Bean"));
    ValueColumn air(QStringLiteral("Air"));
    air.setColor(QColor(QStringLiteral("#abcdef")));
    batch.addColumn(&bean);
    batch.addColumn(&air);
    bean.input(Measurement(0, 1));
    air.input(Measurement(0, 1));
    loadDocument(session.roaster(), batch.toXml(), QStringLiteral("ref"));
    Batch *reference = session.roaster()->referenceBatch();
    // The colour from the settings applies because the series read from the document has the
    // listed name.
    QCOMPARE(reference->columnColor(0), QColor(QStringLiteral("#123456")));
    // Not listed: the document's colour (roast logs carry none: black).
    QCOMPARE(reference->columnColor(1), QColor(QStringLiteral("black")));
}

void RoasterTest::liveTranslationFollowsAlignment()
{
    TestMachine machine = beanMachine();
    TestSession session(machine.key());
    Roaster *roaster = session.roaster();
    // The reference passes 200 at 2200 ms.
    loadDocument(roaster, risingDocument(QStringLiteral("Bean"), 100, 300, 4400), QStringLiteral("r"));
    session.feedAndTick(0, 0, 500, 200.0);
    session.setNow(500);
    roaster->startBatch();
    session.feedAndTick(0, 0, 1500, 200.0); // live: 200 at 1000 ms

    QSignalSpy live(roaster, &Roaster::liveTranslationChanged);
    // Compares when both series pass the same value: 1000 - 2200 = -1200. A negative difference is
    // made up by moving the live batch 1200 ms to the right, while the reference stays.
    roaster->translateImmediately(); // 1000 - 2200
    QCOMPARE(live.count(), 1);
    QCOMPARE(roaster->liveTranslation(), 1200);
    QCOMPARE(session.liveBatch()->translation(), 1200);
    auto *timer = qobject_cast<TimerIndicatorModel *>(roaster->indicators().first());
    // The text shows the signed difference in whole seconds, so 1200 ms reads as one second.
    QCOMPARE(timer->translationText(), QStringLiteral("-00:01"));

    session.feedAndTick(0, 0, 3200, 200.0); // live: 200 at 2700 ms
    roaster->translateImmediately();         // +500: the reference moves
    // Now 2700 - 2200 = +500. A positive difference moves the reference, and the live batch goes
    // back to 0, so just one of the two is moved at a time.
    QCOMPARE(roaster->liveTranslation(), 0);
    QCOMPARE(roaster->referenceBatch()->translation(), 500);

    live.clear();
    roaster->setLiveTranslation(0);
    // Setting the value it already has gives no signal.
    QCOMPARE(live.count(), 0);
    roaster->resetTranslation();
    QCOMPARE(roaster->referenceBatch()->translation(), 0);
}

void RoasterTest::everyBatchStartsAligned()
{
    TestMachine machine = beanMachine();
    TestMachine::set(M::translationGroup(machine.key()), QLatin1String(M::TranslationAutoEnabled.name), true);
    TestSession session(machine.key());
    Roaster *roaster = session.roaster();
    auto *timer = qobject_cast<TimerIndicatorModel *>(roaster->indicators().first());
    // The reference rises through 300 at 400 s.
    loadDocument(roaster, risingDocument(QStringLiteral("Bean"), 100, 400, 600000), QStringLiteral("r"));

    // The same roast twice: a hot start, a fall, a rise through 300 at 50 s.
    qint64 now = 0;
    // The lambda holds now by reference, so the second roast goes on from the time the first one
    // reached.
    const auto roast = [&] {
        session.feedAndTick(0, 0, now += 1000, 320.0);
        roaster->startBatch();
        const qint64 start = now;
        // On the second run these checks show that the 350000 of the first batch was dropped at
        // the start and did not wait for the next alignment.
        QCOMPARE(roaster->liveTranslation(), 0);
        QCOMPARE(timer->translationText(), QStringLiteral("00:00"));
        QCOMPARE(session.liveBatch()->translation(), 0);
        for (int second = 1; second <= 50; ++second) {
            now = start + second * 1000;
            // Second 1 drops to 250.0, then the value climbs by one each second: 252.5 at second
            // 2, 299.5 at 49 and 300.5 at 50.
            session.feedAndTick(0, 0, now, second == 1 ? 250.0 : 250.5 + second);
        }
        // The tick at 50 s is the first one above 300 after the fall, and the reference is there
        // at 400 s. 50000 - 400000 = -350000, so the live batch moves by 350000 and the timer
        // shows 5:50 with a minus sign.
        QCOMPARE(roaster->liveTranslation(), 350000);
        QCOMPARE(timer->translationText(), QStringLiteral("-05:50"));
        // The batch ends below 300, so the heating to 320 that follows crosses 300 once more, this
        // time between batches. That crossing must have no effect on the next batch.
        session.feedAndTick(0, 0, now += 1000, 280.0);
        roaster->endBatch();
    };
    roast();
    // Between the batches the roaster heats up again.
    session.feedAndTick(0, 0, now += 1000, 320.0);
    roast();
}

void RoasterTest::loadingWhileRecordingKeepsLiveBatch()
{
    TestMachine machine = beanMachine();
    TestSession session(machine.key());
    Roaster *roaster = session.roaster();
    loadDocument(roaster, risingDocument(QStringLiteral("Bean"), 100, 300, 4400), QStringLiteral("r"));
    session.feedAndTick(0, 0, 500, 200.0);
    session.setNow(500);
    roaster->startBatch();
    session.feedAndTick(0, 0, 1500, 200.0);
    roaster->translateImmediately();
    // The same figures as in liveTranslationFollowsAlignment: the reference passes 200 at 2200,
    // the live batch at 1000.
    QCOMPARE(session.liveBatch()->translation(), 1200);
    const QList<Measurement> before = session.liveValueColumn(0)->samples();

    // The spies are set up after the alignment, so they see just what the loading does.
    QSignalSpy cleared(session.liveBatch(), &Batch::cleared);
    QSignalSpy liveTranslation(roaster, &Roaster::liveTranslationChanged);
    QSignalSpy liveMaxTime(session.liveBatch(), &Batch::maxTimeChanged);
    // This log passes 200 at 3375 ms, so an alignment made anew would give 3375 - 1000 = 2375.
    // Keeping 1200 shows that loading during a batch replaces the reference without touching the
    // live batch.
    loadDocument(roaster, risingDocument(QStringLiteral("Bean"), 50, 450, 9000), QStringLiteral("other"));
    QCOMPARE(roaster->referenceBatch()->untranslatedMaxTime(), 9000);
    QCOMPARE(cleared.count(), 0);
    QCOMPARE(liveTranslation.count(), 0);
    QCOMPARE(liveMaxTime.count(), 0); // not even moved for a moment
    QCOMPARE(session.liveBatch()->translation(), 1200);
    QCOMPARE(session.liveValueColumn(0)->samples(), before);
}

void RoasterTest::clearAllEmptiesBothAndTitle()
{
    TestMachine machine = beanMachine();
    TestSession session(machine.key());
    Roaster *roaster = session.roaster();
    loadDocument(roaster, risingDocument(QStringLiteral("Bean"), 100, 300, 4400), QStringLiteral("r"));
    roaster->startBatch();
    session.feedAndTick(0, 0, 1500, 200.0);
    QSignalSpy titles(roaster, &Roaster::windowTitleChanged);
    // Called while the batch is still recording: no End came before it.
    roaster->clearAll();
    QCOMPARE(titles.count(), 1);
    QCOMPARE(titles.first().first().toString(), QString());
    QCOMPARE(session.liveBatch()->untranslatedMaxTime(), 0);
    QCOMPARE(roaster->referenceBatch()->untranslatedMaxTime(), 0);
    // The reference read from the document has a Bean and a Note column, and both stay with
    // nothing in them.
    QCOMPARE(roaster->referenceBatch()->columns(), 2); // cleared, not dropped
}

void RoasterTest::savedLiveBatchReadsBack()
{
    TestMachine machine = beanMachine();
    TestSession session(machine.key());
    Roaster *roaster = session.roaster();
    session.setNow(0);
    roaster->startBatch();
    // The last tick gives 150 + 5000 / 100 = 200 at 5000 ms, the value looked up in the copy.
    for (qint64 t = 250; t <= 5000; t += 250)
        session.feedAndTick(0, 0, t, 150.0 + t / 100.0);
    // The press comes 100 ms after the last tick, so its time matches no sample and the saved log
    // has to keep it all the same.
    session.setNow(5100);
    press(roaster, 0);
    roaster->endBatch();

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    roaster->saveLiveBatch(&buffer);
    Batch copy;
    // Closing and opening again changes the buffer from writing to reading and puts the position
    // back at 0.
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    copy.loadBatch(&buffer);
    QCOMPARE(copy.columns(), 3);
    QCOMPARE(copy.columnName(0), QStringLiteral("Bean"));
    QCOMPARE(copy.untranslatedValueAt(5000, 0).toDouble(), 200.0);
    // Column 2 comes after Bean and Rate and holds two notes, the press and the End note after it.
    QCOMPARE(copy.column(2)->notes().size(), 2);
    QCOMPARE(copy.column(2)->notes().first(), Note(5100, QStringLiteral("1/A")));
}

void RoasterTest::everySeriesReadsBackUnderItsOwnName_data()
{
    QTest::addColumn<QStringList>("channels");
    QTest::addColumn<QStringList>("series");
    // Rates keep their default name: the first stays, the later ones take
    // their channel's name in front.
    QTest::newRow("three channels") << QStringList{"Bean", "Air", "Exhaust"}
                                    << QStringList{"Bean", "Rate", "Air", "Air Rate", "Exhaust",
                                                   "Exhaust Rate"};
    // A name already taken gets a number. The second Bean becomes "Bean 2", and the channel called
    // Rate gives way to the rate of the first channel and becomes "Rate 2", whose own rate is then
    // "Rate 2 Rate".
    QTest::newRow("channels of one name")
        << QStringList{"Bean", "Bean", "Rate"}
        << QStringList{"Bean", "Rate", "Bean 2", "Bean 2 Rate", "Rate 2", "Rate 2 Rate"};
    // "Note" belongs to the note column, so a channel of that name has to give way even when it is
    // the only one.
    QTest::newRow("a channel named like the notes")
        << QStringList{"Note"} << QStringList{"Note 2", "Rate"};
}

void RoasterTest::everySeriesReadsBackUnderItsOwnName()
{
    QFETCH(QStringList, channels);
    QFETCH(QStringList, series);
    TestMachine machine;
    const QString device = machine.addDevice(QLatin1String(M::DI145Driver));
    TestMachine::set(device, QLatin1String(M::Port.name), QStringLiteral("/nonexistent/port"));
    // Inputs count from 1 and the list of names from 0.
    for (int input = 1; input <= channels.size(); ++input)
        machine.enableDI145Input(device, input, channels.at(input - 1));

    TestSession session(machine.key());
    Roaster *roaster = session.roaster();
    roaster->startBatch();
    for (qint64 t = 250; t <= 3000; t += 250) {
        session.setNow(t);
        // All channels get their reading before one common tick, so their samples share the same
        // times. feedAndTick would tick after each channel instead.
        for (int channel = 0; channel < channels.size(); ++channel)
            session.devices().first()->channel(channel)->input(Measurement(t, 100.0 * (channel + 1) + t / 10.0));
        session.tickAt(t);
    }
    roaster->endBatch();

    QStringList indicatorTitles;
    // Leaves out the batch timer in first place, which belongs to no channel.
    for (ComponentModel *indicator : roaster->indicators().mid(1))
        indicatorTitles.append(qobject_cast<IndicatorModel *>(indicator)->title());
    QStringList valueSeries;
    // Value series stand at even places and their rates at the odd ones. The indicators must show
    // the same changed names as the columns.
    for (int i = 0; i < series.size(); i += 2)
        valueSeries.append(series.at(i));
    QCOMPARE(indicatorTitles, valueSeries);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    roaster->saveLiveBatch(&buffer);
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    // The saved batch goes back in as the reference, so the names checked next are those that
    // writing and reading preserved.
    roaster->loadBatch(&buffer, QStringLiteral("read back"));

    Batch *copy = roaster->referenceBatch();
    QStringList names;
    for (int i = 0; i < copy->columns(); ++i)
        names.append(copy->columnName(i));
    QCOMPARE(names, series + QStringList{QStringLiteral("Note")});
    // Each series read back holds its own values, none merged into another.
    for (int channel = 0; channel < channels.size(); ++channel) {
        // At 3000 ms a channel gives 100 * (channel + 1) + 3000 / 10, that is 400, 500 and 600.
        // The steps of 100 would show one series read in place of another.
        const double value = 100.0 * (channel + 1) + 300.0;
        QCOMPARE(copy->untranslatedValueAt(3000, 2 * channel).toDouble(), value);
        const auto *rate = qobject_cast<ValueColumn *>(copy->column(2 * channel + 1));
        QVERIFY2(rate && rate->samples().size() > 1, qPrintable(series.at(2 * channel + 1)));
    }
}

QUIREL_APPLICATION_TEST_MAIN(RoasterTest)
#include "tst_roaster.moc"
