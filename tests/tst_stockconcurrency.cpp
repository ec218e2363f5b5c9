/*
 * Lets several connections change the stock of the same three coffees at once and checks that the
 * outcome equals the movements applied one at a time. Each Station runs on its own thread, makes
 * random movements and keeps those that were committed, with the server's transaction id. A
 * trigger created by the test logs each quantity change with that same id. Once all threads are
 * joined, the test replays the log per coffee against the kept movements and compares the old
 * value, the new value and the final stock.
 */
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "UpdateInventoryRequest.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {
const int Stations = 6;
// Six stations with 80 movements each give the 480 transactions that the test counts at the end.
const int MovementsPerStation = 80;
const QList<int> Coffees = {41, 42, 43};
const qint64 StartingCents = 100000; // 1000 lb

// run() casts a random number from 0 to 3 to this type, so the four values must stay contiguous
// from zero.
enum Kind { Use, Roast, Purchase, Count };

// One stock movement, in hundredths of a pound, and the transaction that
// carried it.
struct Movement
{
    qint64 transaction = 0;
    Kind kind = Use;
    int item = 0;
    qint64 cents = 0;
};

// Models what one movement does to the stock. Use and Roast subtract, Purchase adds, and Count
// replaces the stock whatever it was: from 100000, a Use of 250 leaves 99750 while a Count of 250
// leaves 250.
qint64 applied(qint64 before, const Movement &movement)
{
    switch (movement.kind) {
    case Use:
    case Roast: return before - movement.cents;
    case Purchase: return before + movement.cents;
    case Count: return movement.cents;
    }
    return before;
}

