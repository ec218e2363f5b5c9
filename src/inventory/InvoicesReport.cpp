#include "InvoicesReport.h"

#include "DateRangeSelector.h"
#include "InvoicesRequest.h"
#include "QuirelReport.h"
#include "ReportTable.h"

#include <QUrl>
#include <QtDebug>

InvoicesReport::InvoicesReport()
    : ReportWindow({QStringLiteral("InvoicesReport"), QStringLiteral("Invoices"), tr("Invoices Report - Quirel")})
{
    m_dateRange = new DateRangeSelector;
    m_dateRange->setObjectName(QStringLiteral("dateRange"));
    addControl(m_dateRange);

    // An invoice link opens nothing yet; its id goes to the log.
    connect(view(), &QuirelReport::anchorClicked, this, &InvoicesReport::logInvoice);
    m_request = new InvoicesRequest;
    keepRequest(m_request);
    m_request->setDateRange(m_dateRange->startDate(), m_dateRange->endDate());
    connect(m_request, &InvoicesRequest::refresh, this, [this] { showTable(m_request->table()); });
    m_request->post();
    connect(m_dateRange, &DateRangeSelector::dateRangeChanged, this, &InvoicesReport::rangeChanged);
}

void InvoicesReport::rangeChanged()
{
    m_request->setDateRange(m_dateRange->startDate(), m_dateRange->endDate());
    m_request->post();
}

void InvoicesReport::logInvoice(const QUrl &link)
{
    qDebug() << link.path(QUrl::FullyDecoded).toInt();
}
