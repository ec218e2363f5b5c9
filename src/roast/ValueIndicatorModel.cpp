/*
 * Keeps the latest measurement's value and signals it to the displays made here.
 */
#include "ValueIndicatorModel.h"

#include "ValueDisplay.h"

#include <QtNumeric>

void ValueIndicatorModel::newMeasurement(Measurement m)
{
    m_value = m.value;
    Q_EMIT valueChanged(m_value);
}

void ValueIndicatorModel::forgetValue()
{
    // NaN marks the missing reading; valueChanged is not emitted.
    m_value = qQNaN();
}

QWidget *ValueIndicatorModel::createDisplay()
{
    auto *display = new ValueDisplay;
    connect(this, &ValueIndicatorModel::valueChanged, display, &ValueDisplay::setValue);
    connectDisplay(display);
    return display;
}
