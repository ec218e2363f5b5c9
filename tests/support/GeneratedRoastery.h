#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>

class TestDatabase;

// Years of one roastery, written through the real tables so every trigger
// fires (purchases raise the stock, each roast writes its `use` rows, which
// lower it), for benchmarks and tests that need the size of a real database.
//
// The same seed and last day give the same rows. Green coffees arrive on
// invoices (one purchase, bag size and invoice line each, fee lines beside
// them) and are used for `ActiveDays` days after arrival; coffees still in
// that window on the last day, and a few older ones, keep stock. Roasted
// coffees are roasted from blends of one to three active green coffees that
// change when a component's window ends; the first `currentCoffees` roasted
// coffees are in current use and roasted until the last day, the others
// retire one after another.
//
// Ids: roasted coffees 1 .. roastedCoffees, green coffees from
// FirstGreenId; the sequences are moved past them.
class GeneratedRoastery
{
public:
    struct Size
    {
        int years = 8;
        int batches = 50000;
        int uses = 107000; // green-use rows: one to three per batch
        int greenCoffees = 5000;
        int invoices = 1500;
        int invoiceLines = 7000; // one per green coffee, the rest fees
        int roastedCoffees = 80;
        int currentCoffees = 30;
    };
    static const int FirstGreenId = 1001;
    static const int ActiveDays = 80;

    static const quint64 DefaultSeed = 20181;

    explicit GeneratedRoastery(const QDate &lastDay = QDate::currentDate());
    GeneratedRoastery(const QDate &lastDay, const Size &size, quint64 seed = DefaultSeed);

    // Writes everything in one transaction; false (with the failing
    // statement logged) when anything failed, and then nothing is kept.
    bool write(QSqlDatabase db) const;
    bool write(TestDatabase &database) const;

    const Size &size() const { return m_size; }
    QDate firstDay() const;
    QDate lastDay() const { return m_lastDay; }

private:
    QDate m_lastDay;
    Size m_size;
    quint64 m_seed;
};
