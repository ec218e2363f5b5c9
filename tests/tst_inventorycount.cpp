/*
 * Tests the window for counting green coffee stock against a real database. Each test starts with
 * one coffee of 132 lb in bags of 66 lb, opens a window, drives its widgets and saves. Saving runs
 * through storage that finishes later, so the tests drain it before they compare the status text,
 * the summary line and the stored rows. Counts are entered in bags, pounds or kilograms and stored
 * in pounds.
 */
#include "Application.h"
#include "DatabaseTestMain.h"
#include "DefaultLocale.h"
#include "InventoryTestDatabase.h"
#include "RequestInfo.h"
#include "StorageInterface.h"
#include "TestDatabase.h"
#include "StorageDrain.h"
#include "TestEnvironment.h"
#include "InventoryFixture.h"
#include "UpdateInventoryWindow.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace InventoryTestDatabase;

// Several tests query items without a WHERE clause and rely on one coffee being there, so anything
// added to init() can change what they read.
class InventoryCountTest : public QObject
{
    Q_OBJECT

private:
    InventoryFixture m_fixture;
    // Borrowed from the fixture, which owns the database. It is set in init() and null again after
    // cleanup().
    TestDatabase *m_database = nullptr;

    // A window whose green list has arrived.
    static UpdateInventoryWindow *openWindow() { return InventoryFixture::openWindow<UpdateInventoryWindow>(); }

    // Widgets are looked up by object name, which ties these helpers to the names set in the
    // window. findChild() returns null for an unknown name, and the callers use the result
    // unchecked.
    static QComboBox *coffees(QWidget *w) { return w->findChild<QComboBox *>(QStringLiteral("greenCoffee")); }
    static QComboBox *unit(QWidget *w) { return w->findChild<QComboBox *>(QStringLiteral("unit")); }
    // Looked up by type alone, so it is clear which box is meant just as long as the window has a
    // single QDoubleSpinBox.
    static QDoubleSpinBox *quantity(QWidget *w) { return w->findChild<QDoubleSpinBox *>(); }
    static QString summary(QWidget *w) { return w->findChild<QLabel *>(QStringLiteral("summary"))->text(); }
    static QString status(QWidget *w) { return InventoryFixture::statusText(w); }
    static QPushButton *save(QWidget *w) { return w->findChild<QPushButton *>(QStringLiteral("save")); }

    // Returns the texts in the order of the combo, so that tests can check the sorting as well as
    // the content.
    QStringList entries(QWidget *w)
    {
        QStringList texts;
        for (int i = 0; i < coffees(w)->count(); ++i)
            texts.append(coffees(w)->itemText(i));
        return texts;
    }

    // Each stored count adds a row to this table, so 0 means that no count got through.
    int inventoryRows()
    {
        return m_database->scalar(QStringLiteral("SELECT count(*) FROM inventory")).toInt();
    }

    // Saves a count and waits until it was stored or refused.
    void saveCount(QWidget *window, int unitIndex, double value)
    {
        // The unit constants of the window double as positions in this combo, so the order of its
        // entries must match them.
        unit(window)->setCurrentIndex(unitIndex);
        quantity(window)->setValue(value);
        // click() does nothing on a disabled button, so a refused entry leaves the database
        // unchanged without an error here.
        save(window)->click();
        // Must come before any look at the database or the summary. When it fails, only this
        // helper returns; the failure is recorded and the calling test goes on.
        QVERIFY(StorageDrain::drain());
    }

private Q_SLOTS:
    void init()
    {
        // Without a started database there is nothing to fill. The early return leaves m_database
        // null and skips the insert below.
        if (!m_fixture.start())
            return;
        m_database = &m_fixture.database();
        // 132 lb at 66 lb per bag make exactly 2 bags, the figures behind most of the expected
        // summaries.
        QVERIFY(addGreenCoffee(*m_database, 11, QStringLiteral("Kenya AA"), QStringLiteral("132"),
                               QStringLiteral("66")));
    }

    void cleanup()
    {
        // The fixture finishes first; the pointer is then cleared so that it cannot outlive what
        // it points to.
        m_fixture.finish();
        m_database = nullptr;
    }

