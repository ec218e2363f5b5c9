#include "InvoiceCostTotal.h"

#include "InvoiceItem.h"

#include <QString>

#include <cmath>

namespace {
constexpr qint64 FractionUnit = 1000000000000; // 10^12: the stored texts' last decimal
constexpr double Limit = 1e10;                 // numeric(12,2) holds less
constexpr qint64 LargestWhole = 9999999999;
constexpr qint64 RoundsUpFrom = 995000000000; // .995: numeric rounds half away from zero
} // namespace

bool InvoiceCostTotal::fitsReport(double cost)
{
    InvoiceCostTotal total;
    total.add(cost);
    return total.fitsReport();
}

void InvoiceCostTotal::add(double cost)
{
    if (!(std::abs(cost) < Limit)) {
        m_outOfRange = true;
        return;
    }
    // Below 10^10 the stored text has at most ten whole digits and twelve
    // decimals, and never an exponent.
    const QString text = InvoiceItem::storedText(std::abs(cost));
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    qint64 whole = text.left(point).toLongLong();
    qint64 fraction = 0;
    if (point >= 0)
        fraction = text.mid(point + 1).leftJustified(12, QLatin1Char('0')).toLongLong();
    if (cost < 0) {
        whole = -whole;
        fraction = -fraction;
    }
    m_whole += whole;
    m_fraction += fraction;
    m_whole += m_fraction / FractionUnit;
    m_fraction %= FractionUnit;
    if (m_whole > 0 && m_fraction < 0) {
        --m_whole;
        m_fraction += FractionUnit;
    } else if (m_whole < 0 && m_fraction > 0) {
        ++m_whole;
        m_fraction -= FractionUnit;
    }
}

bool InvoiceCostTotal::fitsReport() const
{
    if (m_outOfRange)
        return false;
    const qint64 whole = std::abs(m_whole);
    return whole < LargestWhole || (whole == LargestWhole && std::abs(m_fraction) < RoundsUpFrom);
}
