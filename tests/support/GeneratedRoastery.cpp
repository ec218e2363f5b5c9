/*
 * Fills a database with a reproducible trade history of invoices, green coffees, purchases and
 * roasted batches. write() has makePlan() lay out the deliveries and batches in memory, then
 * inserts the rows in one transaction, stock before the batches that use it. Plan and rows draw
 * from the same seeded generator, so adding, removing or moving a draw changes the values that
 * follow it. Rows go out through Inserter, and the first failure clears `ok`, skips the remaining
 * steps and rolls back.
 */
#include "GeneratedRoastery.h"

#include "TestDatabase.h"
#include "TextHelpers.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {
// splitmix64: the same numbers on every platform and library, unlike the
// standard distributions.
class Random
{
public:
    explicit Random(quint64 seed) : m_state(seed) {}
    // The unsigned arithmetic wraps around by definition, which the mixing relies on.
    quint64 next()
    {
        quint64 z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Inclusive bounds.
    int between(int low, int high) { return low + int(next() % quint64(high - low + 1)); }
    // chance(2) is true for the draws 0 and 1 out of 0 to 99.
    bool chance(int percent) { return between(0, 99) < percent; }

private:
    quint64 m_state;
};

// Picked with (i * 5) % 12; as 5 and 12 share no factor, twelve green coffees in a row get twelve
// different origins. A changed number of rows should keep that property.
const char *const Origins[][2] = {
    {"Kenya", "Nyeri"},         {"Ethiopia", "Yirgacheffe"}, {"Colombia", "Huila"},
    {"Brazil", "Cerrado"},      {"Guatemala", "Huehuetenango"}, {"Indonesia", "Sumatra"},
    {"Costa Rica", "Tarrazu"},  {"Peru", "Cajamarca"},       {"Rwanda", "Nyamasheke"},
    {"Honduras", "Marcala"},    {"Mexico", "Chiapas"},       {"Papua New Guinea", "Waghi"},
};
const int OriginCount = int(sizeof Origins / sizeof Origins[0]);
const char *const Vendors[] = {"Greenway Importers", "Harbor Green Co", "Origin Direct",
                               "Bean Brokers", "Cafe Imports West", "Mountain Trade",
                               "Farmgate Coffee", "Atlas Green", "Coastline Traders",
                               "Highland Sourcing"};
const int VendorCount = int(sizeof Vendors / sizeof Vendors[0]);
const char *const RoastedNames[] = {"House Blend", "Espresso", "French Roast", "Breakfast Blend",
                                    "Decaf House", "Morning Light", "Night Owl", "Harvest"};
const int RoastedNameCount = int(sizeof RoastedNames / sizeof RoastedNames[0]);
// write() draws the index with between(0, 4), so a size added here is used only if that bound
// grows too.
const int BagSizes[] = {60, 69, 70, 132, 152};
// A roasted coffee keeps its blend this long, unless a component runs out.
const int BlendDays = 14;

QString tenths(qint64 value)
{
    return numberToText(value / 10.0, 1);
}

QString cents(qint64 value)
{
    return QString::number(value / 100.0, 'f', 2);
}

// The text goes in unchanged, so it must not contain an apostrophe; the fixed names above have
// none.
QString quoted(const QString &text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Collects value tuples of one table and sends them as multi-row INSERTs.
class Inserter
{
public:
    Inserter(QSqlDatabase db, const QString &head) : m_db(db), m_head(head) {}
    bool add(const QString &tuple)
    {
        // The 1000th tuple sends the batch. With 2500 tuples add() sends two batches and leaves
        // 500, so the caller must finish with flush().
        m_tuples.append(tuple);
        return m_tuples.size() < 1000 || flush();
    }
    bool flush()
    {
        // Nothing collected counts as success, because an INSERT with an empty VALUES list is not
        // valid SQL.
        if (m_tuples.isEmpty())
            return true;
        const QString statement = m_head + QStringLiteral(" VALUES ") + m_tuples.join(QLatin1Char(','));
        m_tuples.clear();
        return run(m_db, statement);
    }
    static bool run(QSqlDatabase db, const QString &statement)
    {
        QSqlQuery query(db);
        if (query.exec(statement))
            return true;
        qWarning() << "Generated roastery statement failed:" << statement.left(300)
                   << query.lastError().text();
        return false;
    }

private:
    QSqlDatabase m_db;
    QString m_head;
    QStringList m_tuples;
};

// Used for both the coffee row and its invoice line, so the two agree. For i = 1 the origin index
// is 5, giving "Indonesia Sumatra lot 2".
QString greenName(int i)
{
    const char *const *origin = Origins[(i * 5) % OriginCount];
    return QStringLiteral("%1 %2 lot %3").arg(QLatin1String(origin[0]), QLatin1String(origin[1])).arg(i + 1);
}

// usedTenths adds up what the planned batches take; write() later buys at least that much.
struct Green
{
    int invoice = 0;
    int arrival = 0; // day index
    qint64 usedTenths = 0;
};

// `greens` and `weights` run in parallel. The coffees are zero-based indexes here and become
// database ids only in write().
struct Roast
{
    int day = 0;
    int slot = 0; // place in the day
    int roasted = 0;
    std::vector<int> greens;
    std::vector<qint64> weights; // tenths of a pound
};

// The whole plan is made in memory first: the purchases need the uses.
struct Plan
{
    std::vector<Green> greens;
    std::vector<int> invoiceDays;
    std::vector<Roast> roasts;
};

Plan makePlan(const GeneratedRoastery::Size &size, int days, Random &random)
{
    Plan plan;
    plan.invoiceDays.resize(size.invoices);
    // Spreads the invoices from the first day to the last: five over 365 days fall on days 0, 91,
    // 182, 273 and 364. A single invoice goes on day 0, which also avoids dividing by zero.
    for (int v = 0; v < size.invoices; ++v)
        plan.invoiceDays[v] = size.invoices > 1 ? int(qint64(v) * (days - 1) / (size.invoices - 1)) : 0;
    plan.greens.resize(size.greenCoffees);
    for (int i = 0; i < size.greenCoffees; ++i) {
        // Ten coffees on four invoices get the invoices 0,0,0,1,1,2,2,2,3,3. Arrival days
        // therefore never decrease with the index, which the moving window below depends on.
        plan.greens[i].invoice = int(qint64(i) * size.invoices / size.greenCoffees);
        plan.greens[i].arrival = plan.invoiceDays[plan.greens[i].invoice];
    }

    // Exactly `uses` use rows: n1 + n2 + n3 = batches, n1 + 2 n2 + 3 n3 = uses.
    const int extra = std::clamp(size.uses - size.batches, 0, 2 * size.batches);
    // With 100 batches and 150 uses, extra is 50: 20 batches get three components, 10 get two and
    // 70 keep one, making 60 + 20 + 70 = 150.
    const int threes = std::min(extra * 2 / 5, size.batches);
    const int twos = std::min(extra - 2 * threes, size.batches - threes);
    std::vector<int> components(size.batches, 1);
    std::fill(components.begin(), components.begin() + threes, 3);
    std::fill(components.begin() + threes, components.begin() + threes + twos, 2);
    // Shuffled by hand with this generator, since the result of std::shuffle may differ between
    // libraries.
    for (int i = size.batches - 1; i > 0; --i)
        std::swap(components[i], components[random.between(0, i)]);

    // Roasted coffee r always stands for blends of r % 3 + 1 components, so three are needed to
    // cover each blend size.
    const int roastedCount = std::max(size.roastedCoffees, 3);
    const int current = std::clamp(size.currentCoffees, 3, roastedCount);
    // Current coffees are never retired, the others at even intervals. With 10 coffees, 3 of them
    // current, and 800 days, coffee 3 retires on day 100 and coffee 9 on day 700.
    auto retireDay = [&](int r) {
        return r < current ? days : int(qint64(r - current + 1) * days / (roastedCount - current + 1));
    };
    std::vector<std::vector<int>> blends(roastedCount);
    std::vector<std::vector<int>> shares(roastedCount);
    std::vector<int> blendEnds(roastedCount, 0);

    int poolLow = 0;  // first green still in its window
    int poolHigh = 0; // one past the last green arrived
    int previousDay = -1;
    int slot = 0;
    plan.roasts.reserve(size.batches);
    for (int b = 0; b < size.batches; ++b) {
        Roast roast;
        // Spreads the batches evenly: of 1000 batches over 400 days, batch 5 falls on day 2. The
        // slot counts up within a day and restarts at 0 on the next.
        roast.day = int(qint64(b) * days / size.batches);
        slot = roast.day == previousDay ? slot + 1 : 0;
        previousDay = roast.day;
        roast.slot = slot;
        // Greens from poolLow up to, but not including, poolHigh can be used today. Since days and
        // arrivals both only rise, the two ends move forward and never need resetting.
        while (poolHigh < size.greenCoffees && plan.greens[poolHigh].arrival <= roast.day)
            ++poolHigh;
        while (poolLow < poolHigh && plan.greens[poolLow].arrival + GeneratedRoastery::ActiveDays <= roast.day)
            ++poolLow;
        const int k = components[b];

        std::vector<int> candidates;
        // A batch of two components chooses among coffees 1, 4, 7 and so on. At least three
        // coffees are current, so each blend size has one that never retires and the list cannot
        // be empty.
        for (int r = k - 1; r < roastedCount; r += 3) {
            if (roast.day < retireDay(r))
                candidates.push_back(r);
        }
        roast.roasted = candidates[random.between(0, int(candidates.size()) - 1)];

        std::vector<int> &blend = blends[roast.roasted];
        const bool stillActive = std::all_of(blend.begin(), blend.end(), [&](int g) {
            return g >= poolLow && g < poolHigh;
        });
        // all_of() is true for an empty blend, hence the separate test. A blend made on day 30
        // serves through day 43 and is replaced from day 44 on.
        if (blend.empty() || !stillActive || roast.day >= blendEnds[roast.roasted]) {
            blend.clear();
            shares[roast.roasted].clear();
            blendEnds[roast.roasted] = roast.day + BlendDays;
            const int pool = poolHigh - poolLow;
            // Capped at the pool size, because the loop would never find more distinct greens than
            // the pool holds. An empty pool gives a blend without components, and the weight loop
            // below then does nothing.
            while (int(blend.size()) < std::min(k, pool)) {
                // The least used of a few, so that nearly every coffee is used.
                int g = poolLow + random.between(0, pool - 1);
                for (int t = 0; t < 3; ++t) {
                    const int other = poolLow + random.between(0, pool - 1);
                    if (plan.greens[other].usedTenths < plan.greens[g].usedTenths)
                        g = other;
                }
                if (std::find(blend.begin(), blend.end(), g) == blend.end()) {
                    blend.push_back(g);
                    shares[roast.roasted].push_back(random.between(2, 8));
                }
            }
        }
        const std::vector<int> &share = shares[roast.roasted];
        int shareSum = 0;
        for (int s : share)
            shareSum += s;
        const int totalTenths = random.between(150, 300);
        roast.greens = blend;
        for (size_t j = 0; j < blend.size(); ++j) {
            // The division rounds down: 200 tenths shared 3 to 4 become 85 and 114, together 199.
            // write() therefore sums the weights for the batch total instead of using the drawn
            // one. The minimum of 1 keeps each component above zero.
            const qint64 weight = std::max<qint64>(1, qint64(totalTenths) * share[j] / shareSum);
            roast.weights.push_back(weight);
            plan.greens[blend[j]].usedTenths += weight;
        }
        plan.roasts.push_back(std::move(roast));
    }
    return plan;
}

// Reports through `created` whether the index is a temporary one, so that write() drops only what
// was added here.
bool ensureCoffeeIdIndex(QSqlDatabase db, bool *created)
{
    // Every stock change updates `items` and its children by id; without an
    // index on the coffees that scans them all for each of the use rows.
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT 1 FROM pg_indexes WHERE tablename = 'coffees' "
                                   "AND indexdef LIKE '%(id)%'")))
        return false;
    *created = !query.next();
    return !*created
           || Inserter::run(db, QStringLiteral("CREATE INDEX generated_roastery_coffees_id ON coffees (id)"));
}
} // namespace

