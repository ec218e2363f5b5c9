#pragma once

#include "ReportDay.h"
#include "ReportRequest.h"

#include <QList>
#include <QString>

class ReportTable;

// The roasted weight of each roasted coffee over the last days, as a rate per
// scale period in pounds or kilograms. A day change reads the rows again; a
// scale or unit change only rebuilds the page from the rows held.
//
// A page always divides by the day count its rows were read with: with a day
// change while a run is pending (typing 30 passes through 3), the run of the
// older count is dropped when it arrives, and the newer one follows.
class RecentProductionRequest : public ReportRequest
{
    Q_OBJECT

public:
    enum WeightUnit { Pounds = 0, Kilograms = 1 };
    Q_ENUM(WeightUnit)

    struct ProductionRow
    {
        QString roastedCoffee;
        double quantity = 0; // pounds over the days read
    };

    RecentProductionRequest();

    bool loaded() const { return isLoaded(); }
    int days() const { return m_days; }
    int scale() const { return m_scale; }
    WeightUnit unit() const { return m_unit; }
    // The day count the held rows were read with.
    int rowsDays() const { return m_rowsDays; }

    // The day the counted days end on; the database's date unless set.
    void setDay(const ReportDay &day) { m_day = day; }

    const QList<ProductionRow> &rows() const { return m_rows; }
    ReportTable table() const;
    QString html() const;
    // The page of rows read over `rowsDays` days.
    // A page that is not readable says the production could not be read.
    static ReportTable tableOf(const QList<ProductionRow> &rows, int rowsDays, int scale, WeightUnit unit,
                               bool readable = true);

    static double divisor(WeightUnit unit);
    static QString statement(int days, const ReportDay &day = ReportDay());
    // No rows, and readable false, when the statement failed.
    static QList<ProductionRow> query(QSqlDatabase &db, int days, const ReportDay &day = ReportDay(),
                                      bool *readable = nullptr);

public Q_SLOTS:
    void setDays(int days);
    void setScale(int days);
    void setUnit(RecentProductionRequest::WeightUnit unit);

protected:
    std::unique_ptr<ReportRun> makeRun() const override;
    void takeRows(ReportRun &run) override;

private:
    int m_days = 28;
    int m_scale = 7;
    WeightUnit m_unit = Pounds;
    ReportDay m_day;
    QList<ProductionRow> m_rows;
    int m_rowsDays = 28;
    bool m_readable = true;
};
