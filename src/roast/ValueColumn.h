#pragma once

#include "BatchColumn.h"
#include "Measurement.h"

#include <optional>

// A series of readings in arrival order; callers append in non-decreasing
// time order. Values between readings are interpolated linearly, however far
// apart they are, except across a gap the series was given (markGap()),
// where there is no value.
class ValueColumn : public BatchColumn
{
    Q_OBJECT

public:
    explicit ValueColumn(const QString &name);

    QVariant valueAt(qint64 time) const override;
    qint64 maxTime() const override;
    SeriesType type() const override { return m_seriesType; }

    // The first time after `from` at which the series rises through `x`
    // (previous value below x, current value at or above it), on a 1 ms
    // grid; maxTime() when it never does. A missing value counts as 0.
    qint64 findRisingCrossing(double x, qint64 from) const;

    const QList<Measurement> &samples() const { return m_samples; }
    // The positions among samples() of the readings that follow a gap, ascending.
    const QList<qsizetype> &readingsAfterGaps() const { return m_afterGaps; }
    // Whether a gap in the readings lies between the times a and b (a < b):
    // a line from a to b would cross time without readings.
    bool hasGapBetween(qint64 a, qint64 b) const;
    // Where a mark at `time` stands on the series: its value there, or,
    // where it has none, the last reading before `time` (in a gap, or after
    // the series ends), or the first reading when `time` comes before it.
    // Nothing when the series has no readings.
    std::optional<double> standingValueAt(qint64 time) const;

    // valueAt() at non-decreasing times, read in one forward walk over the
    // readings rather than a search per time: a graph samples a series once
    // per pixel. The column must not change while it is read.
    class ForwardReader
    {
    public:
        explicit ForwardReader(const ValueColumn &column)
            : m_samples(column.m_samples), m_afterGaps(column.m_afterGaps)
        {
        }
        // valueAt(time) as a double; nothing where valueAt() is invalid.
        // `time` is not below the one asked for before.
        std::optional<double> valueAt(qint64 time);

    private:
        const QList<Measurement> &m_samples;
        const QList<qsizetype> &m_afterGaps;
        qsizetype m_next = 0; // no reading before it is later than the times asked for
    };

Q_SIGNALS:
    void measurementReceived(const Measurement &m);

public Q_SLOTS:
    void clear() override;
    void input(const Measurement &m);
    // No reading follows the newest one until the next input(): the series
    // has a gap from it to that reading. Nothing to mark without readings.
    void markGap();
    void setType(SeriesType t);

private:
    // The value valueAt() gives at time t, as a double (a missing value is 0).
    double valueOrZeroAt(qint64 t) const;

    QList<Measurement> m_samples;
    // The readings that come after a gap, by position, ascending.
    QList<qsizetype> m_afterGaps;
    // A gap was marked after the newest reading.
    bool m_gapPending = false;
    SeriesType m_seriesType = SeriesType::Temperature;
};
