#pragma once

#include "BatchColumn.h"

// The notes of a batch in arrival order (non-decreasing time). A note input at
// the time of the last note replaces it.
class NoteColumn : public BatchColumn
{
    Q_OBJECT

public:
    explicit NoteColumn(const QString &name);

    QVariant valueAt(qint64 time) const override;
    qint64 maxTime() const override;
    QList<Note> notes() const override { return m_noteList; }
    SeriesType type() const override { return SeriesType::Annotation; }

    // Time of the first note at or after `from` whose text is exactly
    // `text`; -1 when there is none.
    qint64 findNoteTime(qint64 from, const QString &text) const;
    // Adds a note after the last one, at its time too, without replacing
    // it: the replacing rule is for live input, and a stored document's
    // notes stay as they stand. `n` lies at or after the last note.
    void addAfterLast(const Note &n);

Q_SIGNALS:
    void noteReceived(const Note &n);

public Q_SLOTS:
    void clear() override;
    void input(const Note &n);

private:
    void announce(const Note &n);

    QList<Note> m_noteList;
};
