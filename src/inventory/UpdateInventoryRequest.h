#pragma once

#include "WriteRequest.h"

#include <QString>

// Stores one counted stock level (pounds) of an item; the schema makes it
// the item's quantity. Read succeeded() once requestFinished arrived.
class UpdateInventoryRequest : public WriteRequest
{
    Q_OBJECT

public:
    // Takes the current operator's name too.
    UpdateInventoryRequest(int item, double quantity);

    int item() const { return m_item; }
    double quantity() const { return m_quantity; }

private:
    bool isWritable() override;
    bool write(WriteTransaction &transaction) override;

    const int m_item;
    const double m_quantity;
    QString m_operator;
};
