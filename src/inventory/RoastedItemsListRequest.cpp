#include "RoastedItemsListRequest.h"

#include "QueryRows.h"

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
    m_succeeded = query.exec(QString::fromLatin1(RoastedItemsStatement))
                  && QueryRows::read(query, [this](const QSqlQuery &found) {
                         m_rows.append({found.value(0), found.value(1).toString(), found.value(2).toBool()});
                     });
    if (!m_succeeded) {
        m_rows.clear();
        m_errorMessage = query.lastError().text();
    }
}
