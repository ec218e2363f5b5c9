#pragma once

#include <QList>
#include <QMetaType>
#include <QtGlobal>

// One reading. A device stamps it with the session clock; after its channel's
// time adjuster the time counts from the start of the batch. Temperatures are
// in degrees Fahrenheit throughout acquisition, processing and storage.
struct Measurement
{
    qint64 time = 0;  // milliseconds
    double value = 0.0;

    Measurement() = default;
    Measurement(qint64 t, double v) : time(t), value(v) {}

    friend bool operator==(const Measurement &a, const Measurement &b)
    {
        return a.time == b.time && a.value == b.value;
    }
    friend bool operator!=(const Measurement &a, const Measurement &b) { return !(a == b); }
};

Q_DECLARE_METATYPE(Measurement)
