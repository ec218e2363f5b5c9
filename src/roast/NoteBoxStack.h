#pragma once

#include <QList>
#include <QRect>

#include <utility>
#include <vector>

// Places the label boxes of a graph's notes so that none overlaps another: a
// box that meets one already placed moves up by its own height until it is
// clear of all of them.
class NoteBoxStack
{
public:
    // Where `box` goes; it is then counted as placed.
    QRect place(const QRect &box);
    const QList<QRect> &placed() const { return m_placed; }

private:
    QList<QRect> m_placed;
    // Scratch space of place(), kept to spare allocations per box.
    std::vector<std::pair<int, int>> m_blocked;
    std::vector<char> m_ruledOut;
};
