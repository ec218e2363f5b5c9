/*
 * Registers the invoice line type with Qt and checks its numbers.
 */
#include "InvoiceItem.h"

#include <cmath>

void InvoiceItem::registerMetaType()
{
    qRegisterMetaType<InvoiceItem>("InvoiceItem");
}

bool InvoiceItem::hasFiniteNumbers() const
{
    if (!isCoffee())
        return std::isfinite(totalCost);
    // With 0 bags the division gives infinity or NaN, so such a line fails.
    return std::isfinite(weight) && std::isfinite(unitCost) && std::isfinite(totalCost)
           && std::isfinite(bags) && std::isfinite(weight / bags);
}
