/*
 * Runs one roasting session, from building its objects out of the machine's settings to handing
 * over each finished batch. A sample timer ticks one transformer per channel; their output goes
 * directly to the indicators and, through time adjusters, to the columns of the live batch. The
 * two batch actions drive the state, and their slots run in the order they were connected, so the
 * order of the build steps matters. Clearing the live batch returns through its cleared signal and
 * resets what is remembered about the ended batch. A loaded reference is aligned with the live
 * batch by the translator, whose result the timer model and the graphs follow.
 */
#include "Roaster.h"

#include "ActionControlModel.h"
#include "Batch.h"
#include "BatchTranslator.h"
#include "Channel.h"
#include "Device.h"
#include "DeviceStatus.h"
#include "GraphModel.h"
#include "MachineSettings.h"
#include "MultiBatchModel.h"
#include "NewBatchWindow.h"
#include "NoteColumn.h"
#include "RangeTimer.h"
#include "SeriesNames.h"
#include "TemperatureIndicatorModel.h"
#include "TimeAdjuster.h"
#include "TimerIndicatorModel.h"
#include "TextHelpers.h"
#include "Transformer.h"
#include "ValueColumn.h"
#include "ValueIndicatorModel.h"

#include <QDateTime>
#include <QIODevice>
#include <QSettings>
#include <QtDebug>

#include <utility>

using Default = MachineSettings::Default;

