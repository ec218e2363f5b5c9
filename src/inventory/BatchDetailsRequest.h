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

    // Whether the last run read the batch (or found none); false when its
    // statement failed, and the page says so.
    bool isReadable() const { return m_readable; }
    QString html() const;
    QByteArray profileXml() const { return m_details.roastLog.toUtf8(); }
    QString fileName() const { return m_details.fileName; }

    // The page of a batch's details; every text is escaped into it.
    static QString page(const QString &time, const Details &details);
    // Nothing when no batch is found, or (readable false) when the
    // statement failed.
    static std::optional<Details> query(QSqlDatabase &db, const QString &machine, const QString &time,
                                        bool *readable = nullptr);
    static QString unreadablePage();

protected:
    std::unique_ptr<ReportRun> makeRun() const override;
    void takeRows(ReportRun &run) override;

private:
    QString m_machine;
    QString m_time;
    Details m_details;
    bool m_readable = true;
};
