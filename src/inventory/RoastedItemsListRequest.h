#pragma once

#include "RequestInfo.h"

#include <QList>
#include <QString>
#include <QVariant>

class QStandardItemModel;

// Reads every roasted coffee item, in name order, with whether it is in
// current use. run() only reads rows; fillModels() puts them into the two
// lists on the GUI thread once requestFinished arrived.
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

    // The models are only touched by fillModels(), never by run().
    void setModels(QStandardItemModel *active, QStandardItemModel *inactive);
    void run(QSqlDatabase &db) override;
    void fillModels() const;

    QList<Row> rows() const { return m_rows; }
    bool succeeded() const { return m_succeeded; }
    QString errorMessage() const { return m_errorMessage; }

private:
    QStandardItemModel *m_active = nullptr;
    QStandardItemModel *m_inactive = nullptr;
    QList<Row> m_rows;
    bool m_succeeded = false;
    QString m_errorMessage;
};
