/*
 * Turns a combo box index and a day into a first and last day, both inclusive. The starts of the
 * current week, month, quarter and year are worked out first, and the cases step from them with
 * QDate, which takes care of month lengths and leap years.
 */
#include "NamedDateRange.h"

namespace NamedDateRange {

bool isSeparator(int index)
{
    // These are the values the Index enum leaves out; the two must change together.
    return index == 2 || index == 6 || index == 11 || index == 15 || index == 19;
}

std::optional<Range> range(int index, const QDate &today)
{
    // dayOfWeek() runs from Monday 1 to Sunday 7, so % 7 counts the days since Sunday: Wednesday
    // goes back 3 days, Sunday 0.
    const QDate weekStart = today.addDays(-(today.dayOfWeek() % 7));
    const QDate monthStart(today.year(), today.month(), 1);
    // Integer division drops the months into the quarter: August gives 7 / 3 * 3 + 1 = 7, July.
    const int quarterMonth = (today.month() - 1) / 3 * 3 + 1;
    const QDate quarterStart(today.year(), quarterMonth, 1);
    const QDate yearStart(today.year(), 1, 1);
    switch (index) {
    case Today:
        return Range{today, today};
    case Yesterday:
        return Range{today.addDays(-1), today.addDays(-1)};
    case ThisWeek:
        return Range{weekStart, weekStart.addDays(6)};
    case LastWeek:
        return Range{weekStart.addDays(-7), weekStart.addDays(-1)};
    case Last7Days:
        // Today is one of the 7 days, so the range starts 6 days back; the other day counts work
        // alike.
        return Range{today.addDays(-6), today};
    case ThisMonth:
        return Range{monthStart, monthStart.addMonths(1).addDays(-1)};
    case LastMonth:
        return Range{monthStart.addMonths(-1), monthStart.addDays(-1)};
    case Last28Days:
        return Range{today.addDays(-27), today};
    case Last30Days:
        return Range{today.addDays(-29), today};
    case ThisQuarter:
        return Range{quarterStart, quarterStart.addMonths(3).addDays(-1)};
    case LastQuarter:
        return Range{quarterStart.addMonths(-3), quarterStart.addDays(-1)};
    case Last90Days:
        return Range{today.addDays(-89), today};
    case ThisYear:
        return Range{yearStart, QDate(today.year(), 12, 31)};
    case LastYear:
        return Range{yearStart.addYears(-1), QDate(today.year() - 1, 12, 31)};
    case Last365Days:
        return Range{today.addDays(-364), today};
    case Lifetime:
        return Range{QDate(), QDate()};
    default:
        return std::nullopt;
    }
}

} // namespace NamedDateRange
