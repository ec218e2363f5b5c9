/*
 * Shows two calendars side by side and passes their dates on as signals. A pick by the user and a
 * call to a setter both reach listeners through startDateChanged or endDateChanged. The two sides
 * are independent: neither calendar limits the other.
 */
#include "DateRangePopup.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// Qt::Popup makes this a top-level window that closes on a click outside it, even when it has a
// parent.
DateRangePopup::DateRangePopup(QWidget *parent) : QWidget(parent, Qt::Popup)
{
    auto *outer = new QVBoxLayout(this);
    auto *calendars = new QHBoxLayout;
    const auto column = [calendars](const QString &label, QCalendarWidget *calendar) {
        auto *box = new QVBoxLayout;
        box->addWidget(new QLabel(label));
        box->addWidget(calendar);
        calendars->addLayout(box);
    };
    m_from = new QCalendarWidget;
    m_from->setObjectName(QStringLiteral("fromCalendar"));
    m_to = new QCalendarWidget;
    m_to->setObjectName(QStringLiteral("toCalendar"));
    column(tr("From"), m_from);
    column(tr("To"), m_to);
    // The labels and calendars were created without a parent; joining the installed layout makes
    // them children of this widget.
    outer->addLayout(calendars);
    outer->addLayout(new QHBoxLayout);

    connect(m_from, &QCalendarWidget::selectionChanged, this,
            [this] { Q_EMIT startDateChanged(m_from->selectedDate()); });
    connect(m_to, &QCalendarWidget::selectionChanged, this,
            [this] { Q_EMIT endDateChanged(m_to->selectedDate()); });
}

QDate DateRangePopup::startDate() const
{
    return m_from->selectedDate();
}

QDate DateRangePopup::endDate() const
{
    return m_to->selectedDate();
}

void DateRangePopup::setStartDate(QDate d)
{
    // A date that is already selected ends here, without a signal.
    if (m_from->selectedDate() == d)
        return;
    m_from->setSelectedDate(d);
    Q_EMIT startDateChanged(d);
}

void DateRangePopup::setEndDate(QDate d)
{
    if (m_to->selectedDate() == d)
        return;
    m_to->setSelectedDate(d);
    Q_EMIT endDateChanged(d);
}
