#pragma once

#include "ReportWindow.h"

class CostRequest;

// The green coffee cost of one unit of each roasted coffee in current use.
class CostReport : public ReportWindow
{
    Q_OBJECT

public:
    CostReport();

    CostRequest *request() const { return m_request; }

private:
    CostRequest *m_request = nullptr;
};
