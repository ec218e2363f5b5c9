/*
 * Call this from a test's _data function, because QTest adds columns and rows to the current data
 * table.
 */
#include "NonFiniteRows.h"

#include <QtTest>
#include <cmath>
#include <limits>

void addNonFiniteValueRows()
{
    QTest::addColumn<double>("value");
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
}
