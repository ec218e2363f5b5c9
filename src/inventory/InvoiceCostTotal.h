#pragma once

#include <QtGlobal>

// The sum of an invoice's line costs as the database adds them: each cost as
// the text it is stored as, added exactly. The invoices report reads that sum
// rounded to cents as numeric(12,2), which holds less than 10^10 either way;
// an invoice whose sum it cannot hold fails the report for every range that
// lists the invoice.
class InvoiceCostTotal
{
public:
    // Whether the report could show this cost as an invoice's total.
    static bool fitsReport(double cost);

    void add(double cost);
    // Whether the report can show the sum of the costs added.
    bool fitsReport() const;

private:
    // The sum in whole units and in 10^-12 units, kept of one sign.
    qint64 m_whole = 0;
    qint64 m_fraction = 0;
    // A cost added was too large to be an invoice's total on its own.
    bool m_outOfRange = false;
};
