#include "OperatorListRequest.h"

#include "QueryRows.h"

#include <QSqlQuery>
#include <QVariant>

OperatorListRequest::OperatorListRequest() : RequestInfo(Request_Run) {}

void OperatorListRequest::run(QSqlDatabase &db)
{
    if (!db.isOpen())
        return; // the list keeps what it had
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("SELECT name FROM quirel_users WHERE active = true ORDER BY name"))
        || !query.exec())
        return; // the list keeps what it had
    QStringList names;
    if (!QueryRows::read(query, [&names](const QSqlQuery &found) { names.append(found.value(0).toString()); }))
        return; // the list keeps what it had
    m_names = names;
    Q_EMIT namesListed(names);
}
