/*
 * Keeps one date range and feeds it from three sources: the named ranges, the calendars of the
 * popup and direct calls. All of them end in setRange(), which alone stores the dates and emits
 * the signals. Opening the popup copies the current range into its calendars, and picks made there
 * come back one side at a time.
 */
#include "DateRangeSelector.h"

#include "DateRangePopup.h"
#include "NamedDateRange.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QScreen>
#include <QToolButton>

#include <algorithm>

DateRangeSelector::DateRangeSelector(QWidget *parent)
    : QWidget(parent), m_popup(std::make_unique<DateRangePopup>())
{
    m_ranges = new QComboBox;
    m_ranges->setObjectName(QStringLiteral("namedRanges"));
    // The position in this list is the index given to NamedDateRange, and separators take up an
    // index too: "This Week" is 3, not 2. The empty texts hold those places.
    const QStringList texts{
        tr("Today"), tr("Yesterday"), QString(), tr("This Week"), tr("Last Week"), tr("Last 7 Days"),
        QString(), tr("This Month"), tr("Last Month"), tr("Last 28 Days"), tr("Last 30 Days"),
        QString(), tr("This Quarter"), tr("Last Quarter"), tr("Last 90 Days"), QString(),
        tr("This Year"), tr("Last Year"), tr("Last 365 Days"), QString(), tr("Lifetime"), tr("Custom")};
    for (int i = 0; i < texts.size(); ++i) {
        if (NamedDateRange::isSeparator(i))
            m_ranges->insertSeparator(i);
        else
            m_ranges->addItem(texts.at(i));
    }
    // Connected after the list is filled, because the first item added already changes the current
    // index. The direct call then applies that item, "Today".
    connect(m_ranges, &QComboBox::currentIndexChanged, this, &DateRangeSelector::setNamedRange);
    setNamedRange(m_ranges->currentIndex());

    m_calendarButton = new QToolButton;
    m_calendarButton->setObjectName(QStringLiteral("calendarButton"));
    m_calendarButton->setIcon(QIcon(QStringLiteral(":/icons/calendar.svg")));
    connect(m_calendarButton, &QToolButton::clicked, this, &DateRangeSelector::togglePopupVisibility);

    connect(m_popup.get(), &DateRangePopup::startDateChanged, this, &DateRangeSelector::setStartDate);
    connect(m_popup.get(), &DateRangePopup::endDateChanged, this, &DateRangeSelector::setEndDate);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_ranges);
    layout->addWidget(m_calendarButton);
}

// Defined here, where DateRangePopup is a complete type, as the unique_ptr needs to delete it.
DateRangeSelector::~DateRangeSelector() = default;

void DateRangeSelector::setStartDate(QDate d)
{
    setRange(d, m_endDate);
}

void DateRangeSelector::setEndDate(QDate d)
{
    setRange(m_startDate, d);
}

void DateRangeSelector::setRange(QDate start, QDate end)
{
    bool changed = false;
    // The start is announced before the new end is stored, so a listener of startDateChanged may
    // still read the old end date.
    if (start != m_startDate) {
        m_startDate = start;
        Q_EMIT startDateChanged(start);
        changed = true;
    }
    if (end != m_endDate) {
        m_endDate = end;
        Q_EMIT endDateChanged(end);
        changed = true;
    }
    if (changed)
        Q_EMIT dateRangeChanged();
}

void DateRangeSelector::setNamedRange(int index)
{
    // "Custom" has no dates of its own; it opens the calendars on the present range.
    if (index == NamedDateRange::Custom) {
        setPopupVisibility(true);
        return;
    }
    // An index that yields no range leaves the dates as they are.
    if (const auto range = NamedDateRange::range(index, QDate::currentDate()))
        setRange(range->start, range->end);
}

void DateRangeSelector::togglePopupVisibility()
{
    setPopupVisibility(!m_popup->isVisible());
}

void DateRangeSelector::setPopupVisibility(bool visible)
{
    if (visible == m_popup->isVisible())
        return;
    if (!visible) {
        m_popup->hide();
        return;
    }
    placePopup();
    if (!m_startDate.isValid() || !m_endDate.isValid()) {
        // Opening the calendars from an open range narrows it to today.
        const QDate today = QDate::currentDate();
        setRange(today, today);
    }
    // The signals these calls raise return to setRange() with dates it already holds, so nothing
    // is emitted again.
    m_popup->setStartDate(m_startDate);
    m_popup->setEndDate(m_endDate);
    m_popup->show();
}

void DateRangeSelector::placePopup()
{
    const QPoint below = mapToGlobal(QPoint(0, height() - 1));
    const QPoint top = mapToGlobal(QPoint(0, 0));
    const QSize size = m_popup->sizeHint();
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();

    int x = below.x();
    // A popup 500 wide at x 1800, with the right edge at 1919, moves to 1419. The left edge is
    // applied last, so it wins when the popup is too wide.
    if (x + size.width() > available.right())
        x = available.right() - size.width();
    x = std::max(x, available.left());

    int y = below.y();
    // Without room below, the popup goes above the selector: 400 high at y 900 passes a bottom of
    // 1039, so with the selector's top at 871 it moves to 471.
    if (y + size.height() > available.bottom())
        y = top.y() - size.height();
    y = std::max(y, available.top());
    if (y + size.height() > available.bottom())
        y = available.bottom() - size.height();

    m_popup->move(x, y);
}