// Formats a non-negative amount without passing through floating point. The fraction is padded to
// two digits, so 1205 becomes 12.05 and 5 becomes 0.05.
QString poundsText(qint64 cents)
{
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// A roaster or an office station: its own connection, one transaction per
// movement, all stations running at once.
class Station
{
public:
    Station(int number, const QString &databaseName) : m_number(number), m_databaseName(databaseName) {}

    // Must run on the station's own thread, because a Qt SQL connection may be used only by the
    // thread that opened it. The inner block destroys the database handle before removeDatabase(),
    // which expects that nothing uses the connection any more.
    void run(const std::atomic_bool &go)
    {
        const QString connectionName = QStringLiteral("station_%1").arg(m_number);
        {
            QSqlDatabase db = TestDatabase::openConnection(connectionName, m_databaseName);
            if (!db.isOpen()) {
                errors.append(db.lastError().text());
                return;
            }
            // The seed depends only on the station number, so each station makes the same
            // movements on every run. What varies is how the stations interleave.
            QRandomGenerator random(quint32(m_number) * 7919u + 1u);
            // Stations that are already connected spin here, so that their first transactions
            // overlap instead of following the order in which the threads were started.
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < MovementsPerStation; ++i) {
                Movement movement;
                movement.kind = Kind(random.bounded(4));
                movement.item = Coffees.at(int(random.bounded(Coffees.size())));
                // The upper bound is exclusive: amounts run from 0.01 to 49.99 lb and are never
                // zero.
                movement.cents = random.bounded(1, 5000);
                if (!store(db, movement))
                    return;
                // Reached only after a commit, so the list holds exactly what the database
                // accepted.
                movements.append(movement);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connectionName);
    }

    // Filled by the station's thread and read by the test after the join, which is why neither
    // list has a lock.
    QList<Movement> movements;
    QStringList errors;

private:
    // Carries out one movement in one transaction and fills in its transaction id. On failure it
    // records the error text, rolls back and returns false, which ends the station's run.
    bool store(QSqlDatabase &db, Movement &movement)
    {
        if (!db.transaction()) {
            errors.append(db.lastError().text());
            return false;
        }
        bool ok = true;
        {
            QSqlQuery query(db);
            // The logging trigger calls the same function inside this transaction and gets the
            // same number. That number is what links a log row to its movement.
            ok = query.exec(QStringLiteral("SELECT txid_current()")) && query.next();
            if (ok)
                movement.transaction = query.value(0).toLongLong();
            if (ok && movement.kind == Count) {
                // The count goes in as the inventory window stores it.
                UpdateInventoryRequest request(movement.item, double(movement.cents) / 100.0);
                request.run(db);
                ok = request.succeeded();
                if (!ok)
                    errors.append(request.errorMessage());
            } else if (ok && movement.kind == Roast) {
                // A batch recorded at the roaster: its green use comes from
                // the schema's trigger on the roasting log.
                query.prepare(QStringLiteral(
                    "INSERT INTO roasting_log (time, unroasted_id, unroasted_quantity, "
                    "unroasted_total_quantity, transaction_type, machine) "
                    "VALUES (timestamp '2026-01-01' + :batch * interval '1 second', :ids, :quantities, "
                    ":total, 'ROAST', :machine)"));
                // The batch number becomes seconds after the start date, so a station's third
                // batch is stamped 00:00:03. Together with the machine number this keeps the
                // batches of all stations apart.
                query.bindValue(QStringLiteral(":batch"), ++m_batches);
                // The log takes arrays of coffees and weights. A batch of 12.05 lb of coffee 41 is
                // sent as {41} and {12.05}.
                query.bindValue(QStringLiteral(":ids"), QStringLiteral("{%1}").arg(movement.item));
                query.bindValue(QStringLiteral(":quantities"), QStringLiteral("{%1}").arg(poundsText(movement.cents)));
                query.bindValue(QStringLiteral(":total"), poundsText(movement.cents));
                query.bindValue(QStringLiteral(":machine"), m_number);
                ok = query.exec();
            } else if (ok) {
                // Both statements use the same two placeholder names, so one pair of bindings
                // serves either.
                query.prepare(movement.kind == Use
                                  ? QStringLiteral("INSERT INTO use (time, item, quantity) "
                                                   "VALUES (now(), :item, :quantity)")
                                  : QStringLiteral("INSERT INTO purchase (time, item, quantity, cost, vendor) "
                                                   "VALUES (now(), :item, :quantity, 2.5, 'Green Traders')"));
                query.bindValue(QStringLiteral(":item"), movement.item);
                query.bindValue(QStringLiteral(":quantity"), poundsText(movement.cents));
                ok = query.exec();
            }
            // Some hold the coffee's row a moment before committing, so that
            // other stations queue up behind it.
            if (ok && movement.cents % 4 == 0)
                ok = query.exec(QStringLiteral("SELECT pg_sleep(0.002)"));
            // A failed count has already reported through its request and leaves this query's own
            // error empty, so it is not added a second time here.
            if (!ok && !query.lastError().text().isEmpty())
                errors.append(query.lastError().text());
        }
        // No commit is attempted after a failed step. A commit that itself fails takes the same
        // way out as a failed statement.
        if (ok && db.commit())
            return true;
        errors.append(db.lastError().text());
        db.rollback();
        return false;
    }

    const int m_number;
    int m_batches = 0;
    const QString m_databaseName;
};
} // namespace

class StockConcurrencyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stockIsTheMovementsAppliedOneAfterAnother()
    {
        if (!TestDatabaseServer::isAvailable())
            QSKIP("needs the test server (scripts/test-services)");
        TestDatabase database;
        QVERIFY(database.isValid());
        for (int item : Coffees) {
            QVERIFY(database.exec(QStringLiteral("INSERT INTO coffees (id, name, unit, quantity, category, origin) "
                                                 "VALUES (%1, 'Coffee %1', 'lb', %2, 'Coffee: Unroasted', 'Kenya')")
                                      .arg(item)
                                      .arg(poundsText(StartingCents))));
        }
        // Every change of a coffee's quantity, in the order the changes took
        // the row: what it was before, what it became, and by which transaction.
        QVERIFY(database.exec(QStringLiteral(
            "CREATE TABLE quirel_test_stock_log (seq bigserial PRIMARY KEY, item bigint, "
            "old_quantity numeric, new_quantity numeric, tx bigint)")));
        QVERIFY(database.exec(QStringLiteral(
            "CREATE FUNCTION quirel_test_log_stock() RETURNS trigger AS $$ BEGIN "
            "INSERT INTO quirel_test_stock_log (item, old_quantity, new_quantity, tx) "
            "VALUES (NEW.id, OLD.quantity, NEW.quantity, txid_current()); RETURN NEW; END; "
            "$$ LANGUAGE plpgsql")));
        // UPDATE OF fires whenever the statement sets the column, even to the value it already
        // had, so a count equal to the current stock is logged too.
        QVERIFY(database.exec(QStringLiteral(
            "CREATE TRIGGER quirel_test_log_stock AFTER UPDATE OF quantity ON coffees "
            "FOR EACH ROW EXECUTE FUNCTION quirel_test_log_stock()")));

        std::vector<std::unique_ptr<Station>> stations;
        std::vector<std::thread> threads;
        std::atomic_bool go{false};
        for (int i = 0; i < Stations; ++i)
            stations.push_back(std::make_unique<Station>(i, database.name()));
        // Each thread holds a reference to an element of the vector, so the vector must be
        // complete before the first thread starts and must not grow afterwards.
        for (auto &station : stations)
            threads.emplace_back([&station, &go] { station->run(go); });
        go = true;
        // All threads are joined before the results are checked. A failing check returns from the
        // function, and destroying a thread that is still joinable would end the process.
        for (std::thread &thread : threads)
            thread.join();

        QHash<qint64, Movement> byTransaction;
        for (const auto &station : stations) {
            QVERIFY2(station->errors.isEmpty(), qPrintable(station->errors.join(u'\n')));
            QCOMPARE(station->movements.size(), MovementsPerStation);
            for (const Movement &movement : std::as_const(station->movements))
                byTransaction.insert(movement.transaction, movement);
        }
        // An insert with a known key would replace the earlier entry, so a full count of 480 also
        // shows that no two movements share a transaction id.
        QCOMPARE(byTransaction.size(), Stations * MovementsPerStation);

        for (int item : Coffees) {
            QSqlQuery log(database.connection());
            QVERIFY(log.exec(QStringLiteral("SELECT tx, (old_quantity * 100)::bigint, (new_quantity * 100)::bigint "
                                            "FROM quirel_test_stock_log WHERE item = %1 ORDER BY seq")
                                 .arg(item)));
            qint64 stock = StartingCents;
            int changes = 0;
            while (log.next()) {
                // Taking the movement out means a transaction logged twice finds nothing the
                // second time. It then gets a default movement with item 0, which fails the next
                // check.
                const Movement movement = byTransaction.take(log.value(0).toLongLong());
                QCOMPARE(movement.item, item);
                // Each change starts from where the one before left off: none is lost.
                QCOMPARE(log.value(1).toLongLong(), stock);
                stock = applied(stock, movement);
                QCOMPARE(log.value(2).toLongLong(), stock);
                ++changes;
            }
            // With an empty log the loop above would have compared nothing.
            QVERIFY(changes > 0);
            QCOMPARE(database.scalar(QStringLiteral("SELECT (quantity * 100)::bigint FROM items WHERE id = %1")
                                         .arg(item))
                         .toLongLong(),
                     stock);
        }
        // Every movement changed its coffee exactly once.
        QVERIFY(byTransaction.isEmpty());
        QCOMPARE(database.scalar(QStringLiteral("SELECT count(*) FROM transactions")).toInt(),
                 Stations * MovementsPerStation);
    }
};

QUIREL_CORE_TEST_MAIN(StockConcurrencyTest)
#include "tst_stockconcurrency.moc"
