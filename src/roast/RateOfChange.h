#pragma once

#include "Channel.h"

#include <QList>

// A channel that turns its readings into their rate of change: the
// least-squares slope over a cache of recent readings, per scale time.
class RateOfChange : public Channel
{
    Q_OBJECT

public:
    explicit RateOfChange(qlonglong cacheSeconds = 1, qlonglong scaleSeconds = 1);

    qint64 cacheTime() const { return m_cacheTime; }
    qint64 scaleTime() const { return m_scaleTime; }

public Q_SLOTS:
    void input(Measurement m) override;
    void setCacheTime(qlonglong seconds);
    void setScaleTime(qlonglong seconds);

private:
    qint64 m_cacheTime;
    qint64 m_scaleTime;
    QList<Measurement> m_cache; // oldest first
};
