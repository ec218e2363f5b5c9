/*
 * Fetches the stocked green coffees with one query and ends with either the complete list or an
 * empty one and an error text.
 */
#include "GreenInventoryRequest.h"

#include "QueryRows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtDebug>

#include <cmath>

namespace {
// The quantity test is "<> 0", so coffees with a negative stock are listed too. An item without a
// conversion row gets NULL as its fourth column.
const char *const GreenInventoryStatement =
    "SELECT id, name, quantity, (SELECT conversion FROM lb_bag_conversion WHERE item = id) "
    "FROM items WHERE category = 'Coffee: Unroasted' AND quantity <> 0 ORDER BY name";

// A stored number beyond what a double holds is no usable figure.
double finiteOrZero(const QVariant &value)
{
    const double number = value.toDouble();
    return std::isfinite(number) ? number : 0.0;
}
} // namespace

GreenInventoryRequest::GreenInventoryRequest() : RequestInfo(Request_Run) {}

void GreenInventoryRequest::run(QSqlDatabase &db)
{
    m_items.clear();
    m_succeeded = false;
    m_errorMessage.clear();
    QSqlQuery query(db);
    // Rows are read only once the statement ran; a failure of either step counts as a failed run.
    m_succeeded = query.exec(QString::fromLatin1(GreenInventoryStatement))
                  && QueryRows::read(query, [this](const QSqlQuery &found) {
                         GreenInventoryItem item;
                         item.id = found.value(0).toInt();
                         item.name = found.value(1).toString();
                         item.quantity = finiteOrZero(found.value(2));
                         item.lbPerBag = finiteOrZero(found.value(3)); // NULL reads as 0
                         m_items.append(item);
                     });
    if (!m_succeeded) {
        // Reading can fail after some rows were appended, and a partial list would pass for the
        // whole stock.
        m_items.clear();
        m_errorMessage = query.lastError().text();
        qDebug().noquote() << m_errorMessage;
    }
}
