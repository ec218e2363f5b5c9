#include "ChangeItemActivationRequest.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtDebug>

namespace {
// The table has no key: an item made active from two windows would be
// current twice. The check and the insert are one statement.
const char *const ActivateStatement =
    "INSERT INTO current_items (item) SELECT activated.item FROM (VALUES (CAST(:id AS bigint))) "
    "AS activated (item) WHERE NOT EXISTS "
    "(SELECT 1 FROM current_items WHERE current_items.item = activated.item)";
const char *const DeactivateStatement = "DELETE FROM current_items WHERE item = :id";
}

ChangeItemActivationRequest::ChangeItemActivationRequest() : RequestInfo(Request_Run) {}

void ChangeItemActivationRequest::run(QSqlDatabase &db)
{
    m_succeeded = false;
    m_changed = false;
    m_errorMessage.clear();
    QSqlQuery query(db);
    query.prepare(QString::fromLatin1(m_active ? ActivateStatement : DeactivateStatement));
    query.bindValue(QStringLiteral(":id"), m_item);
    if (!query.exec()) {
        m_errorMessage = query.lastError().text();
        qDebug().noquote() << m_errorMessage;
        return;
    }
    m_changed = query.numRowsAffected() > 0;
    m_succeeded = true;
}
