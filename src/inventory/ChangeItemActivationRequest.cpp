#include "ChangeItemActivationRequest.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtDebug>

namespace {
const char *const ActivateStatement = "INSERT INTO current_items (item) VALUES (:id)";
const char *const DeactivateStatement = "DELETE FROM current_items WHERE item = :id";
}

ChangeItemActivationRequest::ChangeItemActivationRequest() : RequestInfo(Request_Run) {}

void ChangeItemActivationRequest::run(QSqlDatabase &db)
{
    m_succeeded = false;
    m_errorMessage.clear();
    QSqlQuery query(db);
    query.prepare(QString::fromLatin1(m_active ? ActivateStatement : DeactivateStatement));
    query.bindValue(QStringLiteral(":id"), m_item);
    if (!query.exec()) {
        m_errorMessage = query.lastError().text();
        qDebug().noquote() << m_errorMessage;
        return;
    }
    m_succeeded = true;
}