    void windowLayout()
    {
        UpdateInventoryWindow *window = openWindow();
        QCOMPARE(window->windowTitle(), QStringLiteral("Update Inventory - Quirel"));
        QCOMPARE(window->settingsGroup(), QStringLiteral("UpdateInventoryWindow"));
        const QList<QAction *> menus = window->menuBar()->actions();
        QCOMPARE(menus.size(), 1);
        QCOMPARE(menus.at(0)->text(), QStringLiteral("&File"));
        QCOMPARE(menus.at(0)->menu()->actions().at(0)->text(), QStringLiteral("&Quit"));
        QCOMPARE(menus.at(0)->menu()->actions().at(0)->shortcut(), QKeySequence(QKeySequence::Quit));
        // The positions matter as much as the texts, since the tests choose a unit by its index.
        QCOMPARE(unit(window)->count(), 3);
        QCOMPARE(unit(window)->itemText(0), QStringLiteral("bag"));
        QCOMPARE(unit(window)->itemText(1), QStringLiteral("Lb"));
        QCOMPARE(unit(window)->itemText(2), QStringLiteral("Kg"));
        // The range of every other weight entry.
        QCOMPARE(quantity(window)->minimum(), 0.0);
        QCOMPARE(quantity(window)->maximum(), 999999999999.99);
        QCOMPARE(quantity(window)->decimals(), 2);
        // 1e13 lies above the maximum, and the spin box lowers it to the limit instead of refusing
        // it.
        quantity(window)->setValue(1e13);
        QCOMPARE(quantity(window)->value(), 999999999999.99);
    }

