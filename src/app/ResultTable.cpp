/*
 * Copies a statement's rows into a table of values and looks them up by row and column.
 */
#include "ResultTable.h"

#include "QueryRows.h"

#include <QSqlQuery>
#include <QSqlRecord>

bool ResultTable::read(QSqlQuery &query, ResultTable &table)
{
    // A reused table starts empty; after a failed read it holds the rows read before the error.
    table = ResultTable();
    return QueryRows::read(query, [&table](const QSqlQuery &row) {
        if (table.rows.isEmpty()) {
            const QSqlRecord firstRecord = row.record();
            for (int column = 0; column < firstRecord.count(); ++column)
                table.columns.append(firstRecord.fieldName(column));
        }
        QList<QVariant> values;
        values.reserve(table.columns.size());
        for (int column = 0; column < table.columns.size(); ++column)
            values.append(row.value(column));
        table.rows.append(values);
    });
}

QVariant ResultTable::value(int row, int column) const
{
    if (row < 0 || row >= rows.size() || column < 0 || column >= columns.size())
        return QVariant();
    // A row shorter than the column names gives an invalid QVariant too.
    return rows.at(row).value(column);
}
