#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// The named ranges of the date range selector, by their index in its combo
// box (separators count). Weeks start on Sunday whatever the locale.
namespace NamedDateRange {

enum Index {
    Today = 0,
    Yesterday = 1,
    ThisWeek = 3,
    LastWeek = 4,
    Last7Days = 5,
    ThisMonth = 7,
    LastMonth = 8,
    Last28Days = 9,
    Last30Days = 10,
    ThisQuarter = 12,
    LastQuarter = 13,
    Last90Days = 14,
    ThisYear = 16,
    LastYear = 17,
    Last365Days = 18,
    Lifetime = 20,
    Custom = 21,
    Count = 22,
};

struct Range
{
    QDate start;
    QDate end;
};

bool isSeparator(int index);

// The dates of a named range on the given day; nullopt for a separator,
// "Custom" and any index outside the list. "Lifetime" gives two invalid
// dates: no bound on either side.
std::optional<Range> range(int index, const QDate &today);

} // namespace NamedDateRange
