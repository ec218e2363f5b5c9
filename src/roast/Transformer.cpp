/*
 * Turns a channel's raw readings into calibrated, smoothed values and their rate of change.
 * input() calibrates and smooths each reading and stores it in a time window; produceNewData() is
 * called separately with a time and emits what the window says for that moment, so output need not
 * coincide with readings. Both share the window and the gap flags: when readings stay away or
 * setSourceLost() reports a loss, values cease after a single gapBegins() and resume once a
 * reading makes the window current again.
 */
#include "Transformer.h"

#include "CubicSpline.h"
#include "LeastSquaresLine.h"
#include "LinearCalibrator.h"
#include "LinearSplineInterpolator.h"
#include "MachineSettings.h"

#include <QDebug>
#include <QSettings>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {
constexpr auto AtRoast = MachineSettings::Default::AtRoast;
}

Transformer::Transformer(const QString &settingsGroup) : QObject(nullptr)
{
    using MS = MachineSettings;
    QSettings settings;
    settings.beginGroup(settingsGroup);
    // Weights outside their editors' ranges make the smoothing diverge or
    // the calibration extrapolate.
    m_alpha = MS::boundedValue(settings, MS::EwmaAlpha, MS::MinimumEwmaAlpha, 1.0, AtRoast);
    m_windowLength = MS::milliseconds(settings, MS::SmoothingWindow, AtRoast);
    m_rateScale = MS::milliseconds(settings, MS::RateScale, AtRoast);
    m_limitPrecision = MS::value(settings, MS::LimitPrecision, AtRoast);
    m_precisionFactor = std::pow(10.0, MS::decimalPlaces(settings));
    if (MS::value(settings, MS::GrossCalibration, AtRoast)) {
        m_grossCalibration = std::make_unique<LinearCalibrator>();
        m_grossCalibration->setMeasuredLower(MS::doubleValue(settings, MS::MeasuredLower, AtRoast));
        m_grossCalibration->setMeasuredUpper(MS::doubleValue(settings, MS::MeasuredUpper, AtRoast));
        m_grossCalibration->setMappedLower(MS::doubleValue(settings, MS::MappedLower, AtRoast));
        m_grossCalibration->setMappedUpper(MS::doubleValue(settings, MS::MappedUpper, AtRoast));
        // Without a span there is no line to map by. input() then refuses each reading, so the
        // window stays empty and produceNewData() emits nothing.
        if (!m_grossCalibration->hasSpan()) {
            m_givesValues = false;
            qWarning().noquote().nospace()
                << "Transformer: " << settingsGroup << ": the calibration has no span (MeasuredLower and "
                << "MeasuredUpper are both " << m_grossCalibration->measuredLower()
                << "); the channel gives no value";
        }
        m_clamp = MS::value(settings, MS::Clamp, AtRoast);
        m_grossCalibration->setClosedRange(m_clamp);
        if (m_clamp) {
            m_clampUpper = m_grossCalibration->mappedUpper();
            m_clampLower = m_grossCalibration->mappedLower();
        }
    }
    m_linearWeight = MS::boundedValue(settings, MS::LinearWeight, 0.0, 1.0, AtRoast);
    settings.endGroup();

    for (const MS::ControlPoint &point : MS::controlPoints(settingsGroup)) {
        m_controlInputs.append(point.input);
        m_controlOutputs.append(point.output);
    }
    const qsizetype n = m_controlInputs.size();
    // One point cannot define a slope, so it becomes a plain shift: a point mapping 200 to 203
    // adds 3 to every reading.
    if (n == 1)
        m_offset = m_controlOutputs.first() - m_controlInputs.first();
    if (n > 1 && m_linearWeight > 0.0) {
        m_linearSpline = std::make_unique<LinearSplineInterpolator>();
        for (qsizetype i = 0; i < n; ++i)
            m_linearSpline->addPoint(m_controlInputs.at(i), m_controlOutputs.at(i));
        m_linearSpline->makeCalibrators();
    }
    if (n > 2 && m_linearWeight < 1.0)
        m_cubicSpline = std::make_unique<CubicSpline>(m_controlInputs, m_controlOutputs);
}

Transformer::~Transformer() = default;

double Transformer::calibrated(const Measurement &m)
{
    const double v = m_grossCalibration ? m_grossCalibration->map(m.value) : m.value;
    const Measurement shifted(m.time, v + m_offset);
    // The two mappings run side by side on the same input and are blended.
    const double a = m_linearSpline ? m_linearSpline->input(shifted).value : shifted.value;
    const double b = m_cubicSpline ? m_cubicSpline->map(shifted).value : a;
    // With a weight of 0.25, a linear result of 200 and a cubic one of 204 blend to 203.
    return a * m_linearWeight + (1.0 - m_linearWeight) * b;
}

namespace {
// Enough spacings to see the channel's interval through a reading that came early.
constexpr qsizetype SpacingsKept = 4;
} // namespace

// Clearing m_previous and m_lastOutput keeps smoothing and rate from reaching across the gap. The
// spacings stay, since the channel's usual interval still holds.
void Transformer::restartWindow()
{
    m_window.clear();
    m_previous = Measurement();
    m_lastOutput = Measurement();
}

