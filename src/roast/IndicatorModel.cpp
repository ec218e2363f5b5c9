#include "IndicatorModel.h"

#include "IndicatorDisplay.h"

void IndicatorModel::newRateMeasurement(Measurement m)
{
    m_rate = m.value;
    Q_EMIT rateChanged(m_rate);
}

void IndicatorModel::setTitle(const QString &t)
{
    if (t == m_title)
        return;
    m_title = t;
    Q_EMIT titleChanged(t);
}

void IndicatorModel::connectDisplay(IndicatorDisplay *display)
{
    connect(this, &IndicatorModel::rateChanged, display, &IndicatorDisplay::setRate);
    connect(this, &IndicatorModel::titleChanged, display, &IndicatorDisplay::setTitle);
    display->setTitle(m_title);
}
