/*
 * Hands a statement's rows to a callback, then checks the query's last error.
 */
#include "QueryRows.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

bool QueryRows::read(QSqlQuery &query, const std::function<void(const QSqlQuery &)> &row)
{
    while (query.next())
        row(query);
    return query.lastError().type() == QSqlError::NoError;
}

bool QueryRows::readLogged(QSqlQuery &query, bool executed, const std::function<void(const QSqlQuery &)> &row,
                           bool *readable)
{
    // A statement that did not run is not read: row is never called for it.
    const bool succeeded = executed && read(query, row);
    if (!succeeded)
        qDebug() << query.lastError();
    if (readable)
        *readable = succeeded;
    return succeeded;
}
