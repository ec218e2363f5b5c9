#pragma once

#include "DateRangeRequest.h"

#include <QList>
#include <QString>

class ReportTable;

// The purchase invoices of a date range (both days inclusive; an invalid
// date lists all), newest first, with their total cost.
class InvoicesRequest : public DateRangeRequest
{
    Q_OBJECT

public:
    struct InvoiceRow
    {
        int id = 0;
        QString date; // ISO
        QString vendor;
        QString invoice;
        QString cost; // as the database rounded it; empty without lines
    };

    InvoicesRequest();

    const QList<InvoiceRow> &rows() const { return m_rows; }
    // Whether the rows of the latest run could be read.
    bool isReadable() const { return m_readable; }
    ReportTable table() const;
    QString html() const;
    // The page of a run's rows; `readable` false: of a failed run.
    static ReportTable tableOf(const QList<InvoiceRow> &rows, bool readable = true);

    static QString statement(const QDate &start, const QDate &end);
    // False when the statement failed (the error is logged).
    static bool query(QSqlDatabase &db, const QDate &start, const QDate &end, QList<InvoiceRow> *rows);

protected:
    std::unique_ptr<ReportRun> makeRun() const override;
    void takeRows(ReportRun &run) override;

private:
    QList<InvoiceRow> m_rows;
    bool m_readable = true;
};
