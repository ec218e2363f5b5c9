#pragma once

#include "DateRangeRequest.h"

#include <QList>
#include <QString>

class ReportTable;

// The recorded batches of a date range, newest first, for the batch log.
class BatchLogRequest : public DateRangeRequest
{
    Q_OBJECT

public:
    struct Row
    {
        QString time; // ISO date and time with milliseconds, as stored
        int machine = 0;
        QString files;
        QString roastedCoffee;
        double greenTotal = 0;
        double roastedQuantity = 0;
    };

    BatchLogRequest();

    const QList<Row> &rows() const { return m_rows; }
    ReportTable table() const;
    // A page that is not readable says the batches could not be read.
    static ReportTable tableOf(const QList<Row> &rows, bool readable = true);
    QString html() const;

    // The statement and its bound values for a range, as a run uses them.
    static QString statement(const QDate &start, const QDate &end);
    // No rows, and readable false, when the statement failed.
    static QList<Row> query(QSqlDatabase &db, const QDate &start, const QDate &end, bool *readable = nullptr);

    // The link that opens a batch's details report.
    static QString detailsLink(int machine, const QString &time);

protected:
    std::unique_ptr<ReportRun> makeRun() const override;
    void takeRows(ReportRun &run) override;

private:
    QList<Row> m_rows;
    bool m_readable = true;
};
