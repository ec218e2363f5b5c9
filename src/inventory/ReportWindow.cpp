/*
 * Builds the frame that concrete report windows share: the constructor sets up the menus and the
 * report view, and the protected helpers add to them afterwards. Where an addition goes depends on
 * pointers kept from construction, namely the print action and the action of the reports menu, and
 * on the control row, which is null until the first control is added. Content reaches the view
 * through showTable() or showHtml().
 */
#include "ReportWindow.h"

#include "DateRangeRequest.h"
#include "DateRangeSelector.h"
#include "QuirelReport.h"
#include "QuitMenu.h"
#include "ReportRequest.h"
#include "ReportTable.h"
#include "ReportsMenu.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>
#include <QWidget>

ReportWindow::ReportWindow(const Names &names) : QuirelWindow(names.settingsGroup)
{
    m_fileMenu = menuBar()->addMenu(tr("&File"));
    m_fileMenu->setObjectName(QStringLiteral("fileMenu"));
    m_printAction = m_fileMenu->addAction(tr("&Print"));
    m_printAction->setObjectName(QStringLiteral("print"));
    m_printAction->setShortcut(QKeySequence::Print);
    m_fileMenu->addSeparator();
    QuitMenu::addQuitAction(m_fileMenu, tr("&Quit"))->setObjectName(QStringLiteral("quit"));

    // Without the reports menu this action stays null, and addMenuBeforeReports() then appends its
    // menu at the end of the bar.
    if (names.withReportsMenu)
        m_reportsMenuAction = ReportsMenu::plugInto(this)->menuAction();

    auto *central = new QWidget;
    m_layout = new QVBoxLayout(central);
    m_view = new QuirelReport;
    m_view->setObjectName(QStringLiteral("report"));
    m_view->setTitle(names.viewTitle);
    m_layout->addWidget(m_view, 1);
    setCentralWidget(central);

    connect(m_printAction, &QAction::triggered, m_view, &QuirelReport::print);
    setWindowTitle(names.windowTitle);
}

void ReportWindow::insertFileAction(QAction *action)
{
    m_fileMenu->insertAction(m_printAction, action);
}

QMenu *ReportWindow::addMenuBeforeReports(const QString &title)
{
    auto *menu = new QMenu(title, this);
    if (m_reportsMenuAction)
        menuBar()->insertMenu(m_reportsMenuAction, menu);
    else
        menuBar()->addMenu(menu);
    return menu;
}

void ReportWindow::addControl(QWidget *control)
{
    if (!m_controls) {
        m_controls = new QHBoxLayout;
        m_controls->addStretch(1);
        // Index 0 puts the row above the view, which the constructor has already added.
        m_layout->insertLayout(0, m_controls);
    }
    // The stretch is the last item, so its index is count() - 1. With one control in the row the
    // count is 2, and the next control goes in at 1, between the first one and the stretch.
    m_controls->insertWidget(m_controls->count() - 1, control);
}

void ReportWindow::keepRequest(ReportRequest *request)
{
    request->setOwner(this);
}

DateRangeSelector *ReportWindow::addDateRangeControl(DateRangeRequest *request)
{
    auto *dateRange = new DateRangeSelector;
    dateRange->setObjectName(QStringLiteral("dateRange"));
    addControl(dateRange);
    // Sets the range without posting; the first run is left to the caller.
    request->setDateRange(dateRange->startDate(), dateRange->endDate());
    connect(dateRange, &DateRangeSelector::dateRangeChanged, this, [dateRange, request] {
        request->setDateRange(dateRange->startDate(), dateRange->endDate());
        request->post();
    });
    return dateRange;
}

void ReportWindow::showTable(const ReportTable &table)
{
    m_view->setTable(table);
}

void ReportWindow::showHtml(const QString &html)
{
    m_view->setHtml(html);
}
