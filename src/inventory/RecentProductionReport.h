/*
 * Declares a report window that gives access to its request and to the controls for days, scale
 * and weight unit.
 */
#pragma once

#include "ReportWindow.h"

class QAction;
class QSpinBox;
class RecentProductionRequest;

// How much of each roasted coffee was roasted lately, per scale period.
class RecentProductionReport : public ReportWindow
{
    Q_OBJECT

public:
    RecentProductionReport();

    // Set in the constructor, like the controls below, so none of these is null afterwards.
    RecentProductionRequest *request() const { return m_request; }
    QSpinBox *daysToAverage() const { return m_days; }
    QSpinBox *daysToScale() const { return m_scale; }
    QAction *kilograms() const { return m_kilograms; }
    QAction *pounds() const { return m_pounds; }

private:
    RecentProductionRequest *m_request = nullptr;
    QSpinBox *m_days = nullptr;
    QSpinBox *m_scale = nullptr;
    QAction *m_kilograms = nullptr;
    QAction *m_pounds = nullptr;
};
