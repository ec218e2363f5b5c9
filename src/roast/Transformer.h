#pragma once

#include "Measurement.h"
#include "ReadingGap.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class CubicSpline;
class LinearCalibrator;
class LinearSplineInterpolator;

// The processing chain of one channel, built from the channel's settings
// group: calibration, control-point mapping, exponential smoothing and a
// time window of processed readings. At every sample tick it emits the
// window's regression line at the tick time and the line's slope as a rate.
class Transformer : public QObject
{
    Q_OBJECT

public:
    // A device silent for longer than this, whatever the window length, is
    // shown without a value, and the readings after the silence start a
    // fresh window: no line or rate reaches across the gap.
    static constexpr qint64 StaleReadingLimit = ReadingGap::SilenceBound; // ms
    // A tick gets a value only this long after the newest reading, or twice
    // the channel's own reading interval when that is longer: the line is
    // extrapolated across the wait for the next reading, never past it.
    static constexpr qint64 FreshReadingLimit = 1000; // ms

    explicit Transformer(const QString &settingsGroup);
    ~Transformer() override;

    // False when the channel's calibration has no span (equal measured
    // points): it then takes no reading and emits nothing.
    bool givesValues() const { return m_givesValues; }
    qint64 windowLength() const { return m_windowLength; }
    qint64 rateScale() const { return m_rateScale; }
    int windowSize() const { return int(m_window.size()); }
    // How long after the newest reading a tick still gets a value.
    qint64 freshFor() const;

Q_SIGNALS:
    void newData(Measurement m);
    void newRate(Measurement m);
    // No value follows the one emitted last until readings come again (the
    // readings stopped, or the device was lost): the series it feeds have a
    // gap from there. Once per stop.
    void gapBegins();
    // The channel fell silent for longer than the stale limit: what was last
    // emitted is no longer the channel's value. Once per silence.
    void readingsStopped();

public Q_SLOTS:
    void input(Measurement m);
    void produceNewData(qlonglong t);
    // The channel's device lost its hardware (or has it again): from a loss
    // on, ticks get no value until a reading comes after it.
    void setSourceLost(bool lost);

private:
    double calibrated(const Measurement &m);
    double rounded(double y) const;
    void restartWindow();
    void stopValues();

    double m_alpha = 1.0;
    Measurement m_previous;
    Measurement m_lastOutput;
    QList<Measurement> m_window; // oldest first
    qint64 m_windowLength = 0;
    qint64 m_rateScale = 1000;
    std::unique_ptr<LinearCalibrator> m_grossCalibration;
    std::unique_ptr<LinearSplineInterpolator> m_linearSpline;
    std::unique_ptr<CubicSpline> m_cubicSpline;
    QList<double> m_controlInputs;
    QList<double> m_controlOutputs;
    double m_linearWeight = 1.0;
    double m_offset = 0.0;
    bool m_clamp = false;
    double m_clampUpper = 0.0;
    double m_clampLower = 0.0;
    double m_precisionFactor = 1.0;
    bool m_limitPrecision = false;
    bool m_silent = false;
    // The spacings of the newest readings, newest last (those across a
    // silence left out): the channel's reading interval is the longest.
    QList<qint64> m_spacings;
    bool m_sourceLost = false;
    // No value was emitted since the last gap began (or ever).
    bool m_inGap = true;
    bool m_givesValues = true;
};
