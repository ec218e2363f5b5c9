#pragma once

#include "QuirelWindow.h"

#include <QString>

class DateRangeRequest;
class DateRangeSelector;
class QAction;
class QHBoxLayout;
class QMenu;
class QVBoxLayout;
class QuirelReport;
class ReportRequest;
class ReportTable;

// The frame every report window is built on: the "&File" menu with Print and
// Quit, the reports menu, an optional row of controls above the report view,
// and the hand-over of the window's one request. A report adds only its
// request, its controls and the page it makes from its rows.
class ReportWindow : public QuirelWindow
{
    Q_OBJECT

public:
    // The names of a report window; the titles come translated from the
    // report's own class.
    struct Names
    {
        QString settingsGroup;
        QString viewTitle;
        QString windowTitle;
        bool withReportsMenu = true;
    };

    QuirelReport *view() const { return m_view; }

protected:
    explicit ReportWindow(const Names &names);

    QMenu *fileMenu() const { return m_fileMenu; }
    // Puts an action into the "&File" menu ahead of "&Print".
    void insertFileAction(QAction *action);
    // A menu of the menu bar that sits before the reports menu.
    QMenu *addMenuBeforeReports(const QString &title);
    // Appends a control to the row above the view (left-aligned; the row's
    // stretch stays last).
    void addControl(QWidget *control);

    // Makes the request the window's own: it is released with the window,
    // or once its pending run has arrived if the window goes first.
    void keepRequest(ReportRequest *request);
    // A date range control whose range the request takes now and, posted
    // again, on every change.
    DateRangeSelector *addDateRangeControl(DateRangeRequest *request);

    void showTable(const ReportTable &table);
    void showHtml(const QString &html);

private:
    QMenu *m_fileMenu = nullptr;
    QAction *m_printAction = nullptr;
    QAction *m_reportsMenuAction = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QHBoxLayout *m_controls = nullptr;
    QuirelReport *m_view = nullptr;
};
