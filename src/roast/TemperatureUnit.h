#pragma once

#include <QMetaType>

// Display unit of temperatures. Readings are always kept in Fahrenheit.
enum class TemperatureUnit : int {
    Fahrenheit = 0,
    Celsius = 1
};

Q_DECLARE_METATYPE(TemperatureUnit)
