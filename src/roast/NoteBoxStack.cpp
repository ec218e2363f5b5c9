#include "NoteBoxStack.h"

#include <algorithm>

namespace {

// For a positive divisor b; pixel rows fit an int, whose division is cheap.
int floorDivide(int a, int b)
{
    return a / b - (a % b < 0 ? 1 : 0);
}

int ceilDivide(int a, int b)
{
    return -floorDivide(-a, b);
}

} // namespace

// Moving up one step at a time and rescanning every placed box after each
// move ends at the first step k at which the box meets none of them. Each
// placed box that shares columns with the box rules out one run of steps, so
// the answer is the smallest k >= 0 outside those runs: found in one pass over
// the boxes instead of one pass per step. The runs rule out at most as many
// steps as they are long together, so the answer lies within that many and a
// mark per step finds it without sorting them.
QRect NoteBoxStack::place(const QRect &box)
{
    const int step = box.height();
    QRect result = box;
    if (step > 0 && box.width() > 0) {
        m_blocked.clear();
        qsizetype ruledOut = 0;
        for (const QRect &other : std::as_const(m_placed)) {
            if (other.isEmpty() || other.left() > box.right() || box.left() > other.right())
                continue;
            // Moved up by k steps the box spans rows top - k*step to
            // bottom - k*step; it meets `other` while those overlap.
            const int first = qMax(ceilDivide(box.top() - other.bottom(), step), 0);
            const int last = floorDivide(box.bottom() - other.top(), step);
            if (first <= last) {
                m_blocked.emplace_back(first, last);
                ruledOut += qsizetype(last) - first + 1;
            }
        }
        m_ruledOut.assign(size_t(ruledOut) + 1, false);
        for (const auto &[first, last] : m_blocked) {
            if (first <= ruledOut)
                std::fill(m_ruledOut.begin() + first,
                          m_ruledOut.begin() + qMin<qsizetype>(last, ruledOut) + 1, true);
        }
        const int k = int(std::find(m_ruledOut.cbegin(), m_ruledOut.cend(), false)
                          - m_ruledOut.cbegin());
        result.translate(0, -k * step);
    }
    m_placed.append(result);
    return result;
}
