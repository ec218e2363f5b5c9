#pragma once

#include <QMetaType>

// What a batch column holds. Decides the roast-log element names, which graph
// shows the series, and whether the table converts it to Celsius.
enum class SeriesType : int {
    Untyped = 0,             // column base; left out of roast-log files
    Temperature = 1,         // absolute temperature, stored in Fahrenheit
    RelativeTemperature = 2, // a temperature difference, such as a rate of rise
    Control = 3,             // unitless; never converted
    Annotation = 4           // a series of notes
};

Q_DECLARE_METATYPE(SeriesType)
