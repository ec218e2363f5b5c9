#pragma once

#include "IndicatorDisplay.h"

// The panel of a temperature channel; its model sets the number of decimals.
class TemperatureDisplay : public IndicatorDisplay
{
    Q_OBJECT

public:
    explicit TemperatureDisplay(QWidget *parent = nullptr);

public Q_SLOTS:
    void setTemperature(double value);
    // Takes effect with the next temperature.
    void setDisplayPrecision(int p);

private:
    int m_displayPrecision = 1;
};
