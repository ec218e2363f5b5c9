/*
 * Hands each roast value type to Qt under its name; a further type needs its own line.
 */
#include "RoastMetaTypes.h"

#include "Measurement.h"
#include "Note.h"
#include "SeriesType.h"
#include "TemperatureUnit.h"

void registerRoastMetaTypes()
{
    qRegisterMetaType<Measurement>("Measurement");
    qRegisterMetaType<Note>("Note");
    qRegisterMetaType<SeriesType>("SeriesType");
    qRegisterMetaType<TemperatureUnit>("TemperatureUnit");
}
