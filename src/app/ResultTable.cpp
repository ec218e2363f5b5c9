/*
 * Copies a query's rows into plain lists, so that the table can be read after the query is reused,
 * and looks cells up by index.
 */
#include "ResultTable.h"

#include <QSqlQuery>
#include <QSqlRecord>

ResultTable ResultTable::fromQuery(QSqlQuery &query)
{
    ResultTable table;
    if (!query.next())
        return table;
    const QSqlRecord firstRecord = query.record();
    for (int column = 0; column < firstRecord.count(); ++column)
        table.columns.append(firstRecord.fieldName(column));
    // The next() above already stands on the first row, so that row is stored before the query
    // moves on.
    do {
        QList<QVariant> row;
        row.reserve(table.columns.size());
        for (int column = 0; column < table.columns.size(); ++column)
            row.append(query.value(column));
        table.rows.append(row);
    } while (query.next());
    return table;
}

QVariant ResultTable::value(int row, int column) const
{
    if (row < 0 || row >= rows.size() || column < 0 || column >= columns.size())
        return QVariant();
    return rows.at(row).value(column);
}
