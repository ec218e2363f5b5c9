#pragma once

#include "GreenInventoryItem.h"
#include "RequestInfo.h"

#include <QList>

// Reads the green coffees in stock (quantity not 0), in name order, with
// their bag sizes. Read items() once requestFinished arrived.
class GreenInventoryRequest : public RequestInfo
{
    Q_OBJECT

public:
    GreenInventoryRequest();

    void run(QSqlDatabase &db) override;

    QList<GreenInventoryItem> items() const { return m_items; }
    bool succeeded() const { return m_succeeded; }
    QString errorMessage() const { return m_errorMessage; }

private:
    QList<GreenInventoryItem> m_items;
    bool m_succeeded = false;
    QString m_errorMessage;
};
