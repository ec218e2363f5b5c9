#include "BatchLogReport.h"

#include "BatchDetailsReport.h"
#include "BatchLogRequest.h"
#include "DateRangeSelector.h"
#include "QuirelReport.h"
#include "ReportTable.h"

BatchLogReport::BatchLogReport()
    : ReportWindow({QStringLiteral("BatchLogReport"), QStringLiteral("Batch Log"), tr("Batch Log - Quirel")})
{
    m_dateRange = new DateRangeSelector;
    m_dateRange->setObjectName(QStringLiteral("dateRange"));
    addControl(m_dateRange);

    m_request = new BatchLogRequest;
    keepRequest(m_request);
    m_request->setDateRange(m_dateRange->startDate(), m_dateRange->endDate());
    connect(m_dateRange, &DateRangeSelector::dateRangeChanged, this, &BatchLogReport::rangeChanged);
    connect(m_request, &BatchLogRequest::refresh, this, [this] { showTable(m_request->table()); });
    connect(view(), &QuirelReport::anchorClicked, this, &BatchLogReport::showBatch);
    m_request->post();
}

void BatchLogReport::rangeChanged()
{
    m_request->setDateRange(m_dateRange->startDate(), m_dateRange->endDate());
    m_request->post();
}

void BatchLogReport::showBatch(const QUrl &link)
{
    (new BatchDetailsReport(link))->show();
}
