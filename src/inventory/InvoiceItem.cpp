/*
 * Checks the numbers of an invoice line and turns them into the text they are stored as.
 */
#include "InvoiceItem.h"

#include "TextHelpers.h"

#include <cmath>

namespace {
const int StoredDecimals = 12;
}

void InvoiceItem::registerMetaType()
{
    qRegisterMetaType<InvoiceItem>("InvoiceItem");
}

bool InvoiceItem::hasFiniteNumbers() const
{
    if (!isCoffee())
        return std::isfinite(totalCost);
    // The quotient rules out a coffee line without bags: 150 pounds over 0 bags is infinite, so
    // the line fails.
    return std::isfinite(weight) && std::isfinite(unitCost) && std::isfinite(totalCost)
           && std::isfinite(bags) && std::isfinite(weight / bags);
}

QString InvoiceItem::storedText(double value)
{
    return numberToText(value, StoredDecimals);
}
