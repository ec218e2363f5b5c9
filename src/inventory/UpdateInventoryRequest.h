#pragma once

#include "RequestInfo.h"

#include <QString>

// Stores one counted stock level (pounds) of an item; the schema makes it
// the item's quantity. Read succeeded() once requestFinished arrived.
class UpdateInventoryRequest : public RequestInfo
{
    Q_OBJECT

public:
    // Takes the current operator's name too.
    UpdateInventoryRequest(int item, double quantity);

    void run(QSqlDatabase &db) override;

    int item() const { return m_item; }
    double quantity() const { return m_quantity; }
    bool succeeded() const { return m_succeeded; }
    QString errorMessage() const { return m_errorMessage; }

private:
    const int m_item;
    const double m_quantity;
    QString m_operator;
    bool m_succeeded = false;
    QString m_errorMessage;
};
