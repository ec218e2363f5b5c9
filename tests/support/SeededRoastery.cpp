/*
 * Fills a test database with a fixed set of items, roasts and green coffees, so that tests can
 * rely on known ids and counts. In a roast row the two arrays run in parallel: '{101,102}' with
 * '{10,5}' means 10 of 101 and 5 of 102, 15 in total.
 */
#include "SeededRoastery.h"

#include "TestDatabase.h"

#include <QString>

namespace {
// The roasts go in before the green coffees, so their `use` rows leave the
// stock as listed.
const char *const SeedStatements[] = {
    "INSERT INTO items (id, name, unit) VALUES (201, 'House Blend', 'lb'), "
    "(202, 'Kenya Light', 'lb'), (203, 'Sumatra Dark', 'lb')",
    "INSERT INTO current_items (item) VALUES (203), (201), (202)",
    "INSERT INTO roasting_log (time, unroasted_id, unroasted_quantity, unroasted_total_quantity, "
    "roasted_id, roasted_quantity, transaction_type, machine) VALUES "
    "('2026-01-05 08:00', '{103}', '{12}', 12, 201, 10, 'ROAST', 4), "
    "('2026-02-05 08:00', '{101,102}', '{10,5}', 15, 201, 12.8, 'ROAST', 4), "
    "('2026-02-06 08:00', '{103}', '{7}', 7, 203, 6, 'ROAST', 4)",
    "INSERT INTO coffees (id, name, unit, quantity, origin) VALUES "
    "(101, 'Kenya AA', 'lb', 120, 'Kenya'), (102, 'Brazil Santos', 'lb', 80, 'Brazil'), "
    "(103, 'Sumatra Mandheling', 'lb', 0, 'Indonesia')",
    "INSERT INTO lb_bag_conversion (item, conversion) VALUES (101, 60), (102, 132)",
};
} // namespace

bool SeededRoastery::seed(TestDatabase &database)
{
    for (const char *statement : SeedStatements) {
        // Stops at the first failure; no transaction is opened here to take back the statements
        // already run.
        if (!database.exec(QString::fromLatin1(statement)))
            return false;
    }
    return true;
}
