/*
 * Writes a report's day as SQL, an invalid date meaning the database's own.
 */
#include "ReportDay.h"

QString ReportDay::sql() const
{
    if (!m_fixedDay.isValid())
        return QStringLiteral("CURRENT_DATE");
    return QStringLiteral("DATE '%1'").arg(m_fixedDay.toString(Qt::ISODate));
}
