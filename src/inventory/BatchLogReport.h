#pragma once

#include "ReportWindow.h"

class BatchLogRequest;
class DateRangeSelector;

// The recorded batches of a date range; a batch's time opens its details.
class BatchLogReport : public ReportWindow
{
    Q_OBJECT

public:
    BatchLogReport();

    BatchLogRequest *request() const { return m_request; }
    DateRangeSelector *dateRange() const { return m_dateRange; }

private:
    void showBatch(const QUrl &link);

    DateRangeSelector *m_dateRange = nullptr;
    BatchLogRequest *m_request = nullptr;
};
