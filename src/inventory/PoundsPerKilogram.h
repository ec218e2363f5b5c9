#pragma once

// Items are kept in pounds; kilograms are converted at this rate wherever
// they are entered or shown.
constexpr double PoundsPerKilogram = 2.2;
