#include "TemperatureIndicatorModel.h"

#include "TemperatureDisplay.h"

void TemperatureIndicatorModel::newTemperatureMeasurement(Measurement m)
{
    m_temperature = m.value;
    Q_EMIT temperatureChanged(m_temperature);
}

void TemperatureIndicatorModel::setDisplayPrecision(int p)
{
    if (p == m_displayPrecision)
        return;
    m_displayPrecision = p;
    Q_EMIT displayPrecisionChanged(p);
}

QWidget *TemperatureIndicatorModel::createDisplay()
{
    auto *display = new TemperatureDisplay;
    connect(this, &TemperatureIndicatorModel::temperatureChanged, display,
            &TemperatureDisplay::setTemperature);
    connect(this, &TemperatureIndicatorModel::displayPrecisionChanged, display,
            &TemperatureDisplay::setDisplayPrecision);
    connectDisplay(display);
    display->setDisplayPrecision(m_displayPrecision);
    return display;
}
