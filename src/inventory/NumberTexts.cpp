#include "NumberTexts.h"

#include <QLocale>

namespace {
const int ConvertedDigits = 15;
}

QString NumberTexts::shortest(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString NumberTexts::converted(double value)
{
    return QString::number(value, 'g', ConvertedDigits);
}
