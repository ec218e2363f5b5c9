#pragma once

#include "RequestInfo.h"

#include <QList>
#include <QString>
#include <QVariant>

// Reads every roasted coffee item, in name order, with whether it is in
// current use. The rows are read from rows() once requestFinished arrived.
class RoastedItemsListRequest : public RequestInfo
{
    Q_OBJECT

public:
    struct Row
    {
        QVariant id;
        QString name;
        bool active = false;
    };

    RoastedItemsListRequest();

    void run(QSqlDatabase &db) override;

    QList<Row> rows() const { return m_rows; }
    bool succeeded() const { return m_succeeded; }
    QString errorMessage() const { return m_errorMessage; }

private:
    QList<Row> m_rows;
    bool m_succeeded = false;
    QString m_errorMessage;
};
