#pragma once

#include <QDate>
#include <QWidget>

class QCalendarWidget;

// The two calendars of a custom date range, From and To, in a popup window.
class DateRangePopup : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QDate startDate READ startDate WRITE setStartDate NOTIFY startDateChanged)
    Q_PROPERTY(QDate endDate READ endDate WRITE setEndDate NOTIFY endDateChanged)

public:
    explicit DateRangePopup(QWidget *parent = nullptr);

    QDate startDate() const;
    QDate endDate() const;

Q_SIGNALS:
    void startDateChanged(QDate d);
    void endDateChanged(QDate d);

public Q_SLOTS:
    void setStartDate(QDate d);
    void setEndDate(QDate d);

private:
    QCalendarWidget *m_from = nullptr;
    QCalendarWidget *m_to = nullptr;
};
