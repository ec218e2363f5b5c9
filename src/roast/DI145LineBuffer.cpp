/*
 * Collects serial bytes and gives back the newest complete scan, dropping older lines. Each call
 * first finishes a discard begun earlier, then takes out the completed lines, and last checks the
 * length of the remaining tail, so the limit applies to bytes without a line end.
 */
#include "DI145LineBuffer.h"

#include <QDebug>

namespace {
constexpr char LineEnd = '\r';
constexpr char ScanMark = 's';
} // namespace

QByteArray DI145LineBuffer::takeNewestScanLine(const QByteArray &received)
{
    m_pending.append(received);
    if (m_discarding) {
        const qsizetype end = m_pending.indexOf(LineEnd);
        if (end < 0) {
            m_pending.clear();
            return {};
        }
        // The tail of the overlong line is no scan, whatever it begins with.
        m_pending.remove(0, end + 1);
        m_discarding = false;
    }

    QByteArray newest;
    const qsizetype lastEnd = m_pending.lastIndexOf(LineEnd);
    if (lastEnd >= 0) {
        // Walk back from the newest complete line to the newest scan.
        qsizetype lineEnd = lastEnd;
        while (lineEnd >= 0) {
            // With "s1\rs2\rx\rs" pending, "x" is passed over, "s2" is returned and the final "s"
            // stays. Position 0 is handled apart because lastIndexOf() takes -1 as the end of the
            // array.
            const qsizetype lineStart = lineEnd == 0 ? 0 : m_pending.lastIndexOf(LineEnd, lineEnd - 1) + 1;
            if (lineStart < lineEnd && m_pending.at(lineStart) == ScanMark) {
                newest = m_pending.mid(lineStart, lineEnd - lineStart);
                break;
            }
            lineEnd = lineStart - 1;
        }
        m_pending.remove(0, lastEnd + 1);
    }

    if (m_pending.size() > MaxPendingBytes) {
        qWarning("DI-145: a line longer than %lld bytes without a carriage return; dropping it",
                 qlonglong(MaxPendingBytes));
        m_pending.clear();
        m_discarding = true;
    }
    return newest;
}

void DI145LineBuffer::clear()
{
    m_pending.clear();
    m_discarding = false;
}
