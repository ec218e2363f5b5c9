#pragma once

#include "ReportRequest.h"

#include <QDate>
#include <QString>

class QSqlQuery;

// A report request over a range of days. With both dates valid the range
// filters the rows; otherwise every row is listed.
class DateRangeRequest : public ReportRequest
{
    Q_OBJECT

public:
    QDate startDate() const { return m_startDate; }
    QDate endDate() const { return m_endDate; }
    // Kept for the next post; emits and posts nothing.
    void setDateRange(const QDate &start, const QDate &end);

    static bool isBounded(const QDate &start, const QDate &end);

protected:
    // `statement` with its "%1" replaced by `filter` for a bounded range and
    // by nothing otherwise.
    static QString rangedStatement(const char *statement, const char *filter, const QDate &start,
                                   const QDate &end);
    // Prepares and runs the statement; for a bounded range it binds
    // ":startDate" to the start day and ":endDate" to the day after the end
    // day, as texts of `format`. False when it failed (the error is logged).
    static bool execRanged(QSqlQuery &query, const QString &statement, const QDate &start, const QDate &end,
                           Qt::DateFormat format);

private:
    QDate m_startDate;
    QDate m_endDate;
};
