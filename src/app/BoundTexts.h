#pragma once

class QSqlQuery;

// The driver writes the values bound to a statement into the statement's
// text, which ends at a NUL: a text holding one cuts the statement short
// ("unterminated quoted string"). PostgreSQL cannot store a NUL in a text
// anyway, so bound texts go without it, as the roast-log writer writes
// them.
class BoundTexts
{
public:
    // Drops NUL from every text bound to the query.
    static void dropNul(QSqlQuery &query);
    // dropNul, then exec() of the prepared query.
    static bool exec(QSqlQuery &query);
};
