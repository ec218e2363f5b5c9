#pragma once

#include <QDate>
#include <QWidget>

#include <memory>

class DateRangePopup;
class QComboBox;
class QToolButton;

// A range of calendar days, both ends inclusive, picked from named ranges or
// from two calendars. An invalid date leaves the range open on its side.
// startDateChanged and endDateChanged come before the dateRangeChanged of the
// same change, so a reader of dateRangeChanged sees both new dates.
class DateRangeSelector : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QDate startDate READ startDate WRITE setStartDate NOTIFY startDateChanged)
    Q_PROPERTY(QDate endDate READ endDate WRITE setEndDate NOTIFY endDateChanged)

public:
    explicit DateRangeSelector(QWidget *parent = nullptr);
    ~DateRangeSelector() override;

    QDate startDate() const { return m_startDate; }
    QDate endDate() const { return m_endDate; }

    DateRangePopup *popup() const { return m_popup.get(); }

Q_SIGNALS:
    void startDateChanged(QDate d);
    void endDateChanged(QDate d);
    void dateRangeChanged();

public Q_SLOTS:
    void setStartDate(QDate d);
    void setEndDate(QDate d);
    void setRange(QDate start, QDate end);
    void setNamedRange(int index);
    void togglePopupVisibility();
    void setPopupVisibility(bool visible);

private:
    void placePopup();

    QDate m_startDate;
    QDate m_endDate;
    std::unique_ptr<DateRangePopup> m_popup; // a window of its own
    QComboBox *m_ranges = nullptr;
    QToolButton *m_calendarButton = nullptr;
};
