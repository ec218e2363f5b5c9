#pragma once

#include <QString>

// Numbers as the inventory windows show them, in the C locale.
namespace NumberTexts {
// The shortest text that reads back as exactly the same number.
QString shortest(double value);
// At most 15 significant digits: for numbers converted for display (a weight
// in kilograms, say), whose last binary digit is noise.
QString converted(double value);
enum class Zeros { Dropped, Kept };
// A number of bags to the hundredth, without trailing zeros unless `zeros`
// keeps them: a weight divided by a bag size rarely comes out even. A count
// too large for hundredths to mean anything (a bag size next to nothing)
// shows in the short exponent form, never as hundreds of digits.
QString bagCount(double value, Zeros zeros = Zeros::Dropped);
} // namespace NumberTexts
