#include "RangeTimer.h"

#include "Batch.h"
#include "MachineSettings.h"
#include "NoteColumn.h"
#include "OffsetClock.h"
#include "ValueColumn.h"

#include <QDebug>
#include <QPromise>
#include <QThreadPool>

namespace {

QString numberText(double value)
{
    return QString::number(value, 'f', 1);
}

QString percentText(double value)
{
    return numberText(value) + QLatin1Char('%');
}

// A share in percent, 0 when there is nothing to share.
double percentOf(double part, double whole)
{
    return whole == 0.0 ? 0.0 : part / whole * 100.0;
}

} // namespace

RangeTimer::RangeTimer(const QString &settingsGroup, bool isChild)
    : m_settingsGroup(settingsGroup), m_range(RangeSettings::read(settingsGroup))
{
    // A child gets no child of its own, so a range that names itself, or two that name each other,
    // cannot build timers without end.
    if (m_range.showModifiedPercent && !isChild && !m_range.mpRange.isEmpty()) {
        const QString machine = MachineSettings::machineKeyOfGroup(settingsGroup);
        m_child = std::make_unique<RangeTimer>(
            MachineSettings::rangeGroup(machine, m_range.mpRange), true);
        // The modified percentage reads the child's reference duration.
        connect(m_child.get(), &RangeTimer::referenceChanged, this, &RangeTimer::updateText);
    }
    updateText();
    m_runTimer.setInterval(100);
    m_afterTimer.setInterval(100);
    connect(&m_runTimer, &QTimer::timeout, this, &RangeTimer::updateTimer);
    connect(&m_afterTimer, &QTimer::timeout, this, &RangeTimer::updatePercentage);
    connect(&m_referenceWatcher, &QFutureWatcherBase::finished, this, [this] {
        // A future can also finish without a result, when it is cancelled, and result() would then
        // have nothing to return.
        if (m_referenceWatcher.future().resultCount() > 0)
            applyReference(m_referenceWatcher.result());
    });
}

RangeTimer::~RangeTimer() = default;

template <typename Action>
void RangeTimer::onChain(Action action)
{
    action(*this);
    if (m_child)
        action(*m_child);
}

// 125000 ms gives "2:05": 2 whole minutes, then 125 % 60 = 5 padded to two digits. Fractions of a
// second are dropped.
QString RangeTimer::durationText(qint64 duration)
{
    return QStringLiteral("%1:%2").arg(duration / 60000).arg((duration / 1000) % 60, 2, 10,
                                                             QLatin1Char('0'));
}

qint64 RangeTimer::now() const
{
    return m_clock ? m_clock->elapsed() : 0;
}

// The clock is held by plain pointer and not owned, so it must outlive this timer and its child,
// or be replaced first.
void RangeTimer::setClock(OffsetClock *clock)
{
    onChain([clock](RangeTimer &timer) { timer.m_clock = clock; });
}

void RangeTimer::setReferenceBatch(Batch *batch)
{
    // Without this the former batch would still trigger measurements, and setting the same batch
    // twice would connect it twice.
    if (m_referenceBatch)
        disconnect(m_referenceBatch, &Batch::batchLoaded, this,
                   &RangeTimer::updateReferenceDuration);
    m_referenceBatch = batch;
    if (batch)
        connect(batch, &Batch::batchLoaded, this, &RangeTimer::updateReferenceDuration);
    updateReferenceDuration();
    if (m_child)
        m_child->setReferenceBatch(batch);
}

void RangeTimer::setLiveBatch(Batch *batch)
{
    // Cuts the connections from the old sources to this timer; a source already destroyed has a
    // null QPointer and is skipped.
    for (QObject *source : {static_cast<QObject *>(m_liveBatch.data()),
                            static_cast<QObject *>(m_liveValueColumn.data()),
                            static_cast<QObject *>(m_liveNoteColumn.data())}) {
        if (source)
            source->disconnect(this);
    }
    m_liveValueColumn = nullptr;
    m_liveNoteColumn = nullptr;
    // The child hears every reading and note first: the modified percentage
    // of this timer's line depends on the child's live figures.
    if (m_child)
        m_child->setLiveBatch(batch);
    m_liveBatch = batch;
    if (!batch)
        return;

    connect(batch, &Batch::batchLoaded, this, &RangeTimer::clearLive);
    const bool threshold = m_range.hasThresholdCondition();
    const bool note = m_range.hasNoteCondition();
    if (threshold || note) {
        // A note range still watches the channel, for its live rate.
        m_liveValueColumn = qobject_cast<ValueColumn *>(batch->columnByName(m_range.channel));
        if (m_liveValueColumn)
            connect(m_liveValueColumn, &ValueColumn::measurementReceived, this,
                    &RangeTimer::receiveNewMeasurement);
    }
    if (note && batch->columns() > 0) {
        m_liveNoteColumn = qobject_cast<NoteColumn *>(batch->column(batch->columns() - 1));
        if (m_liveNoteColumn)
            connect(m_liveNoteColumn, &NoteColumn::noteReceived, this,
                    &RangeTimer::receiveNewNote);
    }
}

