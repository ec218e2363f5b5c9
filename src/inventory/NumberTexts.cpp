/*
 * Formats numbers for display, choosing the digits by where the number comes from.
 */
#include "NumberTexts.h"

#include "TextHelpers.h"

#include <QLocale>

#include <cmath>

namespace {
const int ConvertedDigits = 15;
const int BagDecimals = 2;
// Hundredths of more bags than this are beyond the digits a double holds.
const double LargestFixedBagCount = 1e13;
}

QString NumberTexts::shortest(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString NumberTexts::converted(double value)
{
    return QString::number(value, 'g', ConvertedDigits);
}

QString NumberTexts::bagCount(double value, Zeros zeros)
{
    // The sign does not matter to this test, and an infinite count takes this branch too. Below
    // it, 2.5 bags give "2.50" with zeros kept and "2.5" without.
    if (std::abs(value) >= LargestFixedBagCount)
        return QString::number(value, 'g', ConvertedDigits);
    return zeros == Zeros::Kept ? QString::number(value, 'f', BagDecimals) : numberToText(value, BagDecimals);
}
