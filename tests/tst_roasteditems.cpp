/*
 * Drives the roasted-items window against a test database and checks both what its two lists show
 * and which rows current_items ends up with. The tests start from the four items and three current
 * rows that init() inserts, act through the window's own buttons and fields, and compare the
 * result. The window changes its lists at once while the database answers later, so a test that
 * reads the table or the status text after a click calls StorageDrain::drain() first. Other tests
 * run the request classes directly on connections, without a window, to check what two stations do
 * to each other.
 */
#include "Application.h"
#include "ChangeItemActivationRequest.h"
#include "CreateRoastedItemRequest.h"
#include "DatabaseTestMain.h"
#include "InventoryTestDatabase.h"
#include "RequestInfo.h"
#include "RoastedItemsWindow.h"
#include "StorageInterface.h"
#include "TestDatabase.h"
#include "StorageDrain.h"
#include "TestEnvironment.h"
#include "InventoryFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>
#include <thread>

using namespace InventoryTestDatabase;

namespace {
// Role under which a list row carries its item's id, so that index(0, 0) of the active list gives
// 31 for "Breakfast Blend". It has to be the role the window's model answers to; an unknown role
// would give an invalid variant, which toInt() turns into 0.
const int IdRole = Qt::UserRole + 1;
}

// Qt Test calls init() before and cleanup() after every test function, and for a test with data
// once per data row, so a test may add rows, triggers and functions without regard to the next
// one.
class RoastedItemsTest : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, but is started and finished anew around each test.
    InventoryFixture m_fixture;
    // Not owned: it points into the fixture, and is set only between a successful start in init()
    // and the end of cleanup().
    TestDatabase *m_database = nullptr;

    static RoastedItemsWindow *openWindow() { return InventoryFixture::openWindow<RoastedItemsWindow>(); }

    // The widgets are found by object name, so these strings must match the names the window gives
    // its children. findChild() returns null for a name it does not find.
    static QListView *active(QWidget *w) { return w->findChild<QListView *>(QStringLiteral("activeItems")); }
    static QListView *inactive(QWidget *w) { return w->findChild<QListView *>(QStringLiteral("inactiveItems")); }
    static QPushButton *move(QWidget *w) { return w->findChild<QPushButton *>(QStringLiteral("moveItem")); }
    static QPushButton *newItem(QWidget *w) { return w->findChild<QPushButton *>(QStringLiteral("newItem")); }
    static QLineEdit *name(QWidget *w) { return w->findChild<QLineEdit *>(QStringLiteral("newItemName")); }
    static QString status(QWidget *w) { return InventoryFixture::statusText(w); }

    // Reads column 0 from the first row down, so a comparison with a list of names checks the sort
    // order as well as the contents.
    static QStringList names(QListView *view)
    {
        QStringList texts;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            texts.append(view->model()->index(row, 0).data().toString());
        return texts;
    }
    // Makes the first row with this text current, which the lists take as a selection. For a text
    // that is not listed indexOf() gives -1, and the index for that row is invalid, so no row
    // becomes current.
    static void select(QListView *view, const QString &text)
    {
        const int row = int(names(view).indexOf(text));
        view->setCurrentIndex(view->model()->index(row, 0));
    }

    // Reads the table itself rather than a window's lists. An item stored twice appears twice
    // here, which is how the tests tell one row from two; the sorting makes the result independent
    // of the order of the inserts.
    QStringList currentItems()
    {
        QStringList ids;
        QSqlQuery query(m_database->connection());
        query.exec(QStringLiteral("SELECT item FROM current_items ORDER BY item"));
        while (query.next())
            ids.append(query.value(0).toString());
        return ids;
    }

