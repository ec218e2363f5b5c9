/*
 * Hands values to showValue(), asking for one decimal.
 */
#include "ValueDisplay.h"

ValueDisplay::ValueDisplay(QWidget *parent) : IndicatorDisplay(tr("-"), parent) {}

void ValueDisplay::setValue(double value)
{
    showValue(value, 1);
}
