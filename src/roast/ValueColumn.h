#pragma once

#include "BatchColumn.h"
#include "Measurement.h"

#include <optional>

// A series of readings in arrival order; callers append in non-decreasing
// time order. Values between readings are interpolated linearly, except
// across a gap in the readings (ReadingGap), where there is no value.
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
    // Whether a gap in the readings lies between the times a and b (a < b):
    // a line from a to b would cross time without readings.
    bool hasGapBetween(qint64 a, qint64 b) const;

    // valueAt() at non-decreasing times, read in one forward walk over the
    // readings rather than a search per time: a graph samples a series once
    // per pixel. The column must not change while it is read.
    class ForwardReader
    {
    public:
        explicit ForwardReader(const ValueColumn &column) : m_samples(column.m_samples) {}
        // valueAt(time) as a double; nothing where valueAt() is invalid.
        // `time` is not below the one asked for before.
        std::optional<double> valueAt(qint64 time);

    private:
        const QList<Measurement> &m_samples;
        qsizetype m_next = 0; // no reading before it is later than the times asked for
    };

Q_SIGNALS:
    void measurementReceived(const Measurement &m);

public Q_SLOTS:
    void clear() override;
    void input(const Measurement &m);
    void setType(SeriesType t);

private:
    // The value valueAt() gives at time t, as a double (a missing value is 0).
    double valueOrZeroAt(qint64 t) const;

    QList<Measurement> m_samples;
    // The readings that come after a gap, by position, ascending.
    QList<qsizetype> m_afterGaps;
    SeriesType m_seriesType = SeriesType::Temperature;
};
