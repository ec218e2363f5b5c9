#pragma once

// Registers the roast-logging value types with the meta-type system under
// their own names ("Measurement", "Note", "SeriesType", "TemperatureUnit"),
// so they can be found by name and carried by queued signals. Safe to call
// more than once.
void registerRoastMetaTypes();
