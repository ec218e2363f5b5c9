/*
 * Inserts the item, reads back its generated id and lists that id in current_items, all over one
 * query object. A false from either insert is the result of write().
 */
#include "CreateRoastedItemRequest.h"

#include "WriteTransaction.h"

#include <QSqlQuery>
#include <QVariant>

namespace {
const char *const ItemStatement =
    "INSERT INTO items (name, unit, quantity, category) VALUES (:name, 'lb', 0, 'Coffee: Roasted') "
    "RETURNING id";
const char *const ActivateStatement = "INSERT INTO current_items (item) VALUES (:id)";
}

CreateRoastedItemRequest::CreateRoastedItemRequest() = default;

bool CreateRoastedItemRequest::write(WriteTransaction &transaction)
{
    QSqlQuery query(transaction.database());
    query.prepare(QString::fromLatin1(ItemStatement));
    query.bindValue(QStringLiteral(":name"), m_name);
    if (!transaction.exec(query))
        return false;
    if (!query.next()) {
        fail(QStringLiteral("No item ID returned from insert"));
        return false;
    }
    // Kept as soon as it is known, before the second insert, so itemId() counts only once the
    // whole request has succeeded.
    m_itemId = query.value(0).toInt();
    query.prepare(QString::fromLatin1(ActivateStatement));
    query.bindValue(QStringLiteral(":id"), m_itemId);
    return transaction.exec(query);
}
