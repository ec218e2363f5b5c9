/*
 * Holds the last value received and announces each new one through valueChanged, which also feeds
 * the displays from createDisplay().
 */
#pragma once

#include "IndicatorModel.h"

// The indicator of a channel without a temperature unit.
class ValueIndicatorModel : public IndicatorModel
{
    Q_OBJECT
    Q_PROPERTY(double value READ value NOTIFY valueChanged)

public:
    ValueIndicatorModel() = default;

    double value() const { return m_value; }

    QWidget *createDisplay() override;

public Q_SLOTS:
    void newMeasurement(Measurement m);

Q_SIGNALS:
    void valueChanged(double value);

protected:
    void forgetValue() override;

private:
    // 0.0 until the first measurement, NaN after forgetValue().
    double m_value = 0.0;
};
