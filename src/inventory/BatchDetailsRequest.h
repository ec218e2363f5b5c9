#pragma once

#include "ReportRequest.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// One recorded batch, found by the machine and time of its details link.
class BatchDetailsRequest : public ReportRequest
{
    Q_OBJECT

public:
    // What a run reads, every column as text.
    struct Details
    {
        QString roastedCoffee;
        QString duration;
        QString greenNames;
        QString greenQuantities;
        QString greenTotal;
        QString roastedWeight;
        QString approval;
        QString files;
        QString annotation;
        QString roastLog;
        QString fileName;
    };

    explicit BatchDetailsRequest(const QUrl &link);

    QString machine() const { return m_machine; }
    QString time() const { return m_time; }
    const Details &details() const { return m_details; }

    QString html() const;
    QByteArray profileXml() const { return m_details.roastLog.toUtf8(); }
    QString fileName() const { return m_details.fileName; }

    // The page of a batch's details; every text is escaped into it.
    static QString page(const QString &time, const Details &details);
    static std::optional<Details> query(QSqlDatabase &db, const QString &machine, const QString &time);

protected:
    std::unique_ptr<ReportRun> makeRun() const override;
    void takeRows(ReportRun &run) override;

private:
    QString m_machine;
    QString m_time;
    Details m_details;
};
