#include "UpdateInventoryRequest.h"

#include "Application.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtDebug>

#include <cmath>

namespace {
const char *const InventoryStatement =
    "INSERT INTO inventory (time, item, quantity, person) VALUES ('now', :id, :qty, :op)";
}

UpdateInventoryRequest::UpdateInventoryRequest(int item, double quantity)
    : RequestInfo(Request_Run), m_item(item), m_quantity(quantity)
{
    if (Application *application = Application::instance())
        m_operator = application->userName();
}

void UpdateInventoryRequest::run(QSqlDatabase &db)
{
    m_succeeded = false;
    m_errorMessage.clear();
    if (!std::isfinite(m_quantity)) {
        m_errorMessage = tr("The counted quantity is not a finite number");
        qDebug().noquote() << m_errorMessage;
        return;
    }
    QSqlQuery query(db);
    query.prepare(QString::fromLatin1(InventoryStatement));
    query.bindValue(QStringLiteral(":id"), m_item);
    query.bindValue(QStringLiteral(":qty"), m_quantity);
    // Without an operator the schema records the session user.
    query.bindValue(QStringLiteral(":op"), m_operator.isEmpty()
                                               ? QVariant(QMetaType::fromType<QString>())
                                               : QVariant(m_operator));
    if (!query.exec()) {
        m_errorMessage = query.lastError().text();
        qDebug().noquote() << m_errorMessage;
        return;
    }
    m_succeeded = true;
}
