/*
 * Declares a report window that lets callers reach its request and date range control; the
 * constructor already posts the first run.
 */
#pragma once

#include "ReportWindow.h"

class DateRangeSelector;
class InvoicesRequest;
class QUrl;

// The purchase invoices of a date range, newest first.
class InvoicesReport : public ReportWindow
{
    Q_OBJECT

public:
    InvoicesReport();

    InvoicesRequest *request() const { return m_request; }
    DateRangeSelector *dateRange() const { return m_dateRange; }

private:
    void logInvoice(const QUrl &link);

    DateRangeSelector *m_dateRange = nullptr;
    InvoicesRequest *m_request = nullptr;
};
