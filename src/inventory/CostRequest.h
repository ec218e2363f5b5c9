#pragma once

#include "ReportRequest.h"

#include <QHash>
#include <QList>
#include <QString>

class ReportTable;

// What the green coffee of one unit of each current roasted coffee costs: the
// blend of its latest roast at purchase costs, times the lowest, highest and
// mean green-to-roasted ratio of its approved roasts of that blend. Posted
// once per window.
class CostRequest : public ReportRequest
{
    Q_OBJECT

public:
    struct CostRow
    {
        int id = 0;
        QString name;
        // False when the latest roast's green weights sum to 0 (or the coffee
        // was never roasted): there is no blend cost to show.
        bool hasCost = false;
        double minCost = 0;
        double maxCost = 0;
        double meanCost = 0;
    };

    CostRequest();

    const QList<CostRow> &rows() const { return m_rows; }
    ReportTable table() const;
    QString html() const;
    // A page that is not readable says the costs could not be read.
    static ReportTable tableOf(const QList<CostRow> &rows, bool readable = true);

    static QString greenCostStatement();
    static QString currentCoffeesStatement();
    // No rows, and readable false, when either statement fails (logged).
    static QList<CostRow> query(QSqlDatabase &db, bool *readable = nullptr);

    // The cost of one unit of green weight of a blend: each green coffee's
    // cost weighted by its share of the weights. Not finite when the
    // weights sum to 0.
    static double blendCost(const QList<QVariant> &greenIds, const QList<QVariant> &weights,
                            const QHash<int, double> &costs);

protected:
    std::unique_ptr<ReportRun> makeRun() const override;
    void takeRows(ReportRun &run) override;

private:
    QList<CostRow> m_rows;
    bool m_readable = false;
};