void RangeTimer::updateReferenceDuration()
{
    // Both measurements run in the pool and may finish in either order; the child's
    // referenceChanged redraws this line if its result comes last.
    if (m_child)
        m_child->updateReferenceDuration();
    if (!m_referenceBatch)
        return;

    const quint64 generation = ++m_referenceGeneration;
    const RangeReference reference(*m_referenceBatch, m_range, m_rateScale);
    // QPromise cannot be copied, so the task shares it by pointer. The lambda holds no reference
    // to the timer, which may be gone before the measurement ends.
    auto promise = std::make_shared<QPromise<ReferenceOutcome>>();
    promise->start();
    // Watching the new task drops whatever the previous one still delivers.
    m_referenceWatcher.setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise, reference, generation] {
        promise->addResult(ReferenceOutcome{generation, reference.measure()});
        promise->finish();
    });
}

void RangeTimer::applyReference(const ReferenceOutcome &outcome)
{
    if (outcome.generation != m_referenceGeneration)
        return; // a newer measurement is under way
    const RangeReference::Result &result = outcome.result;
    m_referenceLength = result.length;
    m_referenceDuration = result.duration;
    m_hasReference = result.found;
    // A figure the new reference does not give is not that of the one before.
    m_referenceRate = result.rate;
    m_referencePercent = result.percent;
    updateText();
    Q_EMIT referenceChanged();
}

void RangeTimer::startRange(bool withBatch)
{
    m_active = true;
    const qint64 t = now();
    m_liveStart = t;
    m_liveEnd = t;
    m_liveElapsed = withBatch ? 0 : t - m_batchStart;
    // The figures of a range run before are not this one's.
    m_liveRate.reset();
    m_livePercent.reset();
    m_runTimer.start();
    m_afterTimer.stop();
    Q_EMIT activeChanged(true);
}

void RangeTimer::endRange()
{
    m_active = false;
    const qint64 t = now();
    m_liveEnd = t;
    m_liveElapsed = t - m_batchStart;
    m_runTimer.stop();
    m_afterTimer.start();
    Q_EMIT activeChanged(false);
}

void RangeTimer::recordingChanged(bool recording)
{
    onChain([recording](RangeTimer &timer) {
        if (recording == timer.m_recording)
            return;
        if (recording && timer.m_range.startOnBatch) {
            timer.startRange(true);
            timer.updateText();
        }
        if (!recording) {
            if (timer.m_active) {
                timer.endRange();
                timer.updateText();
            }
            // No threshold exceeds NoValue, so a reading that follows directly cannot pass as a
            // rising crossing.
            timer.m_previousValue = NoValue;
        }
        timer.m_recording = recording;
    });
}

void RangeTimer::receiveBatchReset(qlonglong reset)
{
    onChain([reset](RangeTimer &timer) { timer.m_batchStart = reset; });
}

void RangeTimer::receiveNewMeasurement(Measurement m)
{
    if (m_recording) {
        // A rising crossing: the previous value below the threshold, this one
        // at or above it.
        if (m_range.startOnThreshold && !m_active && m.time > m_range.skip
            && m_range.startValue > m_previousValue && m.value >= m_range.startValue)
            startRange(false);
        // The minimum is checked in batch time: a range started at 60000 with a minDuration of
        // 30000 ends at the earliest on a reading at 90000.
        if (m_active && m_range.endOnThreshold && m_range.endValue > m_previousValue
            && m.value >= m_range.endValue
            && m.time >= (m_liveStart - m_batchStart) + m_range.minDuration)
            endRange();
        if (m_active)
            updateLiveRate();
        updateText();
    }
    // Stored outside recording too, so the first recorded reading is compared with the one before
    // it.
    m_previousValue = m.value;
}

void RangeTimer::receiveNewNote(Note n)
{
    if (!m_recording)
        return;
    bool started = false;
    if (m_range.startOnNote && !m_active && n.text == m_range.startNote) {
        startRange(false);
        started = true;
    }
    if (m_range.endOnNote && m_active && n.text == m_range.endNote
        && n.time >= (m_liveStart - m_batchStart) + m_range.minDuration) {
        // These are the steps of endRange with the rate worked out in between, once m_liveEnd is
        // set and before activeChanged goes out.
        m_active = false;
        m_liveEnd = now();
        m_liveElapsed = m_liveEnd - m_batchStart;
        updateLiveRate();
        m_runTimer.stop();
        m_afterTimer.start();
        Q_EMIT activeChanged(false);
        updateText();
        return;
    }
    if (started)
        updateText();
}

