#pragma once

#include <functional>

class QSqlQuery;

// Reads the rows of an executed statement. A forward-only statement may
// learn of an error only while its rows are read (a sub-select that finds a
// second row, say): next() then just returns false, as after the last row.
// Every loop over a statement's rows goes through here, so a read that
// stopped early is a failure, never a shorter result.
class QueryRows
{
public:
    // Calls row once per row, in order. False when the statement failed
    // while its rows were read; query.lastError() tells why.
    static bool read(QSqlQuery &query, const std::function<void(const QSqlQuery &)> &row);
    // For a statement whose execution gave `executed`: reads its rows when
    // it ran, logs the error when it failed either way, and sets *readable
    // (when given) to the outcome.
    static bool readLogged(QSqlQuery &query, bool executed, const std::function<void(const QSqlQuery &)> &row,
                           bool *readable);
};
