#pragma once

#include <QString>
#include <QStringList>

class TestDatabase;

// Helpers for the tests of purchases, counts and roasted items.
namespace InventoryTestDatabase {
// Makes every insert into the table fail with "refused by test" (only rows
// that match `when`, an SQL condition on NEW, when given).
bool refuseInserts(TestDatabase &database, const QString &table, const QString &when = QString());
// Makes the commit of any transaction that inserted into the table fail.
bool refuseCommits(TestDatabase &database, const QString &table);
bool allowInserts(TestDatabase &database, const QString &table);
// Rows per table of everything a purchase writes, as "table=count" texts.
QStringList purchaseRowCounts(TestDatabase &database);
// A green coffee as a purchase leaves it: quantity in pounds, and a bag size
// row unless lbPerBag is empty.
bool addGreenCoffee(TestDatabase &database, int id, const QString &name, const QString &quantity,
                    const QString &lbPerBag);
} // namespace InventoryTestDatabase
