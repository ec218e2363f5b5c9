#pragma once

#include "IndicatorDisplay.h"

// The panel of a unitless channel; values show with one decimal.
class ValueDisplay : public IndicatorDisplay
{
    Q_OBJECT

public:
    explicit ValueDisplay(QWidget *parent = nullptr);

public Q_SLOTS:
    void setValue(double value);
};
