/*
 * Fills a test database through GeneratedRoastery and then questions it with plain SQL. One test
 * writes the default size and checks counts, stock and dates; the other writes three smaller
 * roasteries and compares digests of their rows. Both skip when their first database is not valid,
 * so a run without a server has checked nothing.
 */
#include "GeneratedRoastery.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QtTest>

// The generated roastery that the report benchmarks read: its sizes, and that
// its rows went through the triggers.
class TestGeneratedRoastery : public QObject
{
    Q_OBJECT

private slots:
    void fullSizeThroughTheTriggers();
    void sameSeedSameRows();

private:
    static QString fingerprint(TestDatabase &database);
};

// Reduces three tables to one md5 string. Each row becomes a text, and the texts are sorted before
// they are joined, so the order in which the server returns rows does not matter. UNION ALL keeps
// duplicates, so a row written twice changes the result.
QString TestGeneratedRoastery::fingerprint(TestDatabase &database)
{
    return database
        .scalar(QStringLiteral(
            "SELECT md5(string_agg(t, '|' ORDER BY t)) FROM ("
            "SELECT concat_ws(',', \"time\", unroasted_id, unroasted_quantity, roasted_id, roasted_quantity, "
            "approval, machine) AS t FROM roasting_log UNION ALL "
            "SELECT concat_ws(',', id, name, quantity) FROM items UNION ALL "
            "SELECT concat_ws(',', invoice_id, record_type, item_id, cost) FROM invoice_items) AS rows"))
        .toString();
}

void TestGeneratedRoastery::fullSizeThroughTheTriggers()
{
    TestDatabase database;
    if (!database.isValid())
        QSKIP("no test server");
    const QDate lastDay(2026, 3, 30);
    GeneratedRoastery roastery(lastDay);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(roastery.write(database));
    qInfo("generated in %lld ms", timer.elapsed());

    // The table name is pasted into the statement, as SQL cannot bind a name as a parameter; this
    // also lets a caller pass ONLY with it.
    const auto count = [&](const char *table) {
        return database.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt();
    };
    QCOMPARE(count("roasting_log"), 50000);
    QCOMPARE(count("use"), 107000);
    QCOMPARE(count("coffees"), 5000);
    // ONLY leaves out the rows of tables that inherit from coffees, so the sum must come to the
    // same 5000 as the count above.
    QCOMPARE(count("ONLY coffees") + count("decaf_coffees"), 5000);
    QCOMPARE(count("invoices"), 1500);
    QCOMPARE(count("invoice_items"), 7000);
    QCOMPARE(count("purchase"), 5000);
    QCOMPARE(count("lb_bag_conversion"), 5000);
    QCOMPARE(count("current_items"), 30);

    // Every stock is its purchase less its uses: the triggers did the work.
    QCOMPARE(database
                 .scalar(QStringLiteral(
                     "SELECT count(*) FROM coffees c WHERE quantity <> "
                     "(SELECT sum(quantity) FROM purchase WHERE item = c.id) - "
                     "coalesce((SELECT sum(quantity) FROM use WHERE item = c.id), 0)"))
                 .toInt(),
             0);
    QCOMPARE(database.scalar(QStringLiteral("SELECT count(*) FROM coffees WHERE quantity < 0")).toInt(), 0);
    const int inStock = database.scalar(QStringLiteral("SELECT count(*) FROM items WHERE quantity > 0")).toInt();
    qInfo("%d items in stock", inStock);
    // Both bounds are exclusive; the number is printed if it falls outside.
    QVERIFY2(inStock > 100 && inStock < 500, qPrintable(QString::number(inStock)));
    // The span and the recent weeks that the reports read.
    QCOMPARE(database.scalar(QStringLiteral("SELECT min(\"time\")::date FROM roasting_log")).toDate(),
             roastery.firstDay());
    QCOMPARE(database.scalar(QStringLiteral("SELECT max(\"time\")::date FROM roasting_log")).toDate(), lastDay);
    // The date is 28 days before lastDay and is written out, so it has to move together with
    // lastDay.
    QVERIFY(database.scalar(QStringLiteral("SELECT count(*) FROM roasting_log r JOIN current_items c "
                                           "ON c.item = r.roasted_id WHERE \"time\" > '2026-03-02'"))
                .toInt()
            > 300);
    // The index the build added for its own speed is gone again.
    QCOMPARE(database.scalar(QStringLiteral("SELECT count(*) FROM pg_indexes "
                                            "WHERE indexname = 'generated_roastery_coffees_id'"))
                 .toInt(),
             0);
}

void TestGeneratedRoastery::sameSeedSameRows()
{
    TestDatabase first;
    TestDatabase second;
    TestDatabase other;
    if (!first.isValid())
        QSKIP("no test server");
    GeneratedRoastery::Size size;
    size.years = 1;
    size.batches = 2000;
    size.uses = 4300;
    size.greenCoffees = 200;
    size.invoices = 60;
    size.invoiceLines = 280;
    size.roastedCoffees = 12;
    size.currentCoffees = 6;
    const QDate lastDay(2025, 12, 31);
    QVERIFY(GeneratedRoastery(lastDay, size).write(first));
    QVERIFY(GeneratedRoastery(lastDay, size).write(second));
    QVERIFY(GeneratedRoastery(lastDay, size, 7).write(other));
    // fingerprint does not read the table use, so its size is checked apart.
    QCOMPARE(first.scalar(QStringLiteral("SELECT count(*) FROM use")).toInt(), 4300);
    QCOMPARE(fingerprint(first), fingerprint(second));
    // Also guards the comparison above: empty tables would give three equal empty strings, and
    // this check would then fail.
    QVERIFY(fingerprint(first) != fingerprint(other));
}

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    TestGeneratedRoastery test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_generatedroastery.moc"