namespace {

// Used both to reserve the name in buildDevices() and to create the column in build(). The two
// must agree, or a channel could take the name of the note column.
QString noteColumnName()
{
    return Roaster::tr("Note");
}

// An empty source selects the shared elapsed timer. The constructor passes the same arguments for
// its three clocks, so they run on one time base. The timer is handed over by address before
// build() starts it.
OffsetClock clockOver(const QElapsedTimer *timer, const OffsetClock::TimeSource &source)
{
    return source ? OffsetClock(source) : OffsetClock(timer);
}

// A reason to be set inside a sentence of its own.
QString withoutFinalPoint(QString reason)
{
    // Takes off one point, so "disk full." becomes "disk full" and the sentence around it does not
    // end up with two.
    if (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return reason;
}

// Built at the first call, so it exists before the first session registers. The pointers do not
// own: the constructor adds a session and the destructor takes it out.
QList<Roaster *> &liveSessions()
{
    static QList<Roaster *> sessions;
    return sessions;
}

} // namespace

Roaster::Roaster(const QString &key) : Roaster(key, OffsetClock::TimeSource()) {}

// The session is registered after build() has returned, so sessions() does not hand out one that
// is half built.
Roaster::Roaster(const QString &key, OffsetClock::TimeSource timeSource)
    : QObject(nullptr),
      m_key(key),
      m_sessionClock(clockOver(&m_sessionTimer, timeSource)),
      m_batchClock(clockOver(&m_sessionTimer, timeSource)),
      m_coolingClock(clockOver(&m_sessionTimer, timeSource)),
      m_startBatchAction(tr("Start Batch")),
      m_endBatchAction(tr("End Batch")),
      m_deviceStatus(new DeviceStatus(this)),
      m_sampleTimer(this)
{
    m_sampleTimer.setObjectName(QStringLiteral("sampleTimer"));
    build();
    liveSessions().append(this);
}

// Takes the session apart from the source of the data towards its end. The order matters because
// the objects hold plain pointers to each other: graphs go before the table they draw, range
// timers before the batches and the clock, control models before the button actions in m_chain.
Roaster::~Roaster()
{
    liveSessions().removeOne(this);
    // Nothing may tick into a chain that is being taken apart, and no device
    // may deliver into it.
    m_sampleTimer.stop();
    // The devices are also children of this object, but left to QObject they would die after the
    // members, when the transformers they feed are gone. Deleting them here also takes them off
    // the parent's list, so they are not deleted twice.
    qDeleteAll(m_devices);
    m_devices.clear();
    qDeleteAll(m_rangeTimers);
    qDeleteAll(m_graphs);
    qDeleteAll(m_controls);
    qDeleteAll(m_indicators);
    // The table and the alignment watch the batches, so they go first.
    m_model.reset();
    m_translator.reset();
    m_liveBatch.reset();
    m_referenceBatch.reset();
    // The chain goes after the live batch, which holds columns that live in the chain.
    m_chain.clear();
}

// Hands a new object over to m_chain and returns it for wiring. Use it for objects that must
// outlive the batches; models for indicators, controls and graphs have lists of their own, which
// are emptied earlier.
template <typename T>
T *Roaster::own(T *object)
{
    m_chain.emplace_back(object);
    return object;
}

// The steps depend on each other: devices add their columns before the note column is made, the
// translator may take its default from the first column, and the graphs need the finished table.
void Roaster::build()
{
    m_referenceBatch = std::make_unique<Batch>();
    m_translator = std::make_unique<BatchTranslator>();
    m_sessionTimer.start();

    m_timerModel = new TimerIndicatorModel(this);
    m_indicators.append(m_timerModel);
    m_endBatchAction.setEnabled(false);
    // The timer model is connected ahead of this object, so it has already switched when
    // batchStarted() or batchEnded() runs.
    connect(&m_startBatchAction, &QAction::triggered, m_timerModel, &TimerIndicatorModel::startBatch);
    connect(&m_startBatchAction, &QAction::triggered, this, &Roaster::batchStarted);
    connect(&m_endBatchAction, &QAction::triggered, m_timerModel, &TimerIndicatorModel::stopBatch);
    connect(&m_endBatchAction, &QAction::triggered, this, &Roaster::batchEnded);
    m_controls.append(new ActionControlModel(&m_startBatchAction));
    m_controls.append(new ActionControlModel(&m_endBatchAction));

    m_liveBatch = std::make_unique<Batch>();
    connect(m_liveBatch.get(), &Batch::cleared, m_timerModel, &TimerIndicatorModel::resetBatch);
    // This is how each clearing, whether from Start, a profile load or clearAll(), reaches
    // beginNextBatch(). Code that empties the live batch need not reset the flags of the ended
    // batch itself.
    connect(m_liveBatch.get(), &Batch::cleared, this, &Roaster::beginNextBatch);

    {
        QSettings machine;
        machine.beginGroup(MachineSettings::machineGroup(m_key));
        m_databaseId = MachineSettings::value(machine, MachineSettings::DatabaseId, Default::AtRoast);

        using M = MachineSettings;
        // The two ranges are Fahrenheit and Celsius, in that order, since addGraph() selects the
        // first. The lambda may hold the settings by reference because addGraph() calls it before
        // it returns.
        addGraph(machine,
                 {{&M::GraphMinTempF, &M::GraphMaxTempF, &M::GraphTempFTickInterval},
                  {&M::GraphMinTempC, &M::GraphMaxTempC, &M::GraphTempCTickInterval}},
                 [&machine](GraphModel *graph) {
                     graph->setNoteRadius(M::value(machine, M::GraphNoteRadius, Default::AtRoast));
                     graph->setSeriesType(SeriesType::Temperature);
                 });
        addGraph(machine,
                 {{&M::GraphMinRateF, &M::GraphMaxRateF, &M::GraphRateTickF},
                  {&M::GraphMinRateC, &M::GraphMaxRateC, &M::GraphRateTickC}},
                 [](GraphModel *graph) {
                     graph->setSeriesType(SeriesType::RelativeTemperature);
                     graph->setShowNotes(false);
                 });
        addGraph(machine, {{&M::GraphUnitlessMin, &M::GraphUnitlessMax, &M::GraphUnitlessTick}},
                 [](GraphModel *graph) {
                     graph->setSeriesType(SeriesType::Control);
                     graph->setShowNotes(false);
                 });

        m_sampleTimer.setInterval(MachineSettings::measurementInterval(machine));
        m_sampleTimer.setSingleShot(false);
        connect(&m_sampleTimer, &QTimer::timeout, this, &Roaster::takeSample);
    }

    // The columns of the devices come before the note column, so column 0 is the first logged
    // series if there is one. buildTranslator() relies on this for its default.
    buildDevices();
    m_sampleTimer.start();

    m_noteColumn = own(new NoteColumn(noteColumnName()));
    m_liveBatch->addColumn(m_noteColumn);
    // Connected after batchEnded() and after the adjusters' stop slots, so at End the record
    // window gets the batch first and the note is added last. Moving this line up would put the
    // End note into the record's data.
    connect(&m_endBatchAction, &QAction::triggered, this, &Roaster::addEndNote);

    buildButtons();

    m_model = std::make_unique<MultiBatchModel>();
    m_model->addBatch(m_liveBatch.get());
    m_model->addBatch(m_referenceBatch.get());

    buildTranslator();

    for (ComponentModel *graph : std::as_const(m_graphs))
        static_cast<GraphModel *>(graph)->setModel(m_model.get());

    buildRangeTimers();
}

void Roaster::addGraph(const QSettings &machine, const QList<AxisKeys> &ranges,
                       const std::function<void(GraphModel *)> &ownSettings)
{
    using M = MachineSettings;
    auto *graph = new GraphModel;
    // Minutes within a bound, so that their seconds are an int.
    const auto seconds = [&machine](const M::IntKey &minutes) {
        // The bound is applied before the multiplication: 20 minutes become 1200 seconds, and a
        // huge stored number is cut to the maximum first instead of overflowing.
        return M::boundedValue(machine, minutes, 0, M::MaximumGraphMinutes, Default::AtRoast) * 60;
    };
    graph->setDuration(seconds(M::GraphDuration));
    graph->setDurationTickInterval(seconds(M::GraphDurationTickInterval));
    for (const AxisKeys &range : ranges) {
        graph->addUnitRange(M::value(machine, *range.minimum, Default::AtRoast),
                            M::value(machine, *range.maximum, Default::AtRoast),
                            M::value(machine, *range.tickInterval, Default::AtRoast));
    }
    // The first range stays selected: the graphs draw values as stored.
    graph->setUnitIndex(0);
    graph->setPenWidth(M::value(machine, M::GraphPenWidth, Default::AtRoast));
    ownSettings(graph);
    // The graph takes the present shift here and later ones by signal. Without this call it would
    // not learn of a shift set before it was connected.
    graph->setLiveTranslation(m_liveTranslation);
    connect(this, &Roaster::recordingChanged, graph, &GraphModel::setRecording);
    connect(this, &Roaster::newRecordingTime, graph, &GraphModel::recordingTimeChanged);
    connect(this, &Roaster::liveTranslationChanged, graph, &GraphModel::liveTranslationChanged);
    m_graphs.append(graph);
}

// Creates the configured devices and wires each planned channel. A driver for which the factory
// gives no device is passed over, and a planned channel the device lacks is logged, so one bad
// entry does not stop the others.
void Roaster::buildDevices()
{
    // One register of names serves the devices together, so two devices that both call a channel
    // "Bean" still get different series names. The note column's name is claimed first and so
    // stays as it is.
    SeriesNames names;
    names.claim(noteColumnName(), QString());
    for (const QString &deviceKey : MachineSettings::entryKeys(m_key, MachineSettings::Entry::Device)) {
        if (deviceKey.isEmpty())
            continue; // a gap in the list names no device
        const QString group = MachineSettings::deviceGroup(m_key, deviceKey);
        const QString driver = MachineSettings::read(group, MachineSettings::Driver, Default::AtRoast);
        DeviceFactory::Product product = DeviceFactory::create(driver, &m_sessionClock, group);
        if (!product.device)
            continue;
        // Ownership passes from the factory's product to this session. The list is kept beside the
        // parent link so that the destructor can delete the devices early.
        Device *device = product.device.release();
        device->setParent(this);
        m_devices.append(device);
        m_deviceStatus->watch(device);
        for (const DeviceFactory::ChannelPlan &plan : std::as_const(product.channels)) {
            if (Channel *channel = device->channel(plan.position))
                buildChannelChain(device, channel, plan, names);
            else
                qWarning() << "Roaster: device" << group << "has no channel" << plan.position;
        }
    }
}

// Wires one channel: readings enter the transformer, which passes them on with the ticks. The
// indicator hangs directly on the transformer and so also works between batches; the columns sit
// behind time adjusters, which start with the batch and stop at its end. Gap marks take the same
// path as values, so a gap lands in the column in its right place.
void Roaster::buildChannelChain(Device *device, Channel *channel,
                                const DeviceFactory::ChannelPlan &plan, SeriesNames &names)
{
    using M = MachineSettings;
    auto *transformer = own(new Transformer(plan.transformerGroup));
    connect(this, &Roaster::tick, transformer, &Transformer::produceNewData);
    connect(channel, &Channel::newData, transformer, &Transformer::input);
    connect(device, &Device::lostChanged, transformer, &Transformer::setSourceLost);

    QSettings settings;
    settings.beginGroup(plan.settingsGroup);
    // Every series of the machine gets a name of its own: the log is read
    // back by series name.
    const QString name = names.claim(M::value(settings, M::ChannelName, Default::AtRoast), QString());
    // Such a channel's columns stay empty rather than start at a value.
    const bool givesValues = transformer->givesValues();
    if (!givesValues)
        m_deviceStatus->addNotice(tr("%1 shows no value: its Low Input and High Input are equal.").arg(name));

    if (M::value(settings, M::ShowIndicator, Default::AtRoast)) {
        IndicatorModel *indicator = nullptr;
        // The two indicator kinds take values through different slots, so each is connected under
        // its concrete type. Title, rate and clearing belong to the shared base and are wired once
        // below.
        if (plan.indicator == DeviceFactory::Indicator::Temperature) {
            auto *temperature = new TemperatureIndicatorModel;
            connect(transformer, &Transformer::newData, temperature,
                    &TemperatureIndicatorModel::newTemperatureMeasurement);
            indicator = temperature;
        } else {
            auto *value = new ValueIndicatorModel;
            connect(transformer, &Transformer::newData, value, &ValueIndicatorModel::newMeasurement);
            indicator = value;
        }
        indicator->setTitle(name);
        connect(transformer, &Transformer::newRate, indicator, &IndicatorModel::newRateMeasurement);
        connect(transformer, &Transformer::readingsStopped, indicator, &IndicatorModel::clearReading);
        m_indicators.append(indicator);
    }

    auto *valueAdjuster = own(new TimeAdjuster);
    connect(transformer, &Transformer::newData, valueAdjuster, &TimeAdjuster::input);
    connect(transformer, &Transformer::gapBegins, valueAdjuster, &TimeAdjuster::markGap);
    // The adjuster receives the batch start in session time, the same number batchStarted() keeps
    // in m_batchStart, so values and the recording time count from one zero.
    connect(this, &Roaster::batchTimeReset, valueAdjuster, &TimeAdjuster::start);
    connect(&m_endBatchAction, &QAction::triggered, valueAdjuster, &TimeAdjuster::stop);
    if (M::value(settings, M::LogChannel, Default::AtRoast)) {
        auto *column = own(new ValueColumn(name));
        // A plan without a colour key leaves the column with the colour it was created with.
        if (plan.colorKey)
            column->setColor(M::value(settings, *plan.colorKey, Default::AtRoast));
        column->setType(plan.valueType);
        connect(valueAdjuster, &TimeAdjuster::newData, column, &ValueColumn::input);
        connect(valueAdjuster, &TimeAdjuster::gapBegins, column, &ValueColumn::markGap);
        m_liveBatch->addColumn(column);
    }

    if (M::value(settings, M::LogRate, Default::AtRoast)) {
        auto *column =
            own(new ValueColumn(names.claim(M::value(settings, M::RateName, Default::AtRoast), name)));
        column->setColor(M::value(settings, M::RateColor, Default::AtRoast));
        column->setType(SeriesType::RelativeTemperature);
        // Rates have an adjuster of their own, as values and rates arrive by separate signals and
        // must end up in separate columns.
        auto *rateAdjuster = own(new TimeAdjuster);
        connect(transformer, &Transformer::newRate, rateAdjuster, &TimeAdjuster::input);
        connect(transformer, &Transformer::gapBegins, rateAdjuster, &TimeAdjuster::markGap);
        connect(rateAdjuster, &TimeAdjuster::newData, column, &ValueColumn::input);
        connect(rateAdjuster, &TimeAdjuster::gapBegins, column, &ValueColumn::markGap);
        connect(this, &Roaster::batchTimeReset, rateAdjuster, &TimeAdjuster::start);
        connect(&m_endBatchAction, &QAction::triggered, rateAdjuster, &TimeAdjuster::stop);
        m_liveBatch->addColumn(column);
    }
}

void Roaster::buildButtons()
{
    using M = MachineSettings;
    for (const QString &controlKey : M::entryKeys(m_key, M::Entry::Control)) {
        if (controlKey.isEmpty())
            continue;
        QSettings control;
        control.beginGroup(M::controlGroup(m_key, controlKey));
        if (M::value(control, M::ControlType, Default::AtRoast) != QLatin1String(M::ButtonControlType))
            continue;
        // The caption is typed in the configuration: an '&' in it is text.
        auto *button = own(new QAction(withLiteralAmpersands(M::value(control, M::ControlText, Default::AtRoast))));
        // The action's data holds the number of presses. pressButton() adds one before it uses the
        // number, so after a reset to 0 the next press counts as 1.
        button->setData(0);
        m_controls.append(new ActionControlModel(button));
        const QString noteText = M::value(control, M::ControlNote, Default::AtRoast);
        connect(button, &QAction::triggered, this,
                [this, button, noteText] { pressButton(button, noteText); });
        connect(&m_startBatchAction, &QAction::triggered, button, [button] { button->setData(0); });
        // Presses after End count for the coming batch, from 1 as before the first.
        connect(&m_endBatchAction, &QAction::triggered, button, [button] { button->setData(0); });
    }
}

void Roaster::buildTranslator()
{
    using M = MachineSettings;
    const QString group = M::translationGroup(m_key);
    QSettings translation;
    translation.beginGroup(group);
    // Asking whether the key exists tells a stored empty name from no setting at all: the stored
    // one is used as it is, and only a missing key falls back to the first column.
    m_translator->setColumn(translation.contains(QLatin1String(M::TranslationColumn.name))
                                ? M::value(translation, M::TranslationColumn, Default::AtRoast)
                                : m_liveBatch->columnName(0));
    m_translator->setAutoTranslation(M::value(translation, M::TranslationAutoEnabled, Default::AtRoast));
    m_translator->setSkip(int(M::milliseconds(translation, M::TranslationSkip, Default::AtRoast)));
    m_translator->setThreshold(M::doubleValue(translation, M::TranslationThreshold, Default::AtRoast));
    m_translator->setBatches(m_liveBatch.get(), m_referenceBatch.get());
    // Connected after the set-up above, so a change of translation during it reaches neither the
    // timer model nor followTranslation().
    connect(m_translator.get(), &BatchTranslator::translationChanged, m_timerModel,
            &TimerIndicatorModel::setTranslation);
    connect(m_translator.get(), &BatchTranslator::translationChanged, this, &Roaster::followTranslation);
}

void Roaster::buildRangeTimers()
{
    using M = MachineSettings;
    for (const QString &rangeKey : M::entryKeys(m_key, M::Entry::Range)) {
        // Every setting of a range has a default: a gap, or a key whose
        // group went with its range, would time a range nobody set up.
        const QString group = M::rangeGroup(m_key, rangeKey);
        if (rangeKey.isEmpty() || !M::holdsGroup(group))
            continue;
        auto *timer = new RangeTimer(group, false);
        // The batches and the clock are in place before the signals are connected. At Start the
        // timer then hears batchTimeReset before recordingChanged, so it knows the batch's zero
        // when recording begins.
        timer->setReferenceBatch(m_referenceBatch.get());
        timer->setLiveBatch(m_liveBatch.get());
        timer->setClock(&m_sessionClock);
        connect(this, &Roaster::recordingChanged, timer, &RangeTimer::recordingChanged);
        connect(this, &Roaster::batchTimeReset, timer, &RangeTimer::receiveBatchReset);
        // The order of this list is the order in which the timers' lines are appended to the
        // record at End.
        m_rangeTimers.append(timer);
    }
}

// Registers the window that is to take the next ended batch. A window of another type, or one that
// still holds an earlier batch, gets no timestamp here and leaves the notice standing.
void Roaster::setNewBatchWindow(QObject *window)
{
    m_newBatchWindow = window;
    // A window that registers once the batch runs still records when it began.
    if (NewBatchWindow *record = recordWindow(); record && m_recording) {
        record->setTimestamp(m_batchTimestamp);
        setRecordNotice(QString());
    }
}

// Returns an empty text on success, otherwise the reason. The whole document is made before the
// device is touched, so a batch that cannot be converted writes nothing. A short write counts as a
// failure too.
QString Roaster::saveLiveBatch(QIODevice *device) const
{
    QString problem;
    const QByteArray document = m_liveBatch->toXml(&problem);
    if (!problem.isEmpty())
        return problem;
    if (device->write(document) != document.size())
        return tr("The roast log could not be written: %1").arg(device->errorString());
    return {};
}

// Does nothing during a batch, since what was saved then is not yet the whole of it. Forgetting
// the record window means that closing it later without keeping the batch no longer brings the
// warning back.
void Roaster::markLiveBatchKept()
{
    if (m_recording || !m_holdsEndedBatch)
        return;
    m_endedBatchKept = true;
    m_endedBatchRecord = nullptr;
    setRecordNotice(QString());
}

// The batch counts as unkept again only if this very window was its sole keeper. After a save to a
// file, a new Start or a cleared batch, m_endedBatchRecord is null and the closing changes
// nothing.
void Roaster::recordWindowClosed(const QObject *window, bool keptBatch)
{
    if (keptBatch || !window || window != m_endedBatchRecord || m_recording
        || !m_holdsEndedBatch)
        return;
    m_endedBatchRecord = nullptr;
    m_endedBatchKept = false;
    tellEndedBatchUnkept();
}

// Compares with m_handedBatchRecord, which markLiveBatchKept() leaves alone, so the answer stays
// true after a save until the batch is cleared or the next one starts. The first test keeps a null
// argument from matching a null member.
bool Roaster::holdsEndedBatchOf(const QObject *record) const
{
    return record && record == m_handedBatchRecord && !m_recording && m_holdsEndedBatch;
}

void Roaster::tellEndedBatchUnkept()
{
    setRecordNotice(tr("This batch was not recorded: save it with File > Save before a profile load "
                       "clears it."));
}

Roaster::UnkeptBatch Roaster::unkeptBatch() const
{
    if (m_recording)
        return UnkeptBatch::BeingRoasted;
    if (m_holdsEndedBatch && !m_endedBatchKept)
        return UnkeptBatch::Ended;
    return UnkeptBatch::None;
}

// Returns a copy of the list, so a caller may close sessions while walking it; the pointer to a
// closed session is then dead.
QList<Roaster *> Roaster::sessions()
{
    return liveSessions();
}

void Roaster::setRecordNotice(const QString &text)
{
    if (text == m_recordNotice)
        return;
    m_recordNotice = text;
    Q_EMIT recordNoticeChanged(text);
}

// Puts the press count for "%N" and the batch letter for "%B". With count 3 in the second batch,
// "Gas %N in %B" becomes "Gas 3 in B". The letters repeat after 26 batches: the 27th gives (27 -
// 1) % 26 = 0, which is "A" again.
QString Roaster::expandNoteText(QString text, int count) const
{
    const QString counter = QString::number(count);
    for (qsizetype at = text.indexOf(QLatin1String("%N")); at >= 0; at = text.indexOf(QLatin1String("%N")))
        text.replace(at, 2, counter);
    // The sign of the remainder follows the count: "@" before the first batch.
    const QChar letter(QLatin1Char('A').unicode() + (m_batchCount - 1) % 26);
    for (qsizetype at = text.indexOf(QLatin1String("%B")); at >= 0; at = text.indexOf(QLatin1String("%B")))
        text.replace(at, 2, letter);
    return text;
}

// Goes through the action, so the timer model, the buttons and the other listeners are told as
// well. A disabled action ignores the trigger, so a second start during a batch does nothing;
// endBatch() works the same way.
void Roaster::startBatch()
{
    m_startBatchAction.trigger();
}

void Roaster::endBatch()
{
    m_endBatchAction.trigger();
}

// The time is read once and sent to every transformer, so the values of one tick share it.
// Receivers of the recording time get batch time: a tick at 65000 in a batch begun at 60000 gives
// 5000.
void Roaster::takeSample()
{
    m_lastTick = m_sessionClock.elapsed();
    Q_EMIT tick(m_lastTick);
    if (m_recording)
        Q_EMIT newRecordingTime(m_lastTick - m_batchStart);
}

// Clearing comes first because it runs beginNextBatch(), which puts the waiting notes into the
// emptied column; a later clear would lose them. It also blanks the notice, which is therefore set
// further down.
void Roaster::batchStarted()
{
    // Columns only grow forward in time: a batch after an ended one starts on
    // cleared columns. The ended batch has been handed over or saved by now.
    if (m_holdsEndedBatch)
        m_liveBatch->clear();
    // Every batch starts aligned as the first did; an alignment found in the
    // last batch says nothing about this one.
    m_translator->restart();
    m_batchStart = m_sessionClock.elapsed();
    // Sent before recordingChanged(true), so adjusters and range timers have the new zero before
    // anything acts on the recording.
    Q_EMIT batchTimeReset(m_batchStart);
    m_startBatchAction.setEnabled(false);
    m_endBatchAction.setEnabled(true);
    m_recording = true;
    Q_EMIT newRecordingTime(0);
    ++m_batchCount;
    Q_EMIT recordingChanged(true);
    m_batchTimestamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    m_endedBatchKept = false;
    m_endedBatchRecord = nullptr;
    m_handedBatchRecord = nullptr;
    // The operator learns now, not after the roast, that nothing will take
    // this batch.
    setRecordNotice(recordWindow() ? QString()
                                   : tr("This batch will not be recorded. To record the next one, choose "
                                        "Batch > New Batch, then Load Profile or No Profile, before Start Batch."));
    // A window that holds an ended batch keeps it and tells the operator.
    if (auto *record = qobject_cast<NewBatchWindow *>(m_newBatchWindow))
        record->setTimestamp(m_batchTimestamp);
}

// The flags change before the signal goes out, so its receivers already see an ended batch. The
// range timers hear of the end through that signal, before their texts are read for the record
// below.
void Roaster::batchEnded()
{
    m_startBatchAction.setEnabled(true);
    m_endBatchAction.setEnabled(false);
    m_recording = false;
    m_holdsEndedBatch = true;
    Q_EMIT recordingChanged(false);
    // The record takes the batch as it is now, before the End note.
    if (NewBatchWindow *record = recordWindow()) {
        record->setBatchData(m_liveBatch.get());
        for (const RangeTimer *timer : std::as_const(m_rangeTimers))
            record->appendNote(timer->text());
        record->raise();
        record->activateWindow();
        m_endedBatchKept = true;
        m_endedBatchRecord = record;
        m_handedBatchRecord = record;
        setRecordNotice(QString());
    } else {
        tellEndedBatchUnkept();
    }
}

// Takes the last tick in batch time as the end. With a tick at 9900 and a start at 10000 the
// difference is -100, which becomes 0; with a last tick at 12000 and a newest note at 12400 the
// End note goes to 12401.
void Roaster::addEndNote()
{
    // The last tick may lie before the newest button note, or even before the
    // start; the End note still comes after every note already taken.
    qint64 time = qMax<qint64>(m_lastTick - m_batchStart, 0);
    if (!m_noteColumn->notes().isEmpty() && time <= m_noteColumn->maxTime())
        time = m_noteColumn->maxTime() + 1;
    m_noteColumn->input(Note(time, tr("End")));
}

// The text is expanded at the press, so a note that waits for the next batch keeps the count it
// had then. A press whose time lies before the newest note moves to one millisecond after it, as
// the column's times must not run backwards.
void Roaster::pressButton(QAction *button, const QString &noteText)
{
    const int count = button->data().toInt() + 1;
    button->setData(count);
    const QString text = expandNoteText(noteText, count);
    if (!m_recording && m_holdsEndedBatch) {
        // The ended batch is complete; the press belongs to the coming one,
        // at 0, as a press before the first batch does.
        m_notesForNextBatch.append(Note(0, text));
        return;
    }
    qint64 time = m_recording ? m_batchClock.elapsed() : 0;
    if (time < m_noteColumn->maxTime())
        time = m_noteColumn->maxTime() + 1;
    m_noteColumn->input(Note(time, text));
}

// Runs whenever the live batch is cleared. The flag for an ended batch drops here, so a following
// Start does not clear again and the notes put in below survive into that batch.
void Roaster::beginNextBatch()
{
    m_holdsEndedBatch = false;
    m_endedBatchKept = false;
    m_endedBatchRecord = nullptr;
    m_handedBatchRecord = nullptr;
    if (!m_recording)
        setRecordNotice(QString()); // nothing left to save
    // The queue is emptied before the notes go in, so each enters one batch and a second clearing
    // does not bring it back.
    const QList<Note> early = std::exchange(m_notesForNextBatch, {});
    for (const Note &note : early)
        m_noteColumn->input(note);
}

NewBatchWindow *Roaster::recordWindow() const
{
    // A window keeps the one batch it was handed until it is saved or closed.
    auto *record = qobject_cast<NewBatchWindow *>(m_newBatchWindow);
    return record && !record->holdsEndedBatch() ? record : nullptr;
}

// Reads a reference from the device and ends in one of three ways: refused, with everything shown
// left as it was; read in part, shown with a notice; or read whole. Between batches an accepted
// load also empties the live batch, an unsaved ended one included.
void Roaster::loadBatch(QIODevice *d, const QString &title)
{
    const auto readWhole = [this] {
        return m_referenceBatch->loadRefusal().isEmpty() && m_referenceBatch->loadProblem().isEmpty();
    };
    if (m_recording) {
        // The batch being recorded keeps its alignment: the translator meets
        // the new reference only once it has been read whole.
        const int kept = m_translator->translation();
        // Taking the reference away during the load keeps its half-read columns from moving the
        // alignment. The old translation is set again at the very end, after the steps that could
        // have changed it.
        m_translator->setBatches(m_liveBatch.get(), nullptr);
        m_referenceBatch->loadBatch(d);
        m_translator->setBatches(m_liveBatch.get(), m_referenceBatch.get());
        if (readWhole())
            m_translator->referenceBatchLoaded();
        m_translator->setTranslation(kept);
    } else {
        m_referenceBatch->loadBatch(d);
    }
    if (const QString refusal = m_referenceBatch->loadRefusal(); !refusal.isEmpty()) {
        // None of the document was taken: the reference shown, its title and
        // the live batch stay as they were.
        const QString refused = tr("%1 was not loaded: %2.")
                                    .arg(title.isEmpty() ? tr("The roast log") : title,
                                         withoutFinalPoint(refusal));
        const QString shown = partReadNotice();
        setReferenceProblem(shown.isEmpty() ? refused : refused + QLatin1Char(' ') + shown);
        Q_EMIT raiseRequest();
        return;
    }
    // A reference read only in part is never announced as loaded; no crossing
    // of an earlier one may stand in for its own.
    if (!readWhole())
        m_translator->forgetReferenceCrossing();
    if (title != m_title) {
        m_title = title;
        Q_EMIT windowTitleChanged(m_title);
    }
    // Comes after the title is stored, because the notice names the reference by m_title.
    setReferenceProblem(partReadNotice());
    colourReferenceSeries();
    if (!m_recording) {
        // The clearing drops the ended batch and lets waiting notes in through beginNextBatch().
        // The shift is then set to 0, as it belonged to the batch just removed.
        m_liveBatch->clear();
        m_translator->setTranslation(0);
    }
    Q_EMIT raiseRequest();
}

// Empty if the reference was read whole. The time is the last one in the reference's own column
// time, cut to whole seconds: 754321 ms counts as 754 s.
QString Roaster::partReadNotice() const
{
    // What was read is kept and shown, but the operator must know it is not
    // the whole file.
    const QString problem = m_referenceBatch->loadProblem();
    if (problem.isEmpty())
        return QString();
    return tr("%1 was read only up to %2; the rest is not shown (%3).")
        .arg(m_title.isEmpty() ? tr("The reference") : m_title,
             TimerIndicatorModel::formatTime(m_referenceBatch->untranslatedMaxTime() / 1000),
             withoutFinalPoint(problem));
}

// Must run after each load, as the colours go to the columns now in the batch. They are matched by
// series name; a series without an entry keeps its colour.
void Roaster::colourReferenceSeries()
{
    const QMap<QString, QColor> colours =
        MachineSettings::seriesColorMap(MachineSettings::referenceColorsPath(m_key));
    for (int i = 0; i < m_referenceBatch->columns(); ++i) {
        const auto found = colours.constFind(m_referenceBatch->columnName(i));
        if (found != colours.constEnd())
            m_referenceBatch->setColumnColor(found.value(), i);
    }
}

void Roaster::setReferenceProblem(const QString &text)
{
    if (text == m_referenceProblem)
        return;
    m_referenceProblem = text;
    Q_EMIT referenceProblemChanged(text);
}

// Clearing the live batch also runs beginNextBatch(), so the state of an ended batch and its
// notice go with it. The title signal is sent even if the title was already empty.
void Roaster::clearAll()
{
    m_liveBatch->clear();
    m_referenceBatch->clear();
    setReferenceProblem(QString());
    m_title.clear();
    Q_EMIT windowTitleChanged(m_title);
}

void Roaster::setLiveTranslation(qlonglong t)
{
    if (t == m_liveTranslation)
        return;
    m_liveTranslation = t;
    Q_EMIT liveTranslationChanged(t);
}

// The live side is shifted for negative translations alone: -3000 gives 3000, while 3000 gives 0.
// Widening before the sign change keeps the smallest int from overflowing.
void Roaster::followTranslation(int t)
{
    setLiveTranslation(t <= 0 ? -qlonglong(t) : 0);
}

void Roaster::translateImmediately()
{
    m_translator->translateImmediately();
}

void Roaster::resetTranslation()
{
    m_translator->setTranslation(0);
}

void Roaster::setTableResolution(qlonglong skip)
{
    m_model->setTableResolution(skip);
}
