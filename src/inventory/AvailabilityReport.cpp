/*
 * Opens the inventory window, posts its single request at once and rebuilds the whole table from
 * the request's rows each time refresh arrives.
 */
#include "AvailabilityReport.h"

#include "AvailabilityRequest.h"
#include "ReportTable.h"

AvailabilityReport::AvailabilityReport()
    : ReportWindow({QStringLiteral("AvailabilityReport"), QStringLiteral("Inventory and Availability"),
                    tr("Inventory and Availability Report - Quirel")})
{
    m_request = new AvailabilityRequest;
    keepRequest(m_request);
    connect(m_request, &AvailabilityRequest::refresh, this, [this] { showTable(m_request->table()); });
    m_request->post();
}
