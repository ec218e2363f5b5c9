/*
 * Holds a channel's latest temperature and its number of decimals as properties, whose change
 * signals drive the displays made by createDisplay().
 */
#pragma once

#include "IndicatorModel.h"

// The indicator of a temperature channel.
class TemperatureIndicatorModel : public IndicatorModel
{
    Q_OBJECT
    Q_PROPERTY(int displayPrecision READ displayPrecision WRITE setDisplayPrecision
                   NOTIFY displayPrecisionChanged)
    Q_PROPERTY(double temperature READ temperature NOTIFY temperatureChanged)

public:
    TemperatureIndicatorModel() = default;

    int displayPrecision() const { return m_displayPrecision; }
    double temperature() const { return m_temperature; }

    QWidget *createDisplay() override;

public Q_SLOTS:
    // Emits temperatureChanged for every measurement, even when the value repeats.
    void newTemperatureMeasurement(Measurement m);
    void setDisplayPrecision(int p);

Q_SIGNALS:
    void displayPrecisionChanged(int precision);
    void temperatureChanged(double temperature);

protected:
    void forgetValue() override;

private:
    int m_displayPrecision = 1;
    // Is 0.0 before the first measurement and NaN after forgetValue().
    double m_temperature = 0.0;
};
