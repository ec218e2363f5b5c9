/*
 * Sets up the controls of the report window and ties them to a RecentProductionRequest, which
 * keeps the chosen values and supplies the table. Changes go to the request's setters; its refresh
 * signal comes back and makes the window show a new table. The first post comes last, when
 * everything is connected.
 */
#include "RecentProductionReport.h"

#include "RecentProductionRequest.h"
#include "ReportTable.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>

namespace {
// The minimum of 1 is needed because the request divides by the days to average.
QSpinBox *dayCount(int value, const char *name)
{
    auto *box = new QSpinBox;
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(1, 99999);
    box->setValue(value);
    return box;
}
} // namespace

RecentProductionReport::RecentProductionReport()
    : ReportWindow({QStringLiteral("RecentProductionReport"), QStringLiteral("Recent Production"),
                    tr("Recent Production - Quirel")})
{
    QMenu *settings = addMenuBeforeReports(tr("&Settings"));
    settings->setObjectName(QStringLiteral("settingsMenu"));
    QMenu *unitMenu = settings->addMenu(tr("Weight Unit"));
    auto *units = new QActionGroup(this);
    units->setExclusive(true);
    m_kilograms = unitMenu->addAction(tr("Kilograms"));
    m_pounds = unitMenu->addAction(tr("Pounds"));
    for (QAction *action : {m_kilograms, m_pounds}) {
        action->setCheckable(true);
        units->addAction(action);
    }
    m_kilograms->setObjectName(QStringLiteral("kilograms"));
    m_pounds->setObjectName(QStringLiteral("pounds"));
    // No unit is sent to the request here: setChecked does not emit triggered, which the
    // connections below listen to.
    m_pounds->setChecked(true);

    addControl(new QLabel(tr("Days to Average")));
    // This value and the scale below are set before the connections exist, so they must match what
    // the request starts with.
    m_days = dayCount(28, "daysToAverage");
    addControl(m_days);
    addControl(new QLabel(tr("Days to Scale")));
    m_scale = dayCount(7, "daysToScale");
    addControl(m_scale);

    m_request = new RecentProductionRequest;
    keepRequest(m_request);
    connect(m_days, qOverload<int>(&QSpinBox::valueChanged), m_request, &RecentProductionRequest::setDays);
    connect(m_scale, qOverload<int>(&QSpinBox::valueChanged), m_request, &RecentProductionRequest::setScale);
    connect(m_kilograms, &QAction::triggered, m_request,
            [this] { m_request->setUnit(RecentProductionRequest::Kilograms); });
    connect(m_pounds, &QAction::triggered, m_request, [this] { m_request->setUnit(RecentProductionRequest::Pounds); });
    connect(m_request, &RecentProductionRequest::refresh, this, [this] { showTable(m_request->table()); });
    m_request->post();
}
