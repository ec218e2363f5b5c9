/*
 * Puts an optional day range into a report's SQL: rangedStatement decides whether the filter
 * enters the text, and execRanged binds the filter's two placeholders. Both go by isBounded, so
 * they need the same dates, or placeholders and bound values no longer match.
 */
#include "DateRangeRequest.h"

#include "BoundTexts.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtDebug>

void DateRangeRequest::setDateRange(const QDate &start, const QDate &end)
{
    m_startDate = start;
    m_endDate = end;
}

bool DateRangeRequest::isBounded(const QDate &start, const QDate &end)
{
    // One valid date is not enough: a range open on one side filters nothing.
    return start.isValid() && end.isValid();
}

QString DateRangeRequest::rangedStatement(const char *statement, const char *filter, const QDate &start,
                                          const QDate &end)
{
    return QString::fromLatin1(statement).arg(isBounded(start, end) ? QString::fromLatin1(filter) : QString());
}

bool DateRangeRequest::execRanged(QSqlQuery &query, const QString &statement, const QDate &start,
                                  const QDate &end, Qt::DateFormat format)
{
    if (!query.prepare(statement)) {
        qDebug() << query.lastError();
        return false;
    }
    if (isBounded(start, end)) {
        query.bindValue(QStringLiteral(":startDate"), start.toString(format));
        // With a filter that tests "< :endDate", the next day keeps the whole end day in: an end
        // of 31 March binds 1 April.
        query.bindValue(QStringLiteral(":endDate"), end.addDays(1).toString(format));
    }
    if (!BoundTexts::exec(query)) {
        qDebug() << query.lastError();
        return false;
    }
    return true;
}
