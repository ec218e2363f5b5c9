#pragma once

#include <QString>

// Numbers as the inventory windows show them, in the C locale.
namespace NumberTexts {
// The shortest text that reads back as exactly the same number.
QString shortest(double value);
// At most 15 significant digits: for numbers converted for display (a weight
// in kilograms, say), whose last binary digit is noise.
QString converted(double value);
// A number of bags to the hundredth, without trailing zeros: a weight divided
// by a bag size rarely comes out even.
QString bagCount(double value);
} // namespace NumberTexts
