#pragma once

#include "ReportDay.h"
#include "ReportRequest.h"

#include <QList>
#include <QString>

class ReportTable;

// Every item in stock with its bags, cost, use rate and run-out date, for the
// inventory and availability report. Posted once: a new window shows newer
// data.
class AvailabilityRequest : public ReportRequest
{
    Q_OBJECT

public:
    struct AvailabilityRow
    {
        QString coffee; // name and id
        double quantity = 0;
        double bagConversion = 0; // pounds per bag; 0 when missing
        double unitCost = 0;
        double useRate = 0;
        QString availability; // run-out date, ISO; empty when never used
    };

    AvailabilityRequest();

    // The day the rates and run-out dates count from; the database's date
    // unless set.
    void setDay(const ReportDay &day) { m_day = day; }

    const QList<AvailabilityRow> &rows() const { return m_rows; }
    ReportTable table() const;
    QString html() const;
    // A page that is not readable says the stock could not be read.
    static ReportTable tableOf(const QList<AvailabilityRow> &rows, bool readable = true);

    static QString statement(const ReportDay &day = ReportDay());
    // An empty list, and readable false, when the statement failed (the
    // error is logged).
    static QList<AvailabilityRow> query(QSqlDatabase &db, const ReportDay &day = ReportDay(),
                                        bool *readable = nullptr);

protected:
    std::unique_ptr<ReportRun> makeRun() const override;
    void takeRows(ReportRun &run) override;

private:
    ReportDay m_day;
    QList<AvailabilityRow> m_rows;
    bool m_readable = true;
};
