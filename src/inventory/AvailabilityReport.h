#pragma once

#include "ReportWindow.h"

class AvailabilityRequest;

// Stock, bags, costs, use rates and run-out dates of every item in stock, as
// the database held them when the window opened.
class AvailabilityReport : public ReportWindow
{
    Q_OBJECT

public:
    AvailabilityReport();

    AvailabilityRequest *request() const { return m_request; }

private:
    AvailabilityRequest *m_request = nullptr;
};
