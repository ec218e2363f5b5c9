#include "ChangeItemActivationRequest.h"

#include "WriteTransaction.h"

#include <QSqlQuery>
#include <QVariant>

namespace {
const char *const ActivateStatement = "INSERT INTO current_items (item) VALUES (:id)";
const char *const DeactivateStatement = "DELETE FROM current_items WHERE item = :id";
}

ChangeItemActivationRequest::ChangeItemActivationRequest() = default;

bool ChangeItemActivationRequest::write(WriteTransaction &transaction)
{
    QSqlQuery query(transaction.database());
    query.prepare(QString::fromLatin1(m_active ? ActivateStatement : DeactivateStatement));
    query.bindValue(QStringLiteral(":id"), m_item);
    return transaction.exec(query);
}