void RangeTimer::updateTimer()
{
    onChain([](RangeTimer &timer) {
        // The child can run while this timer does not, and the reverse, so each is checked by
        // itself.
        if (!timer.m_active)
            return;
        timer.m_liveEnd = timer.now();
        timer.m_liveElapsed = timer.m_liveEnd - timer.m_batchStart;
        timer.updateText();
    });
}

void RangeTimer::updatePercentage()
{
    // Zero marks a range that has not run or was reset by clearLive.
    if (!m_recording || m_liveStart == 0 || m_liveEnd == 0)
        return;
    // The range's length stands still while the batch goes on, so its share falls: 90 s are 30 %
    // after 300 s and 15 % after 600 s.
    m_liveElapsed = now() - m_batchStart;
    updateText();
}

void RangeTimer::clearLive()
{
    onChain([](RangeTimer &timer) {
        // What was measured on the readings cleared goes with them.
        timer.m_liveRate.reset();
        timer.m_livePercent.reset();
        // A range that runs while the batch being roasted is cleared goes on
        // in that batch, timed from where it began as the batch timer and
        // the columns are; zeroed, it would count from the session's start.
        if (!timer.m_active) {
            timer.m_liveElapsed = 0;
            timer.m_liveStart = 0;
            timer.m_liveEnd = 0;
        }
        timer.updateText();
    });
}

void RangeTimer::updateLiveRate()
{
    if (m_child)
        m_child->updateLiveRate();
    if (m_range.channel.isEmpty() || !m_liveBatch)
        return;
    auto *column = qobject_cast<ValueColumn *>(m_liveBatch->columnByName(m_range.channel));
    if (!column)
        return;

    const QVariant startValue = column->valueAt(m_liveStart - m_batchStart);
    QVariant endValue = m_previousValue;
    if (m_previousValue > 10000.0) { // no reading yet
        const qint64 end = qMin(m_liveEnd - m_batchStart, column->maxTime());
        endValue = column->valueAt(end);
        qDebug() << "Replacing" << m_previousValue << "with" << endValue.toDouble();
    }
    const qint64 duration = m_liveEnd - m_liveStart;
    if (duration <= 0)
        return;
    // No value at an end of the range (the series started later, or had a
    // gap there): no rate rather than one measured from 0.
    if (startValue.isValid() && endValue.isValid())
        m_liveRate = double(m_rateScale) * (endValue.toDouble() - startValue.toDouble())
            / double(duration);
    else
        m_liveRate.reset();
}

void RangeTimer::updateText()
{
    if (m_liveElapsed > 0)
        m_livePercent = percentOf(double(m_liveEnd - m_liveStart), double(m_liveElapsed));

    const QString none = tr("-");
    const QString referenceDuration = m_hasReference ? durationText(m_referenceDuration) : none;
    const QString referenceRate =
        m_hasReference && m_referenceRate ? numberText(*m_referenceRate) : none;
    const QString referencePercent =
        m_hasReference && m_referencePercent ? percentText(*m_referencePercent) : none;

    // One substitution pass, so a name holding "%1" shows as typed.
    QString line = QStringLiteral("%1: %2/%3")
                       .arg(m_range.name, durationText(qint32(m_liveEnd - m_liveStart)),
                            referenceDuration);
    const QString part = QStringLiteral(" | %1/%2");
    if (m_range.showRate)
        line += part.arg(m_liveRate ? numberText(*m_liveRate) : none, referenceRate);
    if (m_range.showPercent)
        line += part.arg(m_livePercent ? percentText(*m_livePercent) : none, referencePercent);
    if (m_range.showModifiedPercent && m_child) {
        const qint64 childLive = m_child->m_liveEnd - m_child->m_liveStart;
        qint64 excluded = 0;
        QString reference;
        switch (m_range.mpMode) {
        case RangeSettings::Substitute:
            excluded = childLive - m_child->m_referenceDuration;
            reference = referencePercent;
            break;
        case RangeSettings::Exclude:
            excluded = childLive;
            reference = m_hasReference
                ? percentText(percentOf(double(m_referenceDuration),
                                        double(m_referenceLength - m_child->m_referenceDuration)))
                : none;
            break;
        default:
            break;
        }
        // As the plain percentage: none until the live range has a batch time.
        const QString live = m_liveElapsed == 0
            ? none
            : percentText(percentOf(double(m_liveEnd - m_liveStart), double(m_liveElapsed - excluded)));
        line += part.arg(live, reference);
    }

    if (line == m_text)
        return;
    m_text = line;
    Q_EMIT textChanged(m_text);
}
