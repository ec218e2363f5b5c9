#include "RoastedItemsListRequest.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
// One row per item even where an item is current twice over, as databases
// written before activation checked for it may hold.
const char *const RoastedItemsStatement =
    "SELECT id, name, EXISTS (SELECT 1 FROM current_items current WHERE current.item = items.id) "
    "AS is_current FROM items WHERE category = 'Coffee: Roasted' ORDER BY name ASC";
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
