/*
 * Builds the window around one request: the date range control works on it, and each refresh
 * signal shows its table anew.
 */
#include "InvoicesReport.h"

#include "InvoicesRequest.h"
#include "QuirelReport.h"
#include "ReportTable.h"

#include <QUrl>
#include <QtDebug>

InvoicesReport::InvoicesReport()
    : ReportWindow({QStringLiteral("InvoicesReport"), QStringLiteral("Invoices"), tr("Invoices Report - Quirel")})
{
    m_request = new InvoicesRequest;
    keepRequest(m_request);
    m_dateRange = addDateRangeControl(m_request);

    // An invoice link opens nothing yet; its id goes to the log.
    connect(view(), &QuirelReport::anchorClicked, this, &InvoicesReport::logInvoice);
    // Connected before the first post(), so that its result cannot be missed.
    connect(m_request, &InvoicesRequest::refresh, this, [this] { showTable(m_request->table()); });
    m_request->post();
}

void InvoicesReport::logInvoice(const QUrl &link)
{
    // A path that is no number is logged as 0.
    qDebug() << link.path(QUrl::FullyDecoded).toInt();
}
