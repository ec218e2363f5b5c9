#include "ChangeItemActivationRequest.h"

#include "WriteTransaction.h"

#include <QSqlQuery>
#include <QVariant>

namespace {
// The table has no key: an item made active from two windows would be
// current twice. The check and the insert are one statement.
const char *const ActivateStatement =
    "INSERT INTO current_items (item) SELECT activated.item FROM (VALUES (CAST(:id AS bigint))) "
    "AS activated (item) WHERE NOT EXISTS "
    "(SELECT 1 FROM current_items WHERE current_items.item = activated.item)";
// Held to the end of the transaction, per item; the class key keeps it apart
// from any other use of such locks.
const char *const LockStatement =
    "SELECT pg_advisory_xact_lock(hashtext('current_items'), CAST(:id AS integer))";
const char *const DeactivateStatement = "DELETE FROM current_items WHERE item = :id";
}

ChangeItemActivationRequest::ChangeItemActivationRequest() = default;

bool ChangeItemActivationRequest::write(WriteTransaction &transaction)
{
    QSqlQuery query(transaction.database());
    if (m_active) {
        // Two stations activating the item at once: the second waits for the
        // first's commit here, so its check below sees the row. Nothing else
        // is held up.
        query.prepare(QString::fromLatin1(LockStatement));
        query.bindValue(QStringLiteral(":id"), m_item);
        if (!transaction.exec(query))
            return false;
    }
    query.prepare(QString::fromLatin1(m_active ? ActivateStatement : DeactivateStatement));
    query.bindValue(QStringLiteral(":id"), m_item);
    if (!transaction.exec(query))
        return false;
    m_changed = query.numRowsAffected() > 0;
    return true;
}
