/*
 * Shows each temperature through the base class with the number of decimals last set.
 */
#include "TemperatureDisplay.h"

TemperatureDisplay::TemperatureDisplay(QWidget *parent) : IndicatorDisplay(tr("-"), parent) {}

void TemperatureDisplay::setTemperature(double value)
{
    showValue(value, m_displayPrecision);
}

void TemperatureDisplay::setDisplayPrecision(int p)
{
    m_displayPrecision = p;
}
