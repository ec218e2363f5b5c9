/*
 * Inserts one row into the inventory table, with the values the constructor took: item, quantity
 * and the operator's name at that moment. A user change while the request waits therefore does not
 * alter who is recorded.
 */
#include "UpdateInventoryRequest.h"

#include "Application.h"
#include "WriteTransaction.h"

#include <QSqlQuery>
#include <QVariant>

#include <cmath>

namespace {
const char *const InventoryStatement =
    "INSERT INTO inventory (time, item, quantity, person) VALUES ('now', :id, :qty, :op)";
}

UpdateInventoryRequest::UpdateInventoryRequest(int item, double quantity)
    : m_item(item), m_quantity(quantity)
{
    if (Application *application = Application::instance())
        m_operator = application->userName();
}

bool UpdateInventoryRequest::isWritable()
{
    // NaN and both infinities are refused with a message; zero and negative quantities pass.
    if (std::isfinite(m_quantity))
        return true;
    fail(tr("The counted quantity is not a finite number"));
    return false;
}

bool UpdateInventoryRequest::write(WriteTransaction &transaction)
{
    // The query uses the transaction's own connection, since a statement on another one would not
    // belong to the transaction.
    QSqlQuery query(transaction.database());
    query.prepare(QString::fromLatin1(InventoryStatement));
    query.bindValue(QStringLiteral(":id"), m_item);
    query.bindValue(QStringLiteral(":qty"), m_quantity);
    // Without an operator the schema records the session user.
    query.bindValue(QStringLiteral(":op"), m_operator.isEmpty()
                                               ? QVariant(QMetaType::fromType<QString>())
                                               : QVariant(m_operator));
    return transaction.exec(query);
}
