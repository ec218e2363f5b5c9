#pragma once

#include <QDate>
#include <QString>

// The day a report counts from in its statement: the database's current date,
// or a fixed day (tests, and anyone who wants a report "as of" a day). A fixed
// day goes into the statement as a literal the program makes from a QDate, so
// no typed text reaches the statement.
class ReportDay
{
public:
    ReportDay() = default;
    explicit ReportDay(const QDate &fixedDay) : m_fixedDay(fixedDay) {}

    bool isFixed() const { return m_fixedDay.isValid(); }
    QDate fixedDay() const { return m_fixedDay; }

    // "CURRENT_DATE", or "DATE 'yyyy-MM-dd'" for a fixed day.
    QString sql() const;

private:
    QDate m_fixedDay;
};
