#include "NoteBoxStack.h"

#include <algorithm>

namespace {

qint64 floorDivide(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

qint64 ceilDivide(qint64 a, qint64 b)
{
    return -floorDivide(-a, b);
}

} // namespace

// Moving up one step at a time and rescanning every placed box after each
// move ends at the first step k at which the box meets none of them. Each
// placed box that shares columns with the box rules out one run of steps, so
// the answer is the smallest k >= 0 outside those runs: found in one pass over
// the boxes instead of one pass per step.
QRect NoteBoxStack::place(const QRect &box)
{
    const qint64 step = box.height();
    QRect result = box;
    if (step > 0 && box.width() > 0) {
        m_blocked.clear();
        for (const QRect &other : std::as_const(m_placed)) {
            if (other.isEmpty() || other.left() > box.right() || box.left() > other.right())
                continue;
            // Moved up by k steps the box spans rows top - k*step to
            // bottom - k*step; it meets `other` while those overlap.
            const qint64 first = ceilDivide(qint64(box.top()) - other.bottom(), step);
            const qint64 last = floorDivide(qint64(box.bottom()) - other.top(), step);
            if (last >= 0 && first <= last)
                m_blocked.emplace_back(qMax<qint64>(first, 0), last);
        }
        std::sort(m_blocked.begin(), m_blocked.end());
        qint64 k = 0;
        for (const auto &[first, last] : m_blocked) {
            if (first > k)
                break;
            k = qMax(k, last + 1);
        }
        result.translate(0, int(-k * step));
    }
    m_placed.append(result);
    return result;
}
