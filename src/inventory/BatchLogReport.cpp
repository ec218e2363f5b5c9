/*
 * Shows the batch log for a date range, refilling the table on each refresh, and opens a separate
 * details window for a clicked batch.
 */
#include "BatchLogReport.h"

#include "BatchDetailsReport.h"
#include "BatchLogRequest.h"
#include "QuirelReport.h"
#include "ReportTable.h"

BatchLogReport::BatchLogReport()
    : ReportWindow({QStringLiteral("BatchLogReport"), QStringLiteral("Batch Log"), tr("Batch Log - Quirel")})
{
    m_request = new BatchLogRequest;
    keepRequest(m_request);
    m_dateRange = addDateRangeControl(m_request);
    connect(m_request, &BatchLogRequest::refresh, this, [this] { showTable(m_request->table()); });
    connect(view(), &QuirelReport::anchorClicked, this, &BatchLogReport::showBatch);
    m_request->post();
}

// The details request takes machine and time out of this link.
void BatchLogReport::showBatch(const QUrl &link)
{
    (new BatchDetailsReport(link))->show();
}
