/*
 * Formats numbers as text; the functions differ in how many digits they keep.
 */
#include "NumberTexts.h"

#include "TextHelpers.h"

#include <QLocale>

namespace {
// Enough to hide rounding noise: 0.1 + 0.2 gives 0.3, not 0.30000000000000004.
const int ConvertedDigits = 15;
const int BagDecimals = 2;
}

QString NumberTexts::shortest(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString NumberTexts::converted(double value)
{
    return QString::number(value, 'g', ConvertedDigits);
}

QString NumberTexts::bagCount(double value)
{
    return numberToText(value, BagDecimals);
}
