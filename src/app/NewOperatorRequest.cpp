#include "NewOperatorRequest.h"

#include <QSqlQuery>
#include <QVariant>

NewOperatorRequest::NewOperatorRequest(const QString &name) : RequestInfo(Request_Run), m_name(name) {}

void NewOperatorRequest::run(QSqlDatabase &db)
{
    if (m_name.isEmpty())
        return;
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "INSERT INTO quirel_users (name, password, active, auto_login) VALUES (:name, NULL, true, false)"));
    query.bindValue(QStringLiteral(":name"), m_name);
    query.exec(); // a duplicate name is simply not added
}
