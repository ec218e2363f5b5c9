#pragma once

#include "RequestInfo.h"

#include <QString>

class QSqlQuery;

// Creates a roasted coffee item and makes it active, both or neither.
class CreateRoastedItemRequest : public RequestInfo
{
    Q_OBJECT

public:
    CreateRoastedItemRequest();

    void setName(const QString &name) { m_name = name; }
    QString name() const { return m_name; }
    int itemId() const { return m_itemId; }
    bool succeeded() const { return m_succeeded; }
    QString errorMessage() const { return m_errorMessage; }

    void run(QSqlDatabase &db) override;

private:
    bool insert(QSqlQuery &query);

    bool m_succeeded = false;
    int m_itemId = 0;
    QString m_name;
    QString m_errorMessage;
};
