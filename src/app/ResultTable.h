#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>

class QSqlQuery;

// The rows one statement returned. Column names come from the first row, so
// a statement without rows yields a table without columns.
class ResultTable
{
public:
    // Reads every row of an executed statement into table; false when the
    // statement failed while its rows were read.
    static bool read(QSqlQuery &query, ResultTable &table);

    int rowCount() const { return int(rows.size()); }
    // An invalid QVariant for any index outside the rows or the column names.
    QVariant value(int row, int column) const;

    QString name; // always empty; kept for callers that print tables
    QStringList columns;
    QList<QList<QVariant>> rows;
};
