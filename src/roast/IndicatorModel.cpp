/*
 * Keeps a channel's latest rate and its title and passes changes on to connected displays through
 * signals.
 */
#include "IndicatorModel.h"

#include "IndicatorDisplay.h"
#include "ValueChange.h"

#include <QtNumeric>

void IndicatorModel::newRateMeasurement(Measurement m)
{
    m_rate = m.value;
    Q_EMIT rateChanged(m_rate);
}

void IndicatorModel::clearReading()
{
    m_rate = qQNaN();
    // The value must be forgotten before the signal goes out, so that a listener reading the model
    // finds it already cleared.
    forgetValue();
    Q_EMIT readingCleared();
}

void IndicatorModel::setTitle(const QString &t)
{
    if (!assignChanged(m_title, t))
        return;
    Q_EMIT titleChanged(t);
}

void IndicatorModel::connectDisplay(IndicatorDisplay *display)
{
    connect(this, &IndicatorModel::rateChanged, display, &IndicatorDisplay::setRate);
    connect(this, &IndicatorModel::titleChanged, display, &IndicatorDisplay::setTitle);
    connect(this, &IndicatorModel::readingCleared, display, &IndicatorDisplay::clearReading);
    // titleChanged fires only on a change, so a display connected later has to be handed the
    // present title here.
    display->setTitle(m_title);
}
