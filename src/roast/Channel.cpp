/*
 * Passes readings from input() on to newData, except NaN and the infinities, which are logged and
 * dropped.
 */
#include "Channel.h"

#include <QDebug>
#include <cmath>

Channel::Channel() : QObject(nullptr) {}

bool Channel::isUsable(const Measurement &m)
{
    return std::isfinite(m.value);
}

void Channel::input(Measurement m)
{
    if (!isUsable(m)) {
        qWarning() << "Channel: dropped a reading that is not a number at" << m.time << "ms";
        return;
    }
    Q_EMIT newData(m);
}
