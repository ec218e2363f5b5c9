#include "RateOfChange.h"

#include "LeastSquaresLine.h"
#include "Transformer.h"

#include <QDebug>
#include <cmath>

RateOfChange::RateOfChange(qlonglong cacheSeconds, qlonglong scaleSeconds)
    : m_cacheTime(cacheSeconds * 1000), m_scaleTime(scaleSeconds * 1000)
{
}

void RateOfChange::setCacheTime(qlonglong seconds)
{
    m_cacheTime = seconds * 1000;
}

void RateOfChange::setScaleTime(qlonglong seconds)
{
    m_scaleTime = seconds * 1000;
}

void RateOfChange::input(Measurement m)
{
    // One bad reading would spoil every slope for as long as it stays cached.
    if (!isUsable(m)) {
        qDebug() << "Input measurement invalid";
        return;
    }
    // After a silence the cache starts afresh: no slope across the gap.
    if (!m_cache.isEmpty() && m.time - m_cache.last().time > Transformer::StaleReadingLimit)
        m_cache.clear();
    m_cache.append(m);
    while (m_cache.first().time < m.time - m_cacheTime) {
        m_cache.removeFirst();
        if (m_cache.size() <= 2)
            break;
    }
    if (m_cache.size() < 2)
        return;

    const LeastSquaresLine line = LeastSquaresLine::fit(m_cache.cbegin(), m_cache.cend());
    if (!std::isfinite(line.slope)) {
        qDebug() << "slope invalid";
        return;
    }
    const double rate = line.slope * double(m_scaleTime);
    if (!std::isfinite(rate)) {
        qDebug() << "rate is invalid";
        return;
    }
    Q_EMIT newData(Measurement(m.time, rate));
}
