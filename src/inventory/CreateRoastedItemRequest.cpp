#include "CreateRoastedItemRequest.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtDebug>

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
    if (insert(db) && db.commit()) {
        m_succeeded = true;
        return;
    }
    if (m_errorMessage.isEmpty())
        m_errorMessage = db.lastError().text(); // the commit failed
    qDebug().noquote() << m_errorMessage;
    db.rollback();
}

bool CreateRoastedItemRequest::insert(QSqlDatabase &db)
{
    QSqlQuery query(db);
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
