#include "ValueColumn.h"

#include <algorithm>
#include <utility>

namespace {

// Linear interpolation between two readings, the times taken as doubles.
double interpolate(const Measurement &a, const Measurement &b, qint64 t)
{
    return (b.value - a.value) * (double(t) - double(a.time)) / (double(b.time) - double(a.time))
        + a.value;
}

// The index of the first reading at or after t among [low, high), or high;
// the readings before low are earlier than t, those from high on are not.
qsizetype firstReadingIn(const QList<Measurement> &samples, qsizetype low, qsizetype high,
                         qint64 t)
{
    const auto begin = samples.cbegin();
    const auto found = std::lower_bound(begin + low, begin + high, t,
                                        [](const Measurement &m, qint64 time) {
                                            return m.time < time;
                                        });
    return found - begin;
}

qsizetype firstReading(const QList<Measurement> &samples, qint64 t)
{
    return firstReadingIn(samples, 0, samples.size(), t);
}

// The same from `from`, before which every reading is earlier than t.
// Galloping ahead first keeps a walk at increasing times cheap however many
// readings each step passes.
qsizetype firstReadingFrom(const QList<Measurement> &samples, qsizetype from, qint64 t)
{
    const qsizetype count = samples.size();
    qsizetype low = from;
    qsizetype high = from;
    for (qsizetype stride = 1; high < count && samples.at(high).time < t; stride *= 2) {
        low = high + 1;
        high = from + stride;
    }
    return firstReadingIn(samples, low, qMin(high, count), t);
}

// The value at t given the first reading at or after it: that reading's own
// value at its time, interpolated from the reading before otherwise, nothing
// before the first reading or after the last.
std::optional<double> interpolatedGivenNextReading(const QList<Measurement> &samples,
                                                   qsizetype found, qint64 t)
{
    if (found == samples.size())
        return std::nullopt;
    const Measurement &b = samples.at(found);
    if (b.time == t)
        return b.value;
    if (found == 0)
        return std::nullopt;
    return interpolate(samples.at(found - 1), b, t);
}

// The same, with nothing inside a gap in the readings; `afterGaps` lists the
// readings that follow one.
std::optional<double> valueGivenNextReading(const QList<Measurement> &samples,
                                            const QList<qsizetype> &afterGaps, qsizetype found,
                                            qint64 t)
{
    if (found > 0 && found < samples.size() && samples.at(found).time != t
        && std::binary_search(afterGaps.cbegin(), afterGaps.cend(), found))
        return std::nullopt;
    return interpolatedGivenNextReading(samples, found, t);
}

} // namespace

ValueColumn::ValueColumn(const QString &name) : BatchColumn(name) {}

QVariant ValueColumn::valueAt(qint64 time) const
{
    const std::optional<double> value =
        valueGivenNextReading(m_samples, m_afterGaps, firstReading(m_samples, time), time);
    return value ? QVariant(*value) : QVariant();
}

std::optional<double> ValueColumn::standingValueAt(qint64 time) const
{
    if (m_samples.isEmpty())
        return std::nullopt;
    const qsizetype found = firstReading(m_samples, time);
    if (const std::optional<double> value = valueGivenNextReading(m_samples, m_afterGaps, found, time))
        return value;
    return m_samples.at(found == 0 ? 0 : found - 1).value;
}

std::optional<double> ValueColumn::ForwardReader::valueAt(qint64 time)
{
    m_next = firstReadingFrom(m_samples, m_next, time);
    return valueGivenNextReading(m_samples, m_afterGaps, m_next, time);
}

// A search for a crossing bridges gaps: the series went through the
// threshold somewhere in one, and counting a gap as 0 would make a rise of
// every reading after it.
double ValueColumn::valueOrZeroAt(qint64 t) const
{
    return interpolatedGivenNextReading(m_samples, firstReading(m_samples, t), t).value_or(0.0);
}

bool ValueColumn::hasGapBetween(qint64 a, qint64 b) const
{
    // The first reading after a gap that ends after a; its gap begins before b?
    const auto after = std::lower_bound(m_afterGaps.cbegin(), m_afterGaps.cend(), a,
                                        [this](qsizetype k, qint64 time) {
                                            return m_samples.at(k).time <= time;
                                        });
    return after != m_afterGaps.cend() && m_samples.at(*after - 1).time < b;
}

qint64 ValueColumn::maxTime() const
{
    return m_samples.isEmpty() ? 0 : m_samples.constLast().time;
}

// The answer is that of stepping 1 ms at a time from `from` to maxTime()
// and comparing each value with the one before, but the series is walked one
// piece at a time: a reading, the stretch before the first reading (no value,
// so 0), or the open stretch between two readings. Along such a stretch the
// interpolated values, computed exactly as valueAt() does, are monotonic
// (every rounding step preserves order), so its last value tells whether it
// reaches the threshold, and a binary search finds the first millisecond
// that does.
qint64 ValueColumn::findRisingCrossing(double x, qint64 from) const
{
    const qint64 end = maxTime();
    if (from >= end)
        return end;
    double previous = valueOrZeroAt(from);
    qint64 t = from + 1;
    const qsizetype count = m_samples.size();
    qsizetype next = firstReading(m_samples, t);
    while (t <= end && next < count) {
        const Measurement &b = m_samples.at(next);
        if (b.time == t) {
            if (previous < x && x <= b.value)
                return t;
            previous = b.value;
            ++t;
            while (next < count && m_samples.at(next).time < t)
                ++next;
            continue;
        }
        const qint64 last = std::min(b.time - 1, end);
        if (next == 0) {
            if (previous < x && x <= 0.0)
                return t;
            previous = 0.0;
        } else {
            const Measurement &a = m_samples.at(next - 1);
            const double atLast = interpolate(a, b, last);
            if (b.value - a.value >= 0.0) {
                if (atLast >= x) {
                    qint64 low = t;
                    qint64 high = last; // the first time at or above x lies in [low, high]
                    while (low < high) {
                        const qint64 middle = low + (high - low) / 2;
                        if (interpolate(a, b, middle) >= x)
                            high = middle;
                        else
                            low = middle + 1;
                    }
                    if (low > t || previous < x)
                        return low;
                }
            } else if (previous < x && x <= interpolate(a, b, t)) {
                return t; // a falling stretch can only cross at its first millisecond
            }
            previous = atLast;
        }
        t = last + 1;
    }
    return end;
}

void ValueColumn::clear()
{
    m_samples.clear();
    m_afterGaps.clear();
    m_gapPending = false;
    Q_EMIT maxTimeChanged(0);
}

void ValueColumn::input(const Measurement &m)
{
    if (std::exchange(m_gapPending, false))
        m_afterGaps.append(m_samples.size());
    m_samples.append(m);
    Q_EMIT maxTimeChanged(m.time);
    Q_EMIT newTimeWithIndex(m.time, columnIndex());
    Q_EMIT measurementReceived(m);
}

void ValueColumn::markGap()
{
    if (!m_samples.isEmpty())
        m_gapPending = true;
}

void ValueColumn::setType(SeriesType t)
{
    m_seriesType = t;
}
