/*
 * Turns the batch clock, the cooling clock and the length of the reference batch into texts sent
 * out by signals. The tick timer calls update(), which compares whole seconds, so ten ticks a
 * second do not mean ten signals. startBatch() counts from a reset clock, stopBatch() freezes the
 * elapsed time and begins the cooling countdown, and resumeBatch() counts on without a reset.
 * resetBatch() has an effect only while no batch is counting.
 */
#include "TimerIndicatorModel.h"

#include "Batch.h"
#include "OffsetClock.h"
#include "Roaster.h"
#include "TimerDisplay.h"

TimerIndicatorModel::TimerIndicatorModel(Roaster *roaster)
    : m_roaster(roaster),
      m_batchClock(roaster->batchClock()),
      m_coolingClock(roaster->coolingClock())
{
    connect(&m_tickTimer, &QTimer::timeout, this, &TimerIndicatorModel::update);
    m_tickTimer.start(TickInterval);
    Batch *reference = roaster->referenceBatch();
    connect(reference, &Batch::batchLoaded, this, [this, reference] {
        m_profileEnd = reference->maxTime() / 1000;
        refreshEndTexts();
    });
}

QWidget *TimerIndicatorModel::createDisplay()
{
    return new TimerDisplay(this);
}

QString TimerIndicatorModel::endText() const
{
    return formatTime(translationSeconds() + m_profileEnd);
}

QString TimerIndicatorModel::remainingText() const
{
    // With a profile end of 600 s, a translation of 30 s and 200 s elapsed, 430 s remain, shown as
    // "07:10". At 640 s elapsed the result is "-00:10".
    return formatTime(m_profileEnd + translationSeconds() - m_elapsed);
}

QString TimerIndicatorModel::translationText() const
{
    return formatTime(translationSeconds());
}

QString TimerIndicatorModel::formatTime(qint64 seconds)
{
    // The sign is taken off first because the remainder of a negative number is negative too: -75
    // becomes 75, then "01:15", then "-01:15".
    const qint64 magnitude = seconds < 0 ? -seconds : seconds;
    const QString text = QStringLiteral("%1:%2")
                             .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
                             .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
    return seconds < 0 ? QLatin1Char('-') + text : text;
}

void TimerIndicatorModel::refreshEndTexts()
{
    Q_EMIT endTextChanged(endText());
    Q_EMIT remainingTextChanged(remainingText());
}

QList<RangeTimer *> TimerIndicatorModel::rangeTimers() const
{
    return m_roaster->rangeTimers();
}

void TimerIndicatorModel::startBatch()
{
    if (m_counting)
        return;
    m_batchClock->reset();
    m_counting = true;
    update();
}

void TimerIndicatorModel::stopBatch()
{
    m_counting = false;
    // Set to the full period, so that update() emits nothing more until the first second of
    // cooling has passed.
    m_cooling = CoolingPeriod;
    m_coolingClock->reset();
    m_coolingActive = true;
    Q_EMIT coolingTextChanged(formatTime(CoolingPeriod));
}

void TimerIndicatorModel::resetBatch()
{
    if (m_counting)
        return;
    m_elapsed = 0;
    Q_EMIT batchTextChanged(formatTime(0));
}

void TimerIndicatorModel::resumeBatch()
{
    if (m_counting)
        return;
    // The batch clock keeps its own reading here, unlike in startBatch().
    m_counting = true;
    update();
}

void TimerIndicatorModel::update()
{
    if (m_counting) {
        const qint64 seconds = m_batchClock->elapsed() / 1000;
        if (seconds != m_elapsed) {
            m_elapsed = seconds;
            Q_EMIT batchTextChanged(formatTime(seconds));
            Q_EMIT remainingTextChanged(remainingText());
        }
    }
    if (m_coolingActive) {
        const qint64 coolingElapsed = m_coolingClock->elapsed();
        // The elapsed part is rounded down to whole seconds: after 1500 ms, 239 s are left.
        qint64 left = CoolingPeriod - coolingElapsed / 1000;
        if (left != m_cooling) {
            // A late tick never shows a negative countdown.
            if (coolingElapsed >= CoolingPeriod * 1000) {
                m_coolingActive = false;
                left = 0;
            }
            m_cooling = left;
            Q_EMIT coolingTextChanged(formatTime(left));
        }
    }
}

void TimerIndicatorModel::setTranslation(qlonglong t)
{
    // Kept in milliseconds; the texts use whole seconds cut towards zero, so -1500 ms counts as -1
    // s.
    m_translation = t;
    Q_EMIT translationTextChanged(translationText());
    Q_EMIT remainingTextChanged(remainingText());
    Q_EMIT endTextChanged(endText());
}
