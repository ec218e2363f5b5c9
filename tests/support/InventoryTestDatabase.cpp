/*
 * Prepares database states for tests with plain SQL: triggers that make inserts or commits fail,
 * row counts to compare before and after, and a ready green coffee. Both kinds of refusal share
 * one trigger function and one trigger name, so a table can carry one of them at a time and the
 * same call lifts either.
 */
#include "InventoryTestDatabase.h"

#include "TestDatabase.h"

namespace {
// Replaces the function if it exists, so several tables can be refused in one database.
bool ensureRefusal(TestDatabase &database)
{
    return database.exec(QStringLiteral(
        "CREATE OR REPLACE FUNCTION quirel_test_refuse() RETURNS trigger AS $$\n"
        "BEGIN\n"
        "    RAISE EXCEPTION 'refused by test on %', TG_TABLE_NAME;\n"
        "END;\n"
        "$$ LANGUAGE plpgsql"));
}
} // namespace

bool InventoryTestDatabase::refuseInserts(TestDatabase &database, const QString &table,
                                          const QString &when)
{
    // PostgreSQL wants the condition in parentheses: "NEW.id > 5" becomes "WHEN (NEW.id > 5) ",
    // and an empty one leaves the clause out.
    const QString condition = when.isEmpty() ? QString() : QStringLiteral("WHEN (%1) ").arg(when);
    return ensureRefusal(database)
           && database.exec(QStringLiteral("CREATE TRIGGER quirel_test_refuse BEFORE INSERT ON %1 "
                                           "FOR EACH ROW %2EXECUTE FUNCTION quirel_test_refuse()")
                                .arg(table, condition));
}

bool InventoryTestDatabase::refuseCommits(TestDatabase &database, const QString &table)
{
    // Deferred to the commit, so the INSERT itself succeeds and the error comes only when the
    // transaction ends.
    return ensureRefusal(database)
           && database.exec(QStringLiteral(
                  "CREATE CONSTRAINT TRIGGER quirel_test_refuse AFTER INSERT ON %1 "
                  "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION quirel_test_refuse()")
                                .arg(table));
}

bool InventoryTestDatabase::allowInserts(TestDatabase &database, const QString &table)
{
    // Without IF EXISTS this returns false when the table has no such trigger.
    return database.exec(QStringLiteral("DROP TRIGGER quirel_test_refuse ON %1").arg(table));
}

QStringList InventoryTestDatabase::purchaseRowCounts(TestDatabase &database)
{
    QStringList counts;
    for (const char *table : {"invoices", "invoice_items", "items", "purchase", "lb_bag_conversion",
                              "certifications", "transactions"}) {
        counts.append(QStringLiteral("%1=%2").arg(QLatin1String(table),
                                                  database.scalar(QStringLiteral("SELECT count(*) FROM %1")
                                                                      .arg(QLatin1String(table)))
                                                      .toString()));
    }
    return counts;
}

bool InventoryTestDatabase::addGreenCoffee(TestDatabase &database, int id, const QString &name,
                                           const QString &quantity, const QString &lbPerBag)
{
    // The name and quantity go in through one arg() call, so a "%3" inside the name is not taken
    // for a placeholder.
    if (!database.exec(QStringLiteral("INSERT INTO coffees (id, name, unit, quantity, category, origin) "
                                      "VALUES (%1, '%2', 'lb', %3, 'Coffee: Unroasted', 'Somewhere')")
                           .arg(id)
                           .arg(name, quantity)))
        return false;
    if (lbPerBag.isEmpty())
        return true;
    return database.exec(QStringLiteral("INSERT INTO lb_bag_conversion (item, conversion) VALUES (%1, %2)")
                             .arg(id)
                             .arg(lbPerBag));
}
