#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

// An annotation on the batch's own time line (milliseconds since batch start).
struct Note
{
    qint64 time = 0;
    QString text;

    Note() = default;
    Note(qint64 t, const QString &s) : time(t), text(s) {}

    friend bool operator==(const Note &a, const Note &b)
    {
        return a.time == b.time && a.text == b.text;
    }
    friend bool operator!=(const Note &a, const Note &b) { return !(a == b); }
};

Q_DECLARE_METATYPE(Note)
