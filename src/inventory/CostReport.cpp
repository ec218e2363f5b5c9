/*
 * Opens the report window, posts its single request and shows the resulting table at each refresh.
 */
#include "CostReport.h"

#include "CostRequest.h"
#include "ReportTable.h"

CostReport::CostReport()
    : ReportWindow({QStringLiteral("CostReport"), QStringLiteral("Cost of Green Coffee for Roasted Coffee"),
                    tr("Cost of Green Coffee for Roasted Coffee - Quirel")})
{
    m_request = new CostRequest;
    keepRequest(m_request);
    // Connected before post(), so no refresh can be missed.
    connect(m_request, &CostRequest::refresh, this, [this] { showTable(m_request->table()); });
    m_request->post();
}
