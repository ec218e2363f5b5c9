/*
 * Remembers a channel's latest temperature and passes it on by signal, together with the number of
 * decimals, to the displays it creates.
 */
#include "TemperatureIndicatorModel.h"

#include "TemperatureDisplay.h"
#include "ValueChange.h"

#include <QtNumeric>

void TemperatureIndicatorModel::newTemperatureMeasurement(Measurement m)
{
    m_temperature = m.value;
    Q_EMIT temperatureChanged(m_temperature);
}

void TemperatureIndicatorModel::setDisplayPrecision(int p)
{
    if (!assignChanged(m_displayPrecision, p))
        return;
    Q_EMIT displayPrecisionChanged(p);
}

void TemperatureIndicatorModel::forgetValue()
{
    // NaN marks the absence of a reading, since 0 is a possible temperature.
    m_temperature = qQNaN();
}

QWidget *TemperatureIndicatorModel::createDisplay()
{
    auto *display = new TemperatureDisplay;
    connect(this, &TemperatureIndicatorModel::temperatureChanged, display,
            &TemperatureDisplay::setTemperature);
    connect(this, &TemperatureIndicatorModel::displayPrecisionChanged, display,
            &TemperatureDisplay::setDisplayPrecision);
    connectDisplay(display);
    // The signal reports changes only, so a new display is given the current precision directly.
    display->setDisplayPrecision(m_displayPrecision);
    return display;
}