GeneratedRoastery::GeneratedRoastery(const QDate &lastDay)
    : GeneratedRoastery(lastDay, Size())
{
}

GeneratedRoastery::GeneratedRoastery(const QDate &lastDay, const Size &size, quint64 seed)
    : m_lastDay(lastDay), m_size(size), m_seed(seed)
{
}

QDate GeneratedRoastery::firstDay() const
{
    // Both ends count: one year ending on 31 December begins on 1 January of that year.
    return m_lastDay.addYears(-m_size.years).addDays(1);
}

bool GeneratedRoastery::write(TestDatabase &database) const
{
    return write(database.connection());
}

bool GeneratedRoastery::write(QSqlDatabase db) const
{
    const int days = int(firstDay().daysTo(m_lastDay)) + 1;
    // Seeded anew on each call, so writing the same object to two databases gives both the same
    // values.
    Random random(m_seed);
    const Plan plan = makePlan(m_size, days, random);
    const QDate first = firstDay();
    auto dayText = [&](int day) { return first.addDays(day).toString(Qt::ISODate); };
    auto invoiceTime = [&](int v) {
        // The hour runs from 08:30 to 16:30 and depends only on the invoice number, so purchases
        // carry the same time as their invoice.
        return dayText(plan.invoiceDays[v]) + QStringLiteral(" %1:30:00").arg(8 + v % 9, 2, 10, QLatin1Char('0'));
    };

    if (!db.transaction()) {
        qWarning() << "Generated roastery: no transaction:" << db.lastError().text();
        return false;
    }
    bool ok = true;
    bool createdIndex = false;
    ok = ok && ensureCoffeeIdIndex(db, &createdIndex);

    // Roasted coffees.
    Inserter items(db, QStringLiteral("INSERT INTO items (id, name, unit, quantity, category)"));
    const int roastedCount = std::max(m_size.roastedCoffees, 3);
    for (int r = 0; ok && r < roastedCount; ++r) {
        const QString name = QStringLiteral("%1 %2").arg(QLatin1String(RoastedNames[r % RoastedNameCount])).arg(r + 1);
        ok = items.add(QStringLiteral("(%1, %2, 'lb', 0, 'Coffee: Roasted')").arg(r + 1).arg(quoted(name)));
    }
    ok = ok && items.flush();
    Inserter current(db, QStringLiteral("INSERT INTO current_items (item)"));
    // The same limits as in makePlan(), so the coffees listed as current are exactly those that
    // never retire there.
    for (int r = std::clamp(m_size.currentCoffees, 3, roastedCount) - 1; ok && r >= 0; --r)
        ok = current.add(QStringLiteral("(%1)").arg(r + 1));
    ok = ok && current.flush();

    // Green coffees, bought on the invoices.
    Inserter coffees(db, QStringLiteral("INSERT INTO coffees (id, name, reference, unit, quantity, category, "
                                        "origin, region)"));
    Inserter decafs(db, QStringLiteral("INSERT INTO decaf_coffees (id, name, reference, unit, quantity, category, "
                                       "origin, region, decaf_method)"));
    Inserter invoices(db, QStringLiteral("INSERT INTO invoices (id, invoice, vendor, \"time\")"));
    Inserter lines(db, QStringLiteral("INSERT INTO invoice_items (invoice_id, record_type, item_id, description, cost)"));
    Inserter purchases(db, QStringLiteral("INSERT INTO purchase (\"time\", item, quantity, cost, vendor)"));
    Inserter bags(db, QStringLiteral("INSERT INTO lb_bag_conversion (item, conversion)"));
    Inserter certifications(db, QStringLiteral("INSERT INTO certifications (item, certification)"));

    const int lastDayIndex = days - 1;
    // Each green coffee takes one purchase line; what is left of the requested invoice lines
    // becomes fees.
    const int feeLines = std::max(0, m_size.invoiceLines - m_size.greenCoffees);
    for (int v = 0; ok && v < m_size.invoices; ++v) {
        ok = invoices.add(QStringLiteral("(%1, 'INV-%2', %3, '%4')")
                              .arg(v + 1)
                              .arg(v + 1, 5, 10, QLatin1Char('0'))
                              .arg(quoted(QLatin1String(Vendors[(v * 7) % VendorCount])), invoiceTime(v)));
        // The difference of two running totals hands out exactly feeLines: 10 fees on 4 invoices
        // become 2, 3, 2 and 3.
        const int fees = int(qint64(v + 1) * feeLines / m_size.invoices - qint64(v) * feeLines / m_size.invoices);
        for (int f = 0; ok && f < fees; ++f) {
            ok = lines.add(QStringLiteral("(%1, 'FEE', NULL, %2, %3)")
                               .arg(v + 1)
                               .arg(quoted(f == 0 ? QStringLiteral("Shipping") : QStringLiteral("Handling")),
                                    cents(random.between(4000, 40000))));
        }
    }
    for (int i = 0; ok && i < m_size.greenCoffees; ++i) {
        const int id = FirstGreenId + i;
        const char *const *origin = Origins[(i * 5) % OriginCount];
        const QString name = greenName(i);
        const QString columns = QStringLiteral("%1, %2, 'R%3', 'lb', 0, 'Coffee: Unroasted', %4, %5")
                                    .arg(id)
                                    .arg(quoted(name))
                                    .arg(i + 1)
                                    .arg(quoted(QLatin1String(origin[0])), quoted(QLatin1String(origin[1])));
        // Coffees 7, 27, 47 and so on go to the decaf table. Ids are counted across both tables,
        // so they stay unique between them.
        ok = i % 20 == 7 ? decafs.add(QStringLiteral("(%1, 'Swiss Water')").arg(columns))
                         : coffees.add(QStringLiteral("(%1)").arg(columns));
    }
    // The items before the purchases that raise their stock.
    ok = ok && coffees.flush() && decafs.flush() && invoices.flush();
    for (int i = 0; ok && i < m_size.greenCoffees; ++i) {
        const Green &green = plan.greens[i];
        const int id = FirstGreenId + i;

        qint64 leftover = 0;
        // Coffees still within their active days at the end keep 20 to 300 pounds in stock. Older
        // ones are used up, except for about two in a hundred that keep a small rest.
        if (green.arrival + ActiveDays > lastDayIndex)
            leftover = random.between(200, 3000);
        else if (random.chance(2))
            leftover = random.between(10, 150);
        // A coffee that no batch used and that has no rest would otherwise be bought with quantity
        // 0.
        if (green.usedTenths + leftover == 0)
            leftover = random.between(50, 500);
        const qint64 quantity = green.usedTenths + leftover;
        const qint64 unitCents = random.between(250, 900);
        // Tenths of a pound times cents is ten times too large, and adding 5 rounds to the nearest
        // cent: 1235 * 333 = 411255 becomes 41126, written as 411.26.
        const qint64 totalCents = (quantity * unitCents + 5) / 10;
        const int bagSize = BagSizes[random.between(0, 4)];
        // Rounds to whole bags: 2000 tenths in bags of 132 give (2000 + 660) / 1320 = 2, so 100
        // pounds per bag are stored. At least one bag is assumed, as the count is a divisor below.
        const qint64 bagCount = std::max<qint64>(1, (quantity + bagSize * 5) / (bagSize * 10));
        const QString time = invoiceTime(green.invoice);
        ok = ok
             && purchases.add(QStringLiteral("('%1', %2, %3, %4, %5)")
                                  .arg(time)
                                  .arg(id)
                                  .arg(tenths(quantity), cents(unitCents),
                                       quoted(QLatin1String(Vendors[(green.invoice * 7) % VendorCount]))))
             && bags.add(QStringLiteral("(%1, %2)").arg(id).arg(numberToText(quantity / 10.0 / bagCount, 12)))
             && lines.add(QStringLiteral("(%1, 'PURCHASE', %2, %3, %4)")
                              .arg(green.invoice + 1)
                              .arg(id)
                              .arg(quoted(greenName(i)), cents(totalCents)));
        if (ok && i % 4 == 0)
            ok = certifications.add(QStringLiteral("(%1, 'Organic')").arg(id));
    }
    // Whatever is still collected has to be sent before the batches, so that the stock is there
    // when they draw on it.
    ok = ok && lines.flush() && purchases.flush()
         && bags.flush() && certifications.flush();

    // The batches; each one's trigger writes its use rows.
    Inserter roasts(db, QStringLiteral("INSERT INTO roasting_log (\"time\", unroasted_id, unroasted_quantity, "
                                       "unroasted_total_quantity, roasted_id, roasted_quantity, transaction_type, "
                                       "annotation, machine, duration, approval)"));
    for (size_t b = 0; ok && b < plan.roasts.size(); ++b) {
        const Roast &roast = plan.roasts[b];
        QStringList ids;
        QStringList weights;
        qint64 total = 0;
        for (size_t j = 0; j < roast.greens.size(); ++j) {
            ids.append(QString::number(FirstGreenId + roast.greens[j]));
            weights.append(tenths(roast.weights[j]));
            total += roast.weights[j];
        }
        // Batches start at 07:00 and follow every 20 minutes: slot 4 gives 500 minutes, or 08:20.
        // Up to 51 batches fit in a day, the last at 23:40.
        const int minutes = 7 * 60 + roast.slot * 20;
        const QString time = dayText(roast.day)
                             + QStringLiteral(" %1:%2:00").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
        // The roasted weight is the green weight divided by 1.14 to 1.26: 20 pounds at 1.25 become
        // 16.00.
        const double ratio = random.between(1140, 1260) / 1000.0;
        const int approval = random.between(0, 99);
        // Draws 0 to 91 are approved, 92 to 96 rejected and 97 to 99 left undecided, which is 92,
        // 5 and 3 percent.
        const QString approved = approval < 92 ? QStringLiteral("true") : approval < 97 ? QStringLiteral("false") : QStringLiteral("NULL");
        const QString annotation = random.chance(10) ? QStringLiteral("'Batch %1 ran hot'").arg(b + 1) : QStringLiteral("NULL");
        // Each arg() call fills the lowest placeholders still open, so the calls must keep the
        // order of the columns.
        ok = roasts.add(QStringLiteral("('%1', '{%2}', '{%3}', %4, %5, %6, 'ROAST', %7, %8, '00:%9:%10', %11)")
                            .arg(time, ids.join(QLatin1Char(',')), weights.join(QLatin1Char(',')), tenths(total))
                            .arg(roast.roasted + 1)
                            .arg(QString::number(total / 10.0 / ratio, 'f', 2), annotation)
                            .arg(int(b % 2) + 1)
                            .arg(random.between(10, 16))
                            .arg(random.between(0, 59), 2, 10, QLatin1Char('0'))
                            .arg(approved));
    }
    ok = ok && roasts.flush();

    ok = ok && Inserter::run(db, QStringLiteral("INSERT INTO machine (id, name) VALUES (1, 'Roaster One'), (2, 'Roaster Two')"));
    // Rows with explicit ids do not advance a sequence. Without this, the next row to take its id
    // from the sequence could collide with a generated one.
    ok = ok && Inserter::run(db, QStringLiteral("SELECT setval('items_id_seq', %1)").arg(FirstGreenId + m_size.greenCoffees));
    // A sequence starting at 1 does not accept 0, hence the lower limit.
    ok = ok && Inserter::run(db, QStringLiteral("SELECT setval(pg_get_serial_sequence('invoices', 'id'), %1)").arg(std::max(1, m_size.invoices)));
    if (createdIndex)
        ok = ok && Inserter::run(db, QStringLiteral("DROP INDEX generated_roastery_coffees_id"));
    if (!ok) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        qWarning() << "Generated roastery: commit failed:" << db.lastError().text();
        db.rollback();
        return false;
    }
    // Refreshes the planner's statistics after the bulk load. The data is already committed, so a
    // failure here is logged and does not change the result.
    Inserter::run(db, QStringLiteral("ANALYZE"));
    return true;
}
