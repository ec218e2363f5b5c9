#include "ValueColumn.h"

#include <algorithm>

namespace {

bool isBefore(const Measurement &m, qint64 t)
{
    return m.time < t;
}

// Linear interpolation between two readings, the times taken as doubles.
double interpolate(const Measurement &a, const Measurement &b, qint64 t)
{
    return (b.value - a.value) * (double(t) - double(a.time)) / (double(b.time) - double(a.time))
        + a.value;
}

} // namespace

ValueColumn::ValueColumn(const QString &name) : BatchColumn(name) {}

QVariant ValueColumn::valueAt(qint64 time) const
{
    const auto found = std::lower_bound(m_samples.cbegin(), m_samples.cend(), time, isBefore);
    if (found == m_samples.cend())
        return {};
    if (found->time == time)
        return found->value;
    if (found == m_samples.cbegin())
        return {};
    return interpolate(*(found - 1), *found, time);
}

double ValueColumn::valueOrZeroAt(qint64 t) const
{
    return valueAt(t).toDouble();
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
// (every rounding step preserves order), so a binary search finds the first
// millisecond at or above the threshold.
qint64 ValueColumn::findRisingCrossing(double x, qint64 from) const
{
    const qint64 end = maxTime();
    if (from >= end)
        return end;
    double previous = valueOrZeroAt(from);
    qint64 t = from + 1;
    while (t <= end) {
        const auto next = std::lower_bound(m_samples.cbegin(), m_samples.cend(), t, isBefore);
        if (next == m_samples.cend())
            break; // only when readings arrived out of order
        if (next->time == t) {
            if (previous < x && x <= next->value)
                return t;
            previous = next->value;
            ++t;
            continue;
        }
        const qint64 last = std::min(next->time - 1, end);
        if (next == m_samples.cbegin()) {
            if (previous < x && x <= 0.0)
                return t;
            previous = 0.0;
            t = last + 1;
            continue;
        }
        const Measurement &a = *(next - 1);
        const Measurement &b = *next;
        if (b.value - a.value >= 0.0) {
            qint64 low = t;
            qint64 high = last + 1; // first time at or above x lies in [low, high]
            while (low < high) {
                const qint64 middle = low + (high - low) / 2;
                if (interpolate(a, b, middle) >= x)
                    high = middle;
                else
                    low = middle + 1;
            }
            if (low <= last && (low > t || previous < x))
                return low;
        } else if (previous < x && x <= interpolate(a, b, t)) {
            // A falling stretch can only cross at its first millisecond.
            return t;
        }
        previous = interpolate(a, b, last);
        t = last + 1;
    }
    return end;
}

void ValueColumn::clear()
{
    m_samples.clear();
    Q_EMIT maxTimeChanged(0);
}

void ValueColumn::input(const Measurement &m)
{
    m_samples.append(m);
    Q_EMIT maxTimeChanged(m.time);
    Q_EMIT newTimeWithIndex(m.time, columnIndex());
    Q_EMIT measurementReceived(m);
}

void ValueColumn::setType(SeriesType t)
{
    m_seriesType = t;
}
