#include "CreateRoastedItemRequest.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtDebug>

#include <memory>

namespace {
const char *const ItemStatement =
    "INSERT INTO items (name, unit, quantity, category) VALUES (:name, 'lb', 0, 'Coffee: Roasted') "
    "RETURNING id";
const char *const ActivateStatement = "INSERT INTO current_items (item) VALUES (:id)";
}

CreateRoastedItemRequest::CreateRoastedItemRequest() : RequestInfo(Request_Run) {}

void CreateRoastedItemRequest::run(QSqlDatabase &db)
{
    m_succeeded = false;
    m_errorMessage.clear();
    if (!db.transaction()) {
        m_errorMessage = db.lastError().text();
        qDebug().noquote() << m_errorMessage;
        return;
    }
    auto query = std::make_unique<QSqlQuery>(db);
    if (!insert(*query)) {
        // Rolled back while the query exists, so its statement can be freed.
        qDebug().noquote() << m_errorMessage;
        db.rollback();
        return;
    }
    query.reset();
    if (!db.commit()) {
        m_errorMessage = db.lastError().text();
        qDebug().noquote() << m_errorMessage;
        db.rollback();
        return;
    }
    m_succeeded = true;
}

bool CreateRoastedItemRequest::insert(QSqlQuery &query)
{
    query.prepare(QString::fromLatin1(ItemStatement));
    query.bindValue(QStringLiteral(":name"), m_name);
    if (!query.exec()) {
        m_errorMessage = query.lastError().text();
        return false;
    }
    if (!query.next()) {
        m_errorMessage = QStringLiteral("No item ID returned from insert");
        return false;
    }
    m_itemId = query.value(0).toInt();
    query.prepare(QString::fromLatin1(ActivateStatement));
    query.bindValue(QStringLiteral(":id"), m_itemId);
    if (!query.exec()) {
        m_errorMessage = query.lastError().text();
        return false;
    }
    return true;
}
