/*
 * Checks the named date ranges against fixed days, then drives a date range selector and its popup
 * and compares what they report. The range table passes its own "today", so its results do not
 * depend on the clock; the selector tests take the current date where the selector itself does. A
 * Recorder turns the selector's signals into lines of text, so one comparison covers which signals
 * came, in what order and with which dates. Tests clear that log between steps, and what they set
 * before creating a Recorder stays out of it.
 */
#include "DateRangePopup.h"
#include "DateRangeSelector.h"
#include "NamedDateRange.h"

#include <QComboBox>
#include <QToolButton>
#include <QtTest>

namespace {
// Text that is not an ISO date gives an invalid QDate and no error, so a mistyped row shows up
// only as a failed comparison.
QDate day(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Every signal of a selector, in the order it came, with its date.
struct Recorder
{
    // The lambdas keep this and the selector as bare pointers. Tests declare the recorder after
    // the selector, so it goes first and takes its connections with it.
    explicit Recorder(DateRangeSelector *selector)
    {
        QObject::connect(selector, &DateRangeSelector::startDateChanged, &context,
                         [this](QDate d) { log.append(QStringLiteral("start ") + d.toString(Qt::ISODate)); });
        QObject::connect(selector, &DateRangeSelector::endDateChanged, &context,
                         [this](QDate d) { log.append(QStringLiteral("end ") + d.toString(Qt::ISODate)); });
        // The signal carries no dates here, so they are read back from the selector. This also
        // checks that both are already stored when the signal is sent.
        QObject::connect(selector, &DateRangeSelector::dateRangeChanged, &context, [this, selector] {
            // Both dates are new when the range signal comes.
            log.append(QStringLiteral("range %1 %2")
                           .arg(selector->startDate().toString(Qt::ISODate), selector->endDate().toString(Qt::ISODate)));
        });
    }
    // Receiver of the connections: they end when it is destroyed. Being a QObject it also keeps
    // the struct from being copied, which would leave the lambdas with the wrong this.
    QObject context;
    QStringList log;
};
} // namespace

class DateRangeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namedRanges_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("index");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        using namespace NamedDateRange;
        // The int parameter turns the named constants into the type of the "index" column; QFETCH
        // needs exactly that type.
        const auto row = [](const char *name, const char *today, int index, const char *start, const char *end) {
            QTest::newRow(name) << day(today) << index << day(start) << day(end);
        };
        row("today", "2024-03-09", Today, "2024-03-09", "2024-03-09");
        row("yesterday at new year", "2024-01-01", Yesterday, "2023-12-31", "2023-12-31");
        // Weeks run from Sunday to Saturday: 9 March 2024 is a Saturday and so the last day of its
        // week, which began on the 3rd.
        row("this week on a Saturday", "2024-03-09", ThisWeek, "2024-03-03", "2024-03-09");
        row("last week on a Saturday", "2024-03-09", LastWeek, "2024-02-25", "2024-03-02");
        // One day later a new week begins, so the Sunday is its own start and not the end of the
        // week before.
        row("this week on a Sunday", "2024-03-10", ThisWeek, "2024-03-10", "2024-03-16");
        row("last week on a Sunday", "2024-03-10", LastWeek, "2024-03-03", "2024-03-09");
        // "Last n days" counts today: 4 to 10 March is seven days, so the start is today minus
        // six.
        row("last 7 days", "2024-03-10", Last7Days, "2024-03-04", "2024-03-10");
        row("this month in December", "2024-12-15", ThisMonth, "2024-12-01", "2024-12-31");
        row("this month on leap day", "2024-02-29", ThisMonth, "2024-02-01", "2024-02-29");
        row("last month in January", "2024-01-20", LastMonth, "2023-12-01", "2023-12-31");
        // February has no 31st, so the range has to come from the month and not from the day: 1 to
        // 29 February in a leap year.
        row("last month in March", "2024-03-31", LastMonth, "2024-02-01", "2024-02-29");
        row("last 28 days", "2024-03-28", Last28Days, "2024-03-01", "2024-03-28");
        row("last 30 days", "2024-03-30", Last30Days, "2024-03-01", "2024-03-30");
        row("this quarter in February", "2024-02-10", ThisQuarter, "2024-01-01", "2024-03-31");
        row("this quarter in May", "2024-05-10", ThisQuarter, "2024-04-01", "2024-06-30");
        row("this quarter in September", "2024-09-30", ThisQuarter, "2024-07-01", "2024-09-30");
        row("this quarter in November", "2024-11-10", ThisQuarter, "2024-10-01", "2024-12-31");
        row("last quarter in February", "2024-02-10", LastQuarter, "2023-10-01", "2023-12-31");
        row("last quarter in April", "2024-04-01", LastQuarter, "2024-01-01", "2024-03-31");
        row("last quarter in August", "2024-08-10", LastQuarter, "2024-04-01", "2024-06-30");
        row("last quarter in December", "2024-12-31", LastQuarter, "2024-07-01", "2024-09-30");
        // Both ends count: 31 days of January, 29 of February and 30 of March make 90.
        row("last 90 days", "2024-03-30", Last90Days, "2024-01-01", "2024-03-30");
        row("this year", "2024-06-01", ThisYear, "2024-01-01", "2024-12-31");
        row("last year", "2024-06-01", LastYear, "2023-01-01", "2023-12-31");
        // Going back 364 days from 29 February 2024 gives 2 March 2023. The leap day itself is one
        // of the 365.
        row("last 365 days on leap day", "2024-02-29", Last365Days, "2023-03-02", "2024-02-29");
        // Lifetime does have a range, but one with two null dates. That differs from the indexes
        // below, which give no range at all.
        QTest::newRow("lifetime") << day("2024-02-29") << int(Lifetime) << QDate() << QDate();
    }
    void namedRanges()
    {
        QFETCH(QDate, today);
        QFETCH(int, index);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        const auto range = NamedDateRange::range(index, today);
        // A failed QVERIFY leaves the function, so the empty optional is not dereferenced below.
        QVERIFY(range.has_value());
        QCOMPARE(range->start, start);
        QCOMPARE(range->end, end);
    }

    void separatorsCustomAndOutsideGiveNoRange()
    {
        // 21 is Custom and 22 the first index past the list. The message names the index, as the
        // loop would otherwise not show which one failed.
        for (int index : {2, 6, 11, 15, 19, 21, -1, 22, 100})
            QVERIFY2(!NamedDateRange::range(index, day("2024-03-09")).has_value(), qPrintable(QString::number(index)));
    }

    void newSelectorHoldsTodayAndListsTheItems()
    {
        DateRangeSelector selector;
        QCOMPARE(selector.startDate(), QDate::currentDate());
        QCOMPARE(selector.endDate(), QDate::currentDate());
        auto *combo = selector.findChild<QComboBox *>(QStringLiteral("namedRanges"));
        QVERIFY(combo);
        QCOMPARE(combo->count(), 22);
        QCOMPARE(combo->itemText(0), QStringLiteral("Today"));
        QCOMPARE(combo->itemText(20), QStringLiteral("Lifetime"));
        QCOMPARE(combo->itemText(21), QStringLiteral("Custom"));
        // QComboBox marks its separators with this role text, so the loop keeps the combo's rows
        // and isSeparator() in step.
        for (int i = 0; i < 22; ++i)
            QCOMPARE(combo->itemData(i, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator"),
                     NamedDateRange::isSeparator(i));
        auto *button = selector.findChild<QToolButton *>(QStringLiteral("calendarButton"));
        QVERIFY(button);
        QVERIFY(!button->icon().isNull());
    }

    void signalsComeInOrderAndOnlyOnChange()
    {
        DateRangeSelector selector;
        Recorder recorder(&selector);
        selector.setRange(day("2024-03-01"), day("2024-03-05"));
        QCOMPARE(recorder.log, (QStringList{"start 2024-03-01", "end 2024-03-05", "range 2024-03-01 2024-03-05"}));
        recorder.log.clear();
        // Setting the dates already held sends nothing, whether both are set or just one.
        selector.setRange(day("2024-03-01"), day("2024-03-05"));
        selector.setStartDate(day("2024-03-01"));
        QVERIFY(recorder.log.isEmpty());
        // Only the end differs, so no start signal comes, but the range signal still does.
        selector.setEndDate(day("2024-03-07"));
        QCOMPARE(recorder.log, (QStringList{"end 2024-03-07", "range 2024-03-01 2024-03-07"}));
        recorder.log.clear();
        selector.setNamedRange(6); // a separator
        selector.setNamedRange(99);
        selector.setNamedRange(-1);
        QVERIFY(recorder.log.isEmpty());
        QCOMPARE(selector.startDate(), day("2024-03-01"));

        selector.setNamedRange(NamedDateRange::Lifetime);
        // A null date prints as empty text, hence the two spaces after "range".
        QCOMPARE(recorder.log, (QStringList{"start ", "end ", "range  "}));
        recorder.log.clear();
        selector.setNamedRange(NamedDateRange::Lifetime);
        QVERIFY(recorder.log.isEmpty());
    }

    void popupFromLifetimeNarrowsToToday()
    {
        DateRangeSelector selector;
        selector.show();
        selector.setNamedRange(NamedDateRange::Lifetime);
        Recorder recorder(&selector);
        // Opening the popup without dates sets both to today, and the selector reports this as an
        // ordinary change.
        selector.togglePopupVisibility();
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QCOMPARE(recorder.log, (QStringList{"start " + today, "end " + today, "range " + today + ' ' + today}));
        QVERIFY(selector.popup()->isVisible());
        QCOMPARE(selector.popup()->startDate(), QDate::currentDate());
        QCOMPARE(selector.popup()->endDate(), QDate::currentDate());

        // A date picked in a calendar comes through once.
        recorder.log.clear();
        // The selector takes the popup's date and reports it once; a change echoed between the two
        // would show as a second entry.
        selector.popup()->setStartDate(day("2024-03-01"));
        QCOMPARE(recorder.log, (QStringList{"start 2024-03-01", "range 2024-03-01 " + today}));

        selector.togglePopupVisibility();
        QVERIFY(!selector.popup()->isVisible());
    }

    void customWithBothDatesEmitsNothingUntilPicked()
    {
        DateRangeSelector selector;
        selector.show();
        selector.setRange(day("2024-03-01"), day("2024-03-05"));
        Recorder recorder(&selector);
        // Custom has no range of its own: it opens the popup on the dates already held.
        selector.setNamedRange(NamedDateRange::Custom);
        QVERIFY(selector.popup()->isVisible());
        QVERIFY(recorder.log.isEmpty());
        QCOMPARE(selector.popup()->startDate(), day("2024-03-01"));
        QCOMPARE(selector.popup()->endDate(), day("2024-03-05"));
        // A From date after the To date is taken as it is.
        selector.popup()->setStartDate(day("2024-03-09"));
        QCOMPARE(selector.startDate(), day("2024-03-09"));
        QCOMPARE(selector.endDate(), day("2024-03-05"));
        selector.setPopupVisibility(false);
    }

    void popupStaysOnTheScreen()
    {
        DateRangeSelector selector;
        selector.show();
        selector.setPopupVisibility(true);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // The size hint gives the extent the popup asks for, independent of the size it has at
        // this moment.
        const QRect placed(selector.popup()->pos(), selector.popup()->sizeHint());
        QVERIFY(placed.left() >= available.left());
        QVERIFY(placed.top() >= available.top());
        // A popup taller than the screen cannot fit, so then only its top and left edges are held
        // to the screen.
        QVERIFY(placed.bottom() <= available.bottom() || placed.height() > available.height());
    }
};

QTEST_MAIN(DateRangeTest)
#include "tst_daterange.moc"
