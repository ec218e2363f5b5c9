/*
 * Inserts one active operator with a NULL password through the connection of the transaction it is
 * given.
 */
#include "NewOperatorRequest.h"

#include "WriteTransaction.h"

#include <QSqlQuery>
#include <QVariant>

NewOperatorRequest::NewOperatorRequest(const QString &name) : m_name(name) {}

bool NewOperatorRequest::write(WriteTransaction &transaction)
{
    QSqlQuery query(transaction.database());
    query.prepare(QStringLiteral(
        "INSERT INTO quirel_users (name, password, active, auto_login) VALUES (:name, NULL, true, false)"));
    // Bound, not spliced in, so quotes in a name stay data.
    query.bindValue(QStringLiteral(":name"), m_name);
    return transaction.exec(query); // a duplicate name is simply not added
}
