#pragma once

#include "Measurement.h"

#include <QObject>

// One stream of readings from a device. A device feeds it through input();
// every usable reading comes out of newData. A reading that is not a finite
// number is dropped here, so it can never reach, and spoil, the processing
// chain behind the channel.
class Channel : public QObject
{
    Q_OBJECT

public:
    Channel();

    static bool isUsable(const Measurement &m);

Q_SIGNALS:
    void newData(Measurement m);

public Q_SLOTS:
    virtual void input(Measurement m);
};
