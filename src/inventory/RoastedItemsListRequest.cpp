#include "RoastedItemsListRequest.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
const char *const RoastedItemsStatement =
    "SELECT id, name, CASE WHEN current.item IS NOT NULL THEN TRUE ELSE FALSE END AS is_current "
    "FROM items LEFT JOIN current_items current ON items.id = current.item "
    "WHERE category = 'Coffee: Roasted' ORDER BY name ASC";
}

RoastedItemsListRequest::RoastedItemsListRequest() : RequestInfo(Request_Run) {}

void RoastedItemsListRequest::run(QSqlDatabase &db)
{
    m_rows.clear();
    m_succeeded = false;
    m_errorMessage.clear();
    QSqlQuery query(db);
    if (!query.exec(QString::fromLatin1(RoastedItemsStatement))) {
        m_errorMessage = query.lastError().text();
        return;
    }
    while (query.next())
        m_rows.append({query.value(0), query.value(1).toString(), query.value(2).toBool()});
    m_succeeded = true;
}
