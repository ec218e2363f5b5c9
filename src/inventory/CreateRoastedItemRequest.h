#pragma once

#include "WriteRequest.h"

#include <QString>

// Creates a roasted coffee item and makes it active, both or neither.
class CreateRoastedItemRequest : public WriteRequest
{
    Q_OBJECT

public:
    CreateRoastedItemRequest();

    void setName(const QString &name) { m_name = name; }
    QString name() const { return m_name; }
    int itemId() const { return m_itemId; }

private:
    bool write(WriteTransaction &transaction) override;

    int m_itemId = 0;
    QString m_name;
};