private Q_SLOTS:
    void init()
    {
        // A start that fails leaves m_database null, so nothing below may run.
        if (!m_fixture.start())
            return;
        m_database = &m_fixture.database();
        // The ids do not follow the alphabet: Alpine Dark is 32 but sorts before Breakfast Blend,
        // 31. A list sorted by id would therefore fail the comparisons that expect names in order.
        QVERIFY(m_database->exec(QStringLiteral(
            "INSERT INTO items (id, name, unit, quantity, category) VALUES "
            "(31, 'Breakfast Blend', 'lb', 0, 'Coffee: Roasted'), (32, 'Alpine Dark', 'lb', 0, 'Coffee: Roasted'), "
            "(33, 'Decaf House', 'lb', 0, 'Coffee: Roasted'), (34, 'Kenya AA', 'lb', 5, 'Coffee: Unroasted')")));
        // Of the roasted items 31 and 33 are current and 32 is not. Item 34 is current too but
        // unroasted: it must stay out of both lists, and must still be in the table after every
        // change the window makes.
        QVERIFY(m_database->exec(QStringLiteral("INSERT INTO current_items (item) VALUES (31), (33), (34)")));
    }

    void cleanup()
    {
        m_fixture.finish();
        // Cleared so that an init() whose start fails does not leave the pointer to the finished
        // database behind.
        m_database = nullptr;
    }

    // A new window has no name typed and no row selected, so both buttons start disabled. The
    // centre button shows a single space until a selection gives it a direction.
    void windowLayout()
    {
        RoastedItemsWindow *window = openWindow();
        QCOMPARE(window->windowTitle(), QStringLiteral("Roasted Coffee Items - Quirel"));
        QCOMPARE(window->settingsGroup(), QStringLiteral("RoastedItemsWindow"));
        const QList<QAction *> menus = window->menuBar()->actions();
        QCOMPARE(menus.size(), 1);
        QCOMPARE(menus.at(0)->menu()->actions().at(0)->text(), QStringLiteral("&Quit"));
        QVERIFY(!newItem(window)->isEnabled());
        QCOMPARE(move(window)->text(), QStringLiteral(" "));
        QVERIFY(!move(window)->isEnabled());
        QCOMPARE(move(window)->toolTip(),
                 QStringLiteral("Deactivate a selected active item or activate a selected inactive item"));
    }

    void listsShowActiveAndInactiveItemsByName()
    {
        RoastedItemsWindow *window = openWindow();
        QCOMPARE(names(active(window)), (QStringList{"Breakfast Blend", "Decaf House"}));
        QCOMPARE(names(inactive(window)), QStringList{"Alpine Dark"});
        // The id belongs to the row's item and not to its position: both lists are asked for row 0
        // and answer 31 and 32.
        QCOMPARE(active(window)->model()->index(0, 0).data(IdRole).toInt(), 31);
        QCOMPARE(inactive(window)->model()->index(0, 0).data(IdRole).toInt(), 32);
        QVERIFY(status(window).isEmpty());
    }

    // The centre button takes its direction from the list that holds the selection: "<" for the
    // inactive list, ">" for the active one, and a disabled space when neither has one.
    void selectionsSteerTheCentreButton()
    {
        RoastedItemsWindow *window = openWindow();
        select(inactive(window), QStringLiteral("Alpine Dark"));
        QCOMPARE(move(window)->text(), QStringLiteral("<"));
        QCOMPARE(move(window)->toolTip(), QStringLiteral("Activate the selected inactive item"));
        select(active(window), QStringLiteral("Decaf House"));
        // Selecting in one list clears the other, so a press of the button has just one item to
        // move.
        QVERIFY(!inactive(window)->selectionModel()->hasSelection());
        QCOMPARE(move(window)->text(), QStringLiteral(">"));
        QCOMPARE(move(window)->toolTip(), QStringLiteral("Deactivate the selected active item"));
        QVERIFY(move(window)->isEnabled());
        active(window)->clearSelection();
        QCOMPARE(move(window)->text(), QStringLiteral(" "));
        QVERIFY(!move(window)->isEnabled());
    }

    void movesChangeCurrentItemsBothWays()
    {
        RoastedItemsWindow *window = openWindow();
        // Added after the window has read its lists, so the window does not know of the second
        // row; deactivating the item has to remove both all the same.
        QVERIFY(m_database->exec(QStringLiteral("INSERT INTO current_items (item) VALUES (33)"))); // twice
        select(active(window), QStringLiteral("Decaf House"));
        move(window)->click();
        // Checked before drain(), so this is the change the window makes on its own, ahead of the
        // database's answer. The moved item takes its place by name, here after "Alpine Dark".
        QCOMPARE(names(active(window)), QStringList{"Breakfast Blend"});
        QCOMPARE(names(inactive(window)), (QStringList{"Alpine Dark", "Decaf House"}));
        QCOMPARE(move(window)->text(), QStringLiteral(" "));
        QVERIFY(!move(window)->isEnabled());
        QVERIFY(StorageDrain::drain());
        QCOMPARE(currentItems(), (QStringList{"31", "34"})); // every row of the id goes

        // The way back: "Alpine Dark" sorts before "Breakfast Blend", so it has to be inserted at
        // the top of the active list and not appended.
        select(inactive(window), QStringLiteral("Alpine Dark"));
        move(window)->click();
        QCOMPARE(names(active(window)), (QStringList{"Alpine Dark", "Breakfast Blend"}));
        QVERIFY(StorageDrain::drain());
        QCOMPARE(currentItems(), (QStringList{"31", "32", "34"}));
        QVERIFY(status(window).isEmpty());
    }

    // The row after the moved one must not look selected while the centre
    // button is idle, or a click on it would not enable the button.
    void aMoveLeavesNothingSelected_data()
    {
        // A view that loses its current row may make a neighbour current, so the rows cover each
        // position: the first with a row after it, the last with only a row before it, and a sole
        // row whose list becomes empty.
        QTest::addColumn<bool>("fromActive");
        QTest::addColumn<QString>("moved");
        QTest::newRow("first active") << true << QStringLiteral("Breakfast Blend");
        QTest::newRow("last active") << true << QStringLiteral("Decaf House");
        QTest::newRow("only inactive") << false << QStringLiteral("Alpine Dark");
    }
    void aMoveLeavesNothingSelected()
    {
        QFETCH(bool, fromActive);
        QFETCH(QString, moved);
        RoastedItemsWindow *window = openWindow();
        QListView *from = fromActive ? active(window) : inactive(window);
        select(from, moved);
        move(window)->click();
        QVERIFY(!active(window)->selectionModel()->hasSelection());
        QVERIFY(!inactive(window)->selectionModel()->hasSelection());
        QVERIFY(!move(window)->isEnabled());
        // The inactive list is empty once its only item has moved, so only the active list has a
        // row left to click: "Decaf House" after the first data row, "Breakfast Blend" after the
        // second.
        if (fromActive) {
            const QString left = names(active(window)).constFirst();
            // The viewport is the widget that receives an item view's mouse events, and
            // visualRect() gives its result in viewport coordinates, so the event goes there and
            // not to the list itself.
            QTest::mouseClick(active(window)->viewport(), Qt::LeftButton, {},
                              active(window)->visualRect(active(window)->model()->index(0, 0)).center());
            QCOMPARE(active(window)->selectionModel()->selectedRows().size(), 1);
            QCOMPARE(active(window)->selectionModel()->selectedRows().constFirst().data().toString(), left);
            QVERIFY(move(window)->isEnabled());
        }
        // Lets the request of the move finish before cleanup() ends the database under it.
        QVERIFY(StorageDrain::drain());
    }

    void aRefusedMoveReturnsTheItem_data()
    {
        QTest::addColumn<bool>("activate");
        QTest::newRow("deactivate") << false;
        QTest::newRow("activate") << true;
    }
    void aRefusedMoveReturnsTheItem()
    {
        QFETCH(bool, activate);
        // Raising an exception in a row trigger aborts the statement, so from here on an insert
        // into current_items fails like a delete from it. The trigger comes after init(), whose
        // own rows had to go in, and it does not hinder the window from reading.
        QVERIFY(m_database->exec(QStringLiteral(
            "CREATE FUNCTION quirel_test_refuse_change() RETURNS trigger AS $$ BEGIN "
            "RAISE EXCEPTION 'refused by test'; END; $$ LANGUAGE plpgsql")));
        QVERIFY(m_database->exec(QStringLiteral(
            "CREATE TRIGGER refuse_change BEFORE INSERT OR DELETE ON current_items "
            "FOR EACH ROW EXECUTE FUNCTION quirel_test_refuse_change()")));
        RoastedItemsWindow *window = openWindow();
        // Taken before the click, since the refusal must bring back exactly these lists, order
        // included.
        const QStringList activeBefore = names(active(window));
        const QStringList inactiveBefore = names(inactive(window));
        if (activate)
            select(inactive(window), QStringLiteral("Alpine Dark"));
        else
            select(active(window), QStringLiteral("Breakfast Blend"));
        move(window)->click();
        QVERIFY(names(active(window)) != activeBefore); // moved at once
        // The refusal arrives during the drain. The window then takes its early change back and
        // shows the database's message, so lists and table agree again.
        QVERIFY(StorageDrain::drain());
        QCOMPARE(names(active(window)), activeBefore);
        QCOMPARE(names(inactive(window)), inactiveBefore);
        QVERIFY2(status(window).contains(QStringLiteral("refused by test")), qPrintable(status(window)));
        QCOMPARE(currentItems(), (QStringList{"31", "33", "34"}));
    }

    // Two windows list an item inactive and both activate it: it is current
    // once, and the window whose change found it done reads its lists again.
    void anItemActivatedFromTwoWindowsIsCurrentOnce()
    {
        // Both windows read their lists before anything is changed, so each of them shows "Alpine
        // Dark" as inactive.
        RoastedItemsWindow *first = openWindow();
        RoastedItemsWindow *second = openWindow();
        // Made elsewhere meanwhile: shown once a window reads its lists again.
        QVERIFY(m_database->exec(QStringLiteral(
            "INSERT INTO items (id, name, unit, quantity, category) VALUES "
            "(35, 'Espresso', 'lb', 0, 'Coffee: Roasted'); INSERT INTO current_items (item) VALUES (35)")));
        select(inactive(first), QStringLiteral("Alpine Dark"));
        select(inactive(second), QStringLiteral("Alpine Dark"));
        // Both clicks come before the drain, so the second window sends its activation from a list
        // that knows nothing of the first one's.
        move(first)->click();
        move(second)->click();
        QVERIFY(StorageDrain::drain());
        QVERIFY(StorageDrain::drain()); // the second window's new read
        QCOMPARE(currentItems(), (QStringList{"31", "32", "33", "34", "35"}));
        QVERIFY(status(first).isEmpty());
        QVERIFY2(status(second).contains(QStringLiteral("Alpine Dark")), qPrintable(status(second)));
        // "Espresso" tells which window has read again. The first window's change went through as
        // expected, so it keeps its old lists without it; the second found the item already
        // active, reads again and gains it.
        QCOMPARE(names(active(first)), (QStringList{"Alpine Dark", "Breakfast Blend", "Decaf House"}));
        const QStringList allActive{"Alpine Dark", "Breakfast Blend", "Decaf House", "Espresso"};
        QCOMPARE(names(active(second)), allActive);
        QVERIFY(names(inactive(second)).isEmpty());
        // A window opened now has to read the tables, so it shows what the second window's renewed
        // lists must equal.
        RoastedItemsWindow *third = openWindow();
        QCOMPARE(names(active(third)), allActive);

        // Made inactive in one window, the item is current nowhere; the other
        // window's stale deactivation finds nothing to do and reads again.
        select(active(first), QStringLiteral("Alpine Dark"));
        move(first)->click();
        QVERIFY(StorageDrain::drain());
        QCOMPARE(currentItems(), (QStringList{"31", "33", "34", "35"}));
        // The second window last read while the item was active, so it still offers it for
        // deactivation although row 32 is gone.
        select(active(second), QStringLiteral("Alpine Dark"));
        move(second)->click();
        QVERIFY(StorageDrain::drain());
        QVERIFY(StorageDrain::drain());
        QCOMPARE(currentItems(), (QStringList{"31", "33", "34", "35"}));
        QCOMPARE(names(inactive(second)), QStringList{"Alpine Dark"});
        QVERIFY2(status(second).contains(QStringLiteral("inactive already")), qPrintable(status(second)));
    }

    // Two stations, each on its own connection: the second activation of
    // an item changes nothing.
    void activationIsIdempotentAcrossConnections()
    {
        // The block below makes the local handles to the connection go out of scope before
        // removeDatabase(), which must not be called while a handle or query still uses the
        // connection.
        const QString stationName = QStringLiteral("second_station");
        {
            QSqlDatabase station = TestDatabase::openConnection(stationName, m_database->name());
            QVERIFY2(station.open(), qPrintable(station.lastError().text()));
            QSqlDatabase office = m_database->connection();
            // The first turn inserts the row, the second finds it from the other connection, and
            // the third finds it from the connection that wrote it. All three succeed, but only
            // turn 0 reports a change.
            const QList<QSqlDatabase *> turns = {&office, &station, &office};
            for (int turn = 0; turn < turns.size(); ++turn) {
                ChangeItemActivationRequest request;
                request.setItem(32);
                request.setActive(true);
                request.run(*turns.at(turn));
                QVERIFY2(request.succeeded(), qPrintable(request.errorMessage()));
                QCOMPARE(request.changed(), turn == 0);
            }
            QCOMPARE(currentItems(), (QStringList{"31", "32", "33", "34"}));
            // One request object is run twice, so changed() has to tell of the latest run: true
            // while the row was there to delete, false the second time, although that run succeeds
            // as well.
            ChangeItemActivationRequest deactivate;
            deactivate.setItem(32);
            deactivate.setActive(false);
            deactivate.run(station);
            QVERIFY(deactivate.changed());
            deactivate.run(station);
            QVERIFY(deactivate.succeeded());
            QVERIFY(!deactivate.changed());
            station.close();
        }
        QSqlDatabase::removeDatabase(stationName);
    }

    // Two stations press "<" at the same instant: the second's check runs
    // while the first's row is written but not yet committed. A trigger that
    // stalls the first insert holds that moment open.
    void simultaneousActivationsLeaveTheItemCurrentOnce()
    {
        // The function sleeps for one second in each row insert and then lets the row through by
        // returning NEW.
        QVERIFY(m_database->exec(QStringLiteral(
            "CREATE FUNCTION stall_insert() RETURNS trigger AS $$ BEGIN "
            "PERFORM pg_sleep(1); RETURN NEW; END $$ LANGUAGE plpgsql")));
        QVERIFY(m_database->exec(QStringLiteral(
            "CREATE TRIGGER stall_insert BEFORE INSERT ON current_items "
            "FOR EACH ROW EXECUTE FUNCTION stall_insert()")));
        // Qt allows a connection to be used only in the thread that created it, so each thread
        // opens and removes its own. Just the database name crosses over, copied into the lambda,
        // and m_database stays with the main thread.
        const QString databaseName = m_database->name();
        auto activateOnOwnConnection = [databaseName](const QString &stationName, bool *succeeded) {
            {
                QSqlDatabase station = TestDatabase::openConnection(stationName, databaseName);
                // Nothing is verified inside the thread: a connection that does not open leaves
                // the flag false, and the main thread checks the flags after both threads have
                // ended.
                if (station.isOpen()) {
                    ChangeItemActivationRequest request;
                    request.setItem(32);
                    request.setActive(true);
                    request.run(station);
                    *succeeded = request.succeeded();
                    station.close();
                }
            }
            QSqlDatabase::removeDatabase(stationName);
        };
        bool firstSucceeded = false;
        bool secondSucceeded = false;
        std::thread first(activateOnOwnConnection, QStringLiteral("first_station"), &firstSucceeded);
        // 300 ms leave the first thread time to connect and lie well within the one second its
        // insert sleeps.
        QTest::qWait(300); // the first is inside its stalled insert by now
        std::thread second(activateOnOwnConnection, QStringLiteral("second_station"), &secondSucceeded);
        // Both threads are joined before the first check. A failing QVERIFY returns from the
        // function, and destroying a std::thread that is still joinable ends the whole program.
        first.join();
        second.join();
        QVERIFY(firstSucceeded);
        QVERIFY(secondSucceeded);
        // The trigger goes first because PostgreSQL refuses to drop a function that a trigger
        // depends on.
        QVERIFY(m_database->exec(QStringLiteral("DROP TRIGGER stall_insert ON current_items")));
        QVERIFY(m_database->exec(QStringLiteral("DROP FUNCTION stall_insert()")));
        QCOMPARE(currentItems(), (QStringList{"31", "32", "33", "34"}));
    }

    // Databases written before activation checked may hold an item twice:
    // it is listed once.
    void anItemCurrentTwiceIsListedOnce()
    {
        // Here the second row exists before the window reads its lists, so reading one line per
        // row of current_items would show "Decaf House" twice.
        QVERIFY(m_database->exec(QStringLiteral("INSERT INTO current_items (item) VALUES (33)")));
        RoastedItemsWindow *window = openWindow();
        QCOMPARE(names(active(window)), (QStringList{"Breakfast Blend", "Decaf House"}));
        QCOMPARE(names(inactive(window)), QStringList{"Alpine Dark"});
    }

    void newItemsAreCreatedActiveInNameOrder()
    {
        RoastedItemsWindow *window = openWindow();
        name(window)->setText(QStringLiteral("Colombia Medium"));
        QVERIFY(newItem(window)->isEnabled());
        newItem(window)->click();
        QVERIFY(!newItem(window)->isEnabled()); // one press, one item
        // click() does nothing on a disabled button, so this press adds no second item; the count
        // of 1 below relies on it.
        newItem(window)->click();
        QVERIFY(StorageDrain::drain());
        // The item appears once the database has answered, at row 1 between its neighbours by
        // name. Success also empties the field, which disables the button until another name is
        // typed.
        QCOMPARE(names(active(window)), (QStringList{"Breakfast Blend", "Colombia Medium", "Decaf House"}));
        QVERIFY(name(window)->text().isEmpty());
        QVERIFY(!newItem(window)->isEnabled());
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT count(*) FROM items WHERE name = 'Colombia Medium' "
                                                   "AND category = 'Coffee: Roasted' AND unit = 'lb' "
                                                   "AND quantity = 0 AND id IN (SELECT item FROM current_items)"))
                     .toInt(),
                 1);
        // The id comes from the database, and the new row must carry it for the item to be moved
        // or found later.
        const int id = m_database->scalar(QStringLiteral("SELECT id FROM items WHERE name = 'Colombia Medium'")).toInt();
        QCOMPARE(active(window)->model()->index(1, 0).data(IdRole).toInt(), id);

        // Spaces are a name as well.
        name(window)->setText(QStringLiteral("   "));
        // The text is not trimmed: three spaces enable the button, are stored as they are, and
        // sort before the letters.
        QVERIFY(newItem(window)->isEnabled());
        newItem(window)->click();
        QVERIFY(StorageDrain::drain());
        QCOMPARE(names(active(window)).first(), QStringLiteral("   "));
    }

    void aRefusedCreationLeavesNothing()
    {
        // Only the insert into current_items is refused, so the item itself could be written. The
        // count of 4 at the end, the items of init(), shows that both inserts stand or fall
        // together.
        QVERIFY(refuseInserts(*m_database, QStringLiteral("current_items")));
        RoastedItemsWindow *window = openWindow();
        name(window)->setText(QStringLiteral("Colombia Medium"));
        newItem(window)->click();
        QVERIFY(StorageDrain::drain());
        QVERIFY2(status(window).contains(QStringLiteral("refused by test")), qPrintable(status(window)));
        QCOMPARE(name(window)->text(), QStringLiteral("Colombia Medium")); // kept for another try
        QVERIFY(newItem(window)->isEnabled());
        QCOMPARE(names(active(window)), (QStringList{"Breakfast Blend", "Decaf House"}));
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT count(*) FROM items")).toInt(), 4);
    }

    // The request works without a window: it counts as not succeeded until it has run, and
    // afterwards itemId() leads to the row it inserted.
    void createRequestOnItsOwn()
    {
        CreateRoastedItemRequest request;
        QVERIFY(!request.succeeded());
        QVERIFY(request.name().isEmpty());
        request.setName(QStringLiteral("Espresso"));
        QSqlDatabase db = m_database->connection();
        request.run(db);
        QVERIFY(request.succeeded());
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT name FROM items WHERE id = %1").arg(request.itemId()))
                     .toString(),
                 QStringLiteral("Espresso"));
    }
};

QUIREL_DATABASE_TEST_MAIN(RoastedItemsTest)
#include "tst_roasteditems.moc"