    // What is typed is what is saved: a bag of 132 lb is counted in lb.
    void aTypedCountAboveAHundredIsSaved()
    {
        UpdateInventoryWindow *window = openWindow();
        unit(window)->setCurrentIndex(UpdateInventoryWindow::PoundUnit);
        QDoubleSpinBox *box = quantity(window);
        // The text is typed key by key because setValue() would bypass the input check of the box.
        // Selecting all first makes the new digits replace the old text instead of joining it.
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("130"));
        QCOMPARE(box->value(), 130.0);
        save(window)->click();
        QVERIFY(StorageDrain::drain());
        QVERIFY2(status(window).isEmpty(), qPrintable(status(window)));
        // Cast to text so that the stored number is compared digit by digit, without passing
        // through a double.
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT quantity::text FROM items WHERE id = 11")).toString(),
                 QStringLiteral("130"));
        // 130 / 66 = 1.9697, shown as 1.97.
        QCOMPARE(summary(window), QStringLiteral("130 Lb (1.97 bags)"));
    }

    // A spin box drops the group separator: "12,5" typed where the point is
    // the decimal mark would be counted as 125. Shown, it is not taken, and
    // Save says why; the count saved is the one the box ends with.
    void aGroupSeparatorIsNotTakenInACount_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("stored");
        const QLocale german(QLocale::German, QLocale::Germany);
        // Each locale is tried with its own decimal mark and with its group separator. The stored
        // text uses a point in both, because it comes from the database.
        QTest::newRow("C, decimal point") << QLocale::c() << "12.5" << true << "12.5";
        QTest::newRow("C, comma") << QLocale::c() << "12,5" << false << "12";
        QTest::newRow("de_DE, decimal comma") << german << "12,5" << true << "12.5";
        QTest::newRow("de_DE, point") << german << "12.5" << false << "12";
    }
    void aGroupSeparatorIsNotTakenInACount()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        QFETCH(QString, stored);
        // Set before the window opens, because widgets take over the default locale when they are
        // created.
        const DefaultLocale userLocale(locale);
        UpdateInventoryWindow *window = openWindow();
        unit(window)->setCurrentIndex(UpdateInventoryWindow::PoundUnit);
        QDoubleSpinBox *box = quantity(window);
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, typed);
        // The box keeps showing what was typed, even when it does not accept it, so the user can
        // see what the hint refers to.
        QCOMPARE(box->text(), typed);
        auto *hint = window->findChild<QLabel *>(QStringLiteral("saveHint"));
        // Save is enabled and the hint hidden exactly when the text is taken. isHidden() reports
        // the label's own state and does not depend on the window being on screen.
        QCOMPARE(save(window)->isEnabled(), taken);
        QCOMPARE(hint->isHidden(), taken);
        if (!taken) {
            QVERIFY2(hint->text().contains(typed), qPrintable(hint->text()));
            // Save is disabled at this point, so the click must store nothing.
            save(window)->click();
            QVERIFY(StorageDrain::drain());
            QCOMPARE(inventoryRows(), 0);
        }
        // Return makes the box settle on a value. "12,5" in the C locale ends as 12, not as 125,
        // and Save becomes available again. Text that was already accepted keeps its value.
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(save(window)->isEnabled());
        QVERIFY(hint->isHidden());
        save(window)->click();
        QVERIFY(StorageDrain::drain());
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT quantity::text FROM items WHERE id = 11")).toString(),
                 stored);
        // 12 / 66 = 0.1818 gives 0.18 and 12.5 / 66 = 0.1894 gives 0.19. The summary uses a
        // decimal point under the German locale too.
        QCOMPARE(summary(window), QStringLiteral("%1 Lb (%2 bags)")
                                      .arg(stored, stored == QLatin1String("12") ? "0.18" : "0.19"));
    }

    // The summary shows no floating-point noise of a division or conversion.
    void summaryShowsNumbersWithoutNoise_data()
    {
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("lbPerBag");
        QTest::addColumn<int>("unitIndex");
        QTest::addColumn<double>("counted");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // 128.7 / 66 = 1.95 before the count, and 1.3 / 66 = 0.0197, shown as 0.02, after it.
        QTest::newRow("bags of a weight") << "128.7" << "66" << int(UpdateInventoryWindow::PoundUnit) << 1.3
                                          << "128.7 Lb (1.95 bags)" << "1.3 Lb (0.02 bags)";
        // A kilogram counts as 2.2 lb, so 1.3 kg become 2.86 lb, and 2.86 / 66 = 0.0433 is shown
        // as 0.04.
        QTest::newRow("pounds of kilograms") << "50" << "66" << int(UpdateInventoryWindow::KilogramUnit) << 1.3
                                             << "50 Lb (0.76 bags)" << "2.86 Lb (0.04 bags)";
        // 132 / 1e-320 exceeds the range of a double, so the summary shows no bags at all. The
        // next row stays in range with 132 / 1e-300 = 1.32e302.
        QTest::newRow("a bag size next to nothing") << "132" << "1e-320" << int(UpdateInventoryWindow::PoundUnit)
                                                    << 12.0 << "132 Lb" << "12 Lb";
        QTest::newRow("a bag size of a few hundred zeros") << "132" << "1e-300" << int(UpdateInventoryWindow::PoundUnit)
                                                           << 12.0 << "132 Lb (1.32e+302 bags)" << "12 Lb (1.2e+301 bags)";
    }
    void summaryShowsNumbersWithoutNoise()
    {
        QFETCH(QString, stock);
        QFETCH(QString, lbPerBag);
        QFETCH(int, unitIndex);
        QFETCH(double, counted);
        QFETCH(QString, before);
        QFETCH(QString, after);
        // Removes the coffee from init(), so that the one added below is the one the new window
        // selects.
        QVERIFY(m_database->exec(QStringLiteral("DELETE FROM lb_bag_conversion")));
        QVERIFY(m_database->exec(QStringLiteral("DELETE FROM coffees")));
        QVERIFY(addGreenCoffee(*m_database, 31, QStringLiteral("Sumatra"), stock, lbPerBag));
        UpdateInventoryWindow *window = openWindow();
        // This text comes from the list as loaded, while the one after saveCount() comes from the
        // saved count. Both have to be formatted alike.
        QCOMPARE(summary(window), before);
        saveCount(window, unitIndex, counted);
        QVERIFY2(status(window).isEmpty(), qPrintable(status(window)));
        QCOMPARE(summary(window), after);
    }

    void listsCoffeesInStockByName()
    {
        // Four more items around Kenya AA (11): a stock of 0 is left out, a negative stock is
        // listed, a second Kenya AA shares the name, and a roasted coffee is left out. Brazil and
        // Alpha would sort before Colombia, so a wrongly listed one also shows in the order.
        QVERIFY(addGreenCoffee(*m_database, 12, QStringLiteral("Brazil Santos"), QStringLiteral("0"),
                               QStringLiteral("60")));
        QVERIFY(addGreenCoffee(*m_database, 13, QStringLiteral("Colombia Huila"), QStringLiteral("-5"),
                               QString()));
        QVERIFY(addGreenCoffee(*m_database, 14, QStringLiteral("Kenya AA"), QStringLiteral("10"),
                               QStringLiteral("60")));
        QVERIFY(m_database->exec(QStringLiteral("INSERT INTO items (id, name, unit, quantity, category) "
                                                "VALUES (15, 'Alpha Roast', 'lb', 20, 'Coffee: Roasted')")));
        UpdateInventoryWindow *window = openWindow();
        const QStringList listed = entries(window);
        QCOMPARE(listed.size(), 3);
        QCOMPARE(listed.at(0), QStringLiteral("Colombia Huila (13)"));
        // Compared as a set, because sorting by name does not settle which of two equal names
        // comes first.
        QCOMPARE(QSet<QString>(listed.begin() + 1, listed.end()),
                 (QSet<QString>{"Kenya AA (11)", "Kenya AA (14)"}));
        QCOMPARE(coffees(window)->currentIndex(), 0);
        // No bag size: no bag count.
        QCOMPARE(summary(window), QStringLiteral("-5 Lb"));
        // Looked up by text, since Kenya AA (11) may stand at position 1 or 2.
        coffees(window)->setCurrentIndex(int(listed.indexOf(QStringLiteral("Kenya AA (11)"))));
        QCOMPARE(summary(window), QStringLiteral("132 Lb (2 bags)"));
        QVERIFY(status(window).isEmpty());
    }

    void countsAreStoredInPounds_data()
    {
        QTest::addColumn<int>("unitIndex");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // 2 bags of 66 lb and 60 kg at 2.2 lb both come to 132 lb, so two ways of counting end in
        // the same stored number.
        QTest::newRow("2 bags") << int(UpdateInventoryWindow::BagUnit) << 2.0 << "132" << "132 Lb (2 bags)";
        QTest::newRow("60 Kg") << int(UpdateInventoryWindow::KilogramUnit) << 60.0 << "132"
                               << "132 Lb (2 bags)";
        // 99.99 / 66 is 1.515, right between two roundings. The expected 1.51 is what the double
        // nearest to that value gives, so a change in the order of calculation could turn it into
        // 1.52.
        QTest::newRow("99.99 Lb") << int(UpdateInventoryWindow::PoundUnit) << 99.99 << "99.99"
                                  << "99.99 Lb (1.51 bags)";
        QTest::newRow("nothing left") << int(UpdateInventoryWindow::PoundUnit) << 0.0 << "0"
                                      << "0 Lb (0 bags)";
    }
    void countsAreStoredInPounds()
    {
        QFETCH(int, unitIndex);
        QFETCH(double, value);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        // The stock starts at 50 because two rows store 132, the amount init() sets. Left at 132,
        // a save that did nothing would pass.
        QVERIFY(m_database->exec(QStringLiteral("UPDATE items SET quantity = 50 WHERE id = 11")));
        UpdateInventoryWindow *window = openWindow();
        QCOMPARE(summary(window), QStringLiteral("50 Lb (0.76 bags)"));
        saveCount(window, unitIndex, value);
        QVERIFY2(status(window).isEmpty(), qPrintable(status(window)));
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT quantity::text FROM items WHERE id = 11")).toString(),
                 stored);
        // The count also records who made it. The query has no WHERE clause, as this one save
        // leaves a single row.
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT person FROM inventory")).toString(),
                 QStringLiteral("Ana"));
        // Shown at once, without reading the list again.
        QCOMPARE(summary(window), shown);
        QCOMPARE(entries(window), QStringList{"Kenya AA (11)"}); // stays even at 0
    }

    // A coffee counted down to 0 stays in the window that counted it, where it can still be
    // corrected, but a window opened afterwards no longer lists it.
    void aCountOfZeroLeavesTheListOnReopening()
    {
        UpdateInventoryWindow *window = openWindow();
        saveCount(window, UpdateInventoryWindow::PoundUnit, 0.0);
        QCOMPARE(entries(window), QStringList{"Kenya AA (11)"});
        UpdateInventoryWindow *reopened = openWindow();
        QVERIFY(entries(reopened).isEmpty());
        // With no coffee selected the summary is a single space, not an empty string.
        QCOMPARE(summary(reopened), QStringLiteral(" "));
    }

    void withoutABagSizeBagsAreRefused_data()
    {
        QTest::addColumn<QString>("lbPerBag");
        // A null string stands for no stored size, while "0" is a stored size that cannot be used.
        // Both must lead to the same refusal, since 2 bags of 0 lb would set the stock to 0.
        QTest::newRow("no bag size stored") << QString();
        QTest::newRow("bag size 0") << QStringLiteral("0");
    }
    void withoutABagSizeBagsAreRefused()
    {
        QFETCH(QString, lbPerBag);
        QVERIFY(m_database->exec(QStringLiteral("DELETE FROM lb_bag_conversion")));
        QVERIFY(m_database->exec(QStringLiteral("DELETE FROM coffees")));
        QVERIFY(addGreenCoffee(*m_database, 21, QStringLiteral("Yemen Mocha"), QStringLiteral("50"), lbPerBag));
        UpdateInventoryWindow *window = openWindow();
        QCOMPARE(summary(window), QStringLiteral("50 Lb"));
        saveCount(window, UpdateInventoryWindow::BagUnit, 2.0);
        QVERIFY2(status(window).contains(QStringLiteral("no bag size")), qPrintable(status(window)));
        // The refusal leaves no trace: no inventory row, and the stock still at 50.
        QCOMPARE(inventoryRows(), 0);
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT quantity::text FROM items")).toString(),
                 QStringLiteral("50"));

        // Kilograms need no bag size, so the same window can still save: 10 * 2.2 = 22 lb. The
        // successful save also clears the earlier message.
        saveCount(window, UpdateInventoryWindow::KilogramUnit, 10.0);
        QVERIFY(status(window).isEmpty());
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT quantity::text FROM items")).toString(),
                 QStringLiteral("22"));
        QCOMPARE(summary(window), QStringLiteral("22 Lb"));
    }

    void saveWithNothingSelectedDoesNothing()
    {
        // With the stock at 0 the coffee is not listed, which leaves the window with nothing to
        // select.
        QVERIFY(m_database->exec(QStringLiteral("UPDATE items SET quantity = 0")));
        UpdateInventoryWindow *window = openWindow();
        QCOMPARE(coffees(window)->count(), 0);
        QCOMPARE(summary(window), QStringLiteral(" "));
        // Save without a coffee is silently ignored, with neither a row nor a message.
        saveCount(window, UpdateInventoryWindow::PoundUnit, 5.0);
        QCOMPARE(inventoryRows(), 0);
        QVERIFY(status(window).isEmpty());
    }

    void aRefusedCountIsToldAndChangesNothing()
    {
        // Makes the database itself refuse the count, so the error comes back from storage after
        // the click and not from a check in the window.
        QVERIFY(refuseInserts(*m_database, QStringLiteral("inventory")));
        UpdateInventoryWindow *window = openWindow();
        saveCount(window, UpdateInventoryWindow::PoundUnit, 12.0);
        QVERIFY2(status(window).contains(QStringLiteral("refused by test")), qPrintable(status(window)));
        // Summary and stock both keep the old 132 lb. The refused insert is into inventory, yet
        // items is unchanged too, so the two are stored together or not at all.
        QCOMPARE(summary(window), QStringLiteral("132 Lb (2 bags)"));
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT quantity::text FROM items")).toString(),
                 QStringLiteral("132"));

        // The same window must recover: once inserts are allowed, the same count goes through and
        // the message disappears. 12 / 66 = 0.18 bags.
        QVERIFY(allowInserts(*m_database, QStringLiteral("inventory")));
        saveCount(window, UpdateInventoryWindow::PoundUnit, 12.0);
        QVERIFY(status(window).isEmpty());
        QCOMPARE(summary(window), QStringLiteral("12 Lb (0.18 bags)"));
    }

    void anUnreadableListIsTold()
    {
        // Renaming a table that the list is read from makes the query fail. The window still
        // opens, with an empty list and a message, so a failed read can be told from an empty
        // stock.
        QVERIFY(m_database->exec(QStringLiteral("ALTER TABLE lb_bag_conversion RENAME TO lb_bag_sizes")));
        UpdateInventoryWindow *window = openWindow();
        QCOMPARE(coffees(window)->count(), 0);
        QVERIFY(!status(window).isEmpty());
        QCOMPARE(summary(window), QStringLiteral(" "));
    }

    // A count belongs to storage once Save is clicked, so closing the window before the result
    // arrives must neither lose it nor lead to a call into the deleted window.
    void aClosedWindowsCountIsStillStored()
    {
        // QPointer becomes null when the window is deleted, which the test needs in order to see
        // that it is really gone.
        QPointer<UpdateInventoryWindow> window = openWindow();
        unit(window)->setCurrentIndex(UpdateInventoryWindow::PoundUnit);
        quantity(window)->setValue(40.0);
        save(window)->click();
        window->close();
        // Deferred deletions normally wait for the event loop. Sending them here destroys the
        // window before the drain below waits for storage.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window.isNull());
        QVERIFY(StorageDrain::drain());
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT quantity::text FROM items")).toString(),
                 QStringLiteral("40"));
    }
};

// Takes the place of a hand-written main(). The moc output is included after it because the
// Q_OBJECT class is declared in this source file and not in a header.
QUIREL_DATABASE_TEST_MAIN(InventoryCountTest)
#include "tst_inventorycount.moc"