// Takes the longest kept spacing, so one early reading does not shorten the allowance: spacings of
// 1000, 200 and 1000 ms give 2000 ms before clamping. With none known yet, the lower limit
// applies.
qint64 Transformer::freshFor() const
{
    const qint64 interval = m_spacings.isEmpty() ? 0 : *std::max_element(m_spacings.cbegin(), m_spacings.cend());
    return std::clamp(2 * interval, FreshReadingLimit, StaleReadingLimit);
}

void Transformer::input(Measurement m)
{
    if (!m_givesValues)
        return;
    // A repeated time adds nothing to the line's fit. The check comes before the loss flag is
    // cleared, so a repeat does not count as the device's return.
    if (!m_window.isEmpty() && m_window.last().time == m.time)
        return;
    qint64 spacing = 0;
    if (std::exchange(m_sourceLost, false)) {
        // The device delivers again: nothing from before the loss carries over.
        restartWindow();
    } else if (!m_window.isEmpty()) {
        spacing = m.time - m_window.last().time;
        if (spacing > StaleReadingLimit) {
            restartWindow();
            spacing = 0;
        }
    }
    double x = calibrated(m);
    // A time of 0 marks that there is no previous reading. Otherwise, with an alpha of 0.5, a
    // reading of 210 after a smoothed 200 gives 205.
    if (m_previous.time > 0)
        x = x * m_alpha + (1.0 - m_alpha) * m_previous.value;
    // Checked before m_previous is set: a value that is not finite would spread through the
    // smoothing into the readings after it.
    if (!std::isfinite(x)) {
        qWarning() << "Transformer: dropped a reading that processes to no number at" << m.time
                   << "ms";
        return;
    }
    if (spacing > 0) {
        m_spacings.append(spacing);
        if (m_spacings.size() > SpacingsKept)
            m_spacings.removeFirst();
    }
    m_previous = Measurement(m.time, x);
    m_window.append(m_previous);
    const qint64 oldestKept = m.time - m_windowLength;
    // Two readings stay however old they are, so a window shorter than the reading interval still
    // has a line to fit.
    while (m_window.size() > 2 && m_window.first().time < oldestKept)
        m_window.removeFirst();
}

void Transformer::setSourceLost(bool lost)
{
    // A device that is back is current again with its next reading.
    if (!lost)
        return;
    // The flag stays set until input() accepts a reading, which then starts a fresh window.
    m_sourceLost = true;
    stopValues();
}

// The flag makes a gap announced once, however often this is called; the next value emitted clears
// it.
void Transformer::stopValues()
{
    if (!std::exchange(m_inGap, true))
        Q_EMIT gapBegins();
}

// With a factor of 10, 93.46 becomes 93.5.
double Transformer::rounded(double y) const
{
    return m_limitPrecision ? std::round(y * m_precisionFactor) / m_precisionFactor : y;
}

void Transformer::produceNewData(qlonglong t)
{
    if (m_window.isEmpty())
        return;
    const qint64 silence = t - m_window.last().time;
    if (m_sourceLost || silence > freshFor()) {
        // No reading came when one was due, or none can come: emit nothing
        // rather than extrapolate.
        stopValues();
        // Comes later than the gap, after the longer limit, and once per silence; m_silent is
        // reset when readings are fresh again.
        if (silence > StaleReadingLimit && !std::exchange(m_silent, true))
            Q_EMIT readingsStopped();
        return;
    }
    m_silent = false;

    // A single reading has no slope, so its value is held. The rate needs an earlier output at a
    // different time, which also avoids dividing by zero.
    if (m_window.size() == 1) {
        const double y = rounded(m_window.first().value);
        if (!std::isfinite(y)) {
            qWarning() << "Transformer: the reading gives no number at" << t << "ms";
            return;
        }
        Q_EMIT newData(Measurement(t, y));
        m_inGap = false;
        if (m_lastOutput.time > 0 && t != m_lastOutput.time)
            Q_EMIT newRate(Measurement(t, double(m_rateScale) * (y - m_lastOutput.value)
                                              / double(t - m_lastOutput.time)));
        m_lastOutput = Measurement(t, y);
        return;
    }

    const LeastSquaresLine line = LeastSquaresLine::fit(m_window.cbegin(), m_window.cend());
    double y = line.at(t);
    // The line can overshoot the range between or beyond its readings, so its result is clamped
    // too: with an upper bound of 500, 503 becomes 500. The rate still comes from the unclamped
    // slope.
    if (m_clamp) {
        if (y < m_clampLower)
            y = m_clampLower;
        else if (y > m_clampUpper)
            y = m_clampUpper;
    }
    y = rounded(y);
    // The slope is per millisecond: 0.001 with a scale of 60000 ms gives a rate of 60.
    const double rate = line.slope * double(m_rateScale);
    // Both are checked before either is emitted, so a value never goes out here without its rate.
    if (!std::isfinite(y) || !std::isfinite(rate)) {
        qWarning() << "Transformer: the window's line gives no number at" << t << "ms";
        return;
    }
    Q_EMIT newData(Measurement(t, y));
    m_inGap = false;
    m_lastOutput = Measurement(t, y);
    Q_EMIT newRate(Measurement(t, rate));
}
