/*
 * Keeps a batch's notes in one time-ordered list, looks them up by time or text, and announces
 * changes to it through signals. Live input and stored notes come in by separate methods that
 * share one announcing step.
 */
#include "NoteColumn.h"

#include <algorithm>

NoteColumn::NoteColumn(const QString &name) : BatchColumn(name) {}

QVariant NoteColumn::valueAt(qint64 time) const
{
    // The binary search relies on the non-decreasing order; among notes at one time it finds the
    // first.
    const auto found = std::lower_bound(m_noteList.cbegin(), m_noteList.cend(), time,
                                        [](const Note &n, qint64 t) { return n.time < t; });
    if (found == m_noteList.cend() || found->time != time)
        return {};
    return found->text;
}

qint64 NoteColumn::maxTime() const
{
    return m_noteList.isEmpty() ? 0 : m_noteList.constLast().time;
}

qint64 NoteColumn::findNoteTime(qint64 from, const QString &text) const
{
    for (const Note &n : m_noteList) {
        if (n.time >= from && n.text == text)
            return n.time;
    }
    return -1;
}

void NoteColumn::clear()
{
    m_noteList.clear();
    Q_EMIT maxTimeChanged(0);
    Q_EMIT notesChanged(m_noteList);
}

void NoteColumn::input(const Note &n)
{
    // Only the last note is compared: after notes at 0 and 500, another at 500 leaves two notes,
    // not three.
    if (!m_noteList.isEmpty() && m_noteList.constLast().time == n.time)
        m_noteList.removeLast();
    m_noteList.append(n);
    announce(n);
}

void NoteColumn::addAfterLast(const Note &n)
{
    m_noteList.append(n);
    announce(n);
}

void NoteColumn::announce(const Note &n)
{
    Q_EMIT maxTimeChanged(n.time);
    Q_EMIT notesChanged(m_noteList);
    Q_EMIT newTimeWithIndex(n.time, columnIndex());
    Q_EMIT noteReceived(n);
}
