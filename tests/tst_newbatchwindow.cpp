/*
 * Drives the window that records a finished roast against a real test database, checking both what
 * it shows and the rows it leaves behind. Before a test, init() seeds a fresh database, points the
 * settings and the application's storage at it and builds a roaster; cleanup() takes these down in
 * reverse. Helpers open a window, wait for its lists, hand it a batch and type green coffee rows.
 * The tests then press the window's own buttons or call its methods and compare stored rows with
 * values worked out from the seed. Database work is asynchronous, so a successful save is
 * recognised by the window being deleted, and a refused one by first draining the storage queue
 * and then counting rows.
 */
#include "AnswerDroppingProxy.h"
#include "ActionControlModel.h"
#include "Application.h"
#include "Batch.h"
#include "BatchRecordOpening.h"
#include "DatabaseTestMain.h"
#include "FileDialogAnswer.h"
#include "GreenSelectionModel.h"
#include "LaunchWindow.h"
#include "MessageBoxAnswer.h"
#include "NewBatchWindow.h"
#include "NoteColumn.h"
#include "NumericEdit.h"
#include "QuirelWindow.h"
#include "RequestInfo.h"
#include "SeededRoastery.h"
#include "Roaster.h"
#include "RoastingWindow.h"
#include "StorageInterface.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "TemporaryDataFolder.h"
#include "TestMachine.h"
#include "UnkeptBatchQuestion.h"
#include "UnkeptBatchRescue.h"
#include "ValueColumn.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <memory>

using namespace SeededRoastery;

using GreenRows = QList<QPair<int, double>>; // coffee id and weight, row by row

namespace {
// Has to be the same key in the settings entry init() writes and in the Roaster it builds, since
// that is how the roaster comes to its database id.
const char *const MachineKey = "0123456789abcdef0123456789abcdef";
// Written with milliseconds because the tests compare it as text with the stored time and with the
// stored file's name. It lies after 2026-03-01, the date several queries use to tell a batch saved
// by a test from the seeded roasts.
const char *const BatchStart = "2026-03-02 09:15:42.125";

// A finished batch: one temperature series over 10:12.345 and its End note.
struct FinishedBatch
{
    // The columns are handed to the batch by address, so the struct has to stay where it was
    // built; the helpers below therefore take it by reference.
    Batch batch;
    ValueColumn bean{QStringLiteral("Bean")};
    NoteColumn notes{QStringLiteral("Note")};

    // Times are in milliseconds: 612345 is 10 * 60000 + 12 * 1000 + 345, which the record must
    // show as a duration of 00:10:12.345. Both columns end at the same moment, so a later entry in
    // either one lengthens the batch.
    FinishedBatch()
    {
        batch.addColumn(&bean);
        batch.addColumn(&notes);
        bean.input({0, 310.0});
        bean.input({612345, 425.5});
        notes.input({612345, QStringLiteral("End")});
    }
};
} // namespace

// Qt Test runs init() and cleanup() around every data row, so tests share no rows, settings or
// windows. A window opened by other means than openWindow() has to be appended to m_windows or be
// a visible QuirelWindow, or cleanup() will not close it.
class NewBatchWindowTest : public QObject
{
    Q_OBJECT

private:
    // Replaced for each test. It also serves as the tests' own view of the stored rows, apart from
    // the storage the application uses.
    std::unique_ptr<TestDatabase> m_database;
    // Tests may reset or replace it to end a session early, so windows opened afterwards get
    // whichever roaster is held here at that time.
    std::unique_ptr<Roaster> m_roaster;
    // Guarded pointers, because a window deletes itself after a successful save or a close; the
    // entry then turns null instead of dangling.
    QList<QPointer<NewBatchWindow>> m_windows;

    Application *app() { return Application::instance(); }

    // Finds a widget by object name and type together, so renaming it or changing its class in the
    // window ends up here. qFatal ends the whole test program, which spares the callers a null
    // check.
    template <typename T> static T *part(NewBatchWindow *window, const char *name)
    {
        T *widget = window->findChild<T *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no %s in the window", name);
        return widget;
    }
    static QComboBox *roastedCoffee(NewBatchWindow *w) { return part<QComboBox>(w, "roastedCoffee"); }
    static QTableView *greenTable(NewBatchWindow *w) { return part<QTableView>(w, "greenTable"); }
    static QAbstractItemModel *greenRows(NewBatchWindow *w) { return greenTable(w)->model(); }
    static NumericEdit *roastedWeight(NewBatchWindow *w) { return part<NumericEdit>(w, "roastedWeight"); }
    static QLabel *loss(NewBatchWindow *w) { return part<QLabel>(w, "loss"); }
    static QLabel *status(NewBatchWindow *w) { return part<QLabel>(w, "status"); }
    static QPushButton *saveButton(NewBatchWindow *w) { return part<QPushButton>(w, "save"); }
    static QLabel *saveHint(NewBatchWindow *w) { return part<QLabel>(w, "saveHint"); }

    // Returns at once, while the lists may still be on their way. The window knows the roaster but
    // is not registered with it; that takes a click on noProfile or a plan that loads.
    NewBatchWindow *openWindow()
    {
        auto *window = new NewBatchWindow;
        window->setRoaster(m_roaster.get());
        window->show();
        m_windows.append(window);
        return window;
    }

    // Opens a window and waits for the lists of the database.
    NewBatchWindow *openListedWindow()
    {
        // Four entries are the empty one plus the three seeded roasted coffees. A test that
        // changes which coffees are current must use openWindow() and do its own waiting, or it
        // would sit here for the full ten seconds.
        NewBatchWindow *window = openWindow();
        if (!QTest::qWaitFor([&] { return roastedCoffee(window)->count() == 4; }, 10000))
            qWarning() << "lists did not arrive:" << status(window)->text();
        return window;
    }

    // A window registered with the roaster that holds a finished batch.
    NewBatchWindow *openWindowWithBatch(FinishedBatch &finished)
    {
        // The order follows real use: the click registers the window with the roaster, then the
        // start time and the batch arrive. No roasted coffee is chosen yet, so Save stays off
        // until the test picks one.
        NewBatchWindow *window = openListedWindow();
        QTest::mouseClick(part<QPushButton>(window, "noProfile"), Qt::LeftButton);
        window->setTimestamp(QString::fromLatin1(BatchStart));
        window->setBatchData(&finished.batch);
        return window;
    }

    // A window holding a finished batch of Kenya Light, which was never
    // roasted and so fills no green rows, with the rows given.
    NewBatchWindow *openWindowWithGreenRows(FinishedBatch &finished, const GreenRows &rows)
    {
        // The coffee is chosen before the rows are typed, because choosing one refills the green
        // table from its last roast and would replace what was entered.
        NewBatchWindow *window = openWindowWithBatch(finished);
        roastedCoffee(window)->setCurrentIndex(KenyaLight);
        for (const auto &[id, weight] : rows)
            enterGreenRow(window, id, weight);
        return window;
    }

    // Returns once every request sent before has been served.
    void drainStorage()
    {
        // Works as a marker at the end of the queue: once it has been answered, whatever the
        // window sent earlier has been carried out too. Row counts taken afterwards therefore show
        // that a refused save stored nothing, not merely that it had not got there yet.
        RequestInfo marker;
        bool served = false;
        // Delivered queued to this thread: the result may come back before a
        // wait could begin.
        connect(&marker, &RequestInfo::requestFinished, this, [&served] { served = true; });
        // The connection has to exist before the request is sent, otherwise an early answer would
        // go unnoticed and the wait would run into its timeout.
        app()->storage()->sendRequest(&marker);
        QTRY_VERIFY_WITH_TIMEOUT(served, 10000);
    }

    // The table name is spliced into the text because SQL placeholders can stand for values but
    // not for identifiers. Callers pass literals.
    int rowCount(const char *table)
    {
        return m_database->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)))
            .toInt();
    }

    // The roasted weight of the batch saved from FinishedBatch.
    QString storedRoastedWeight()
    {
        // Read as text, so that the comparison sees the digits as stored, such as 12.75, without a
        // detour through a double.
        return m_database->scalar(QStringLiteral(
                   "SELECT roasted_quantity::text FROM roasting_log WHERE time = '%1'").arg(BatchStart))
            .toString();
    }

    // The weight is a QVariant so that tests can pass a number or the text a user would type, such
    // as "inf". A failed QVERIFY in here leaves just this helper: the test is marked as failed but
    // its remaining lines still run.
    void enterGreenRow(NewBatchWindow *window, int id, const QVariant &weight)
    {
        QAbstractItemModel *rows = greenRows(window);
        // The last row is the empty one kept for new entries. Giving it a coffee turns it into a
        // real row and a new empty one follows, so the index worked out here still addresses the
        // right row for the weight. With two rows filled, rowCount() is 3 and the entry goes to
        // row 2.
        const int trailing = rows->rowCount() - 1;
        QVERIFY(rows->setData(rows->index(trailing, GreenSelectionModel::CoffeeColumn), id));
        QVERIFY(rows->setData(rows->index(trailing, GreenSelectionModel::QuantityColumn), weight));
    }

    // Stores a plan the way the window looks it up: the document in files, and a row in item_files
    // that ties it to a roasted coffee. For item 202 and file 50 the second insert ends in 202,
    // '{50}', the braces making it a PostgreSQL array.
    bool writePlan(int fileId, const QString &name, const QByteArray &document, int item)
    {
        QSqlQuery insert(m_database->connection());
        insert.prepare(QStringLiteral(
            "INSERT INTO files (id, name, type, file) VALUES (:id, :name, 'profile', :file)"));
        // The document is bound rather than formatted into the statement, since XML is full of
        // quotes and percent signs.
        insert.bindValue(QStringLiteral(":id"), fileId);
        insert.bindValue(QStringLiteral(":name"), name);
        insert.bindValue(QStringLiteral(":file"), document);
        return insert.exec()
            && m_database->exec(QStringLiteral("INSERT INTO item_files (time, item, files) "
                                               "VALUES ('2026-02-01', %1, '{%2}')")
                                    .arg(item)
                                    .arg(fileId));
    }

private Q_SLOTS:
    // The order matters: settings are cleared first, the database is seeded before the settings
    // point to it, and resetStorage() comes after that so the application drops its link to the
    // previous test's database. The roaster comes last because its machine entry has to be in the
    // settings by then.
    void init()
    {
        // A skip in init() keeps the test function from running, so a machine without the server
        // reports skipped tests instead of failures.
        if (!TestDatabaseServer::isAvailable())
            QSKIP("needs the test server (scripts/test-services)");
        TestEnvironment::clearSettings();
        m_database = std::make_unique<TestDatabase>();
        QVERIFY(m_database->isValid());
        QVERIFY(SeededRoastery::seed(*m_database));
        m_database->writeSettings();
        app()->resetStorage();
        // The saved records must carry this name as their person.
        app()->setUserName(QStringLiteral("Ana"));
        // The id that savedBatchIsRecorded() expects in the machine column of the record.
        QSettings().setValue(QStringLiteral("machines/%1/databaseId").arg(MachineKey), MachineId);
        m_roaster = std::make_unique<Roaster>(QString::fromLatin1(MachineKey));
    }

    // Takes things down in the order windows, roaster, database, so that closing windows can still
    // reach the roaster they are registered with. The outer test may have reset the roaster
    // already, which leaves nothing to do for it here.
    void cleanup()
    {
        {
            // Batches the tests leave unsaved, and what a failed test left
            // open: launch and roasting windows.
            MessageBoxAnswer discard(QMessageBox::Discard);
            // Windows a test saved or closed itself have turned null by now and are passed over.
            for (const QPointer<NewBatchWindow> &window : std::as_const(m_windows)) {
                if (window)
                    window->close();
            }
            // Catches windows that were opened by other windows and so are not in m_windows. The
            // list is a snapshot, so closing one of its entries does not disturb the loop.
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (qobject_cast<QuirelWindow *>(widget) && widget->isVisible())
                    widget->close();
            }
        }
        m_windows.clear();
        // Closed windows are deleted through a posted event, and no event loop runs at this point.
        // Without this call they would outlive the roaster and the database reset below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_roaster.reset();
        m_database.reset();
    }

    // Index 0 is the empty entry, so going back to it must take the coffee's name out of the title
    // again.
    void titleFollowsTheRoastedCoffee()
    {
        NewBatchWindow *window = openListedWindow();
        QCOMPARE(window->windowTitle(), QStringLiteral("New Batch - Quirel 2"));
        roastedCoffee(window)->setCurrentIndex(KenyaLight);
        QCOMPARE(window->windowTitle(), QStringLiteral("New Batch - Kenya Light - Quirel 2"));
        roastedCoffee(window)->setCurrentIndex(0);
        QCOMPARE(window->windowTitle(), QStringLiteral("New Batch - Quirel 2"));
    }

    // The other tests use HouseBlend, KenyaLight and SumatraDark directly as indexes into the
    // list, so they depend on the order checked here: the empty entry first, then the names
    // sorted.
    void listsOfferTheCurrentRoastedCoffeesInNameOrder()
    {
        NewBatchWindow *window = openListedWindow();
        QComboBox *combo = roastedCoffee(window);
        QCOMPARE(combo->count(), 4);
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(combo->itemText(0), QString());
        QCOMPARE(combo->itemText(HouseBlend), QStringLiteral("House Blend"));
        QCOMPARE(combo->itemText(KenyaLight), QStringLiteral("Kenya Light"));
        QCOMPARE(combo->itemText(SumatraDark), QStringLiteral("Sumatra Dark"));
        QVERIFY(status(window)->text().isEmpty());
    }

    // Names and total of the green rows expected after the choice. House Blend's last roast took
    // 10 of Kenya AA and 5 of Brazil Santos, hence 15.00. The casts to int are needed because Qt
    // Test insists that a value has exactly the type of its column.
    void choosingARoastedCoffeeFillsItsLastRoast_data()
    {
        QTest::addColumn<int>("coffee");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("greenWeight");
        QTest::newRow("last of two roasts")
            << int(HouseBlend) << QStringList{"Kenya AA (101)", "Brazil Santos (102)"}
            << QStringLiteral("15.00");
        QTest::newRow("never roasted") << int(KenyaLight) << QStringList{} << QStringLiteral("0.00");
        QTest::newRow("green coffee used up")
            << int(SumatraDark) << QStringList{} << QStringLiteral("0.00");
    }
    void choosingARoastedCoffeeFillsItsLastRoast()
    {
        QFETCH(int, coffee);
        QFETCH(QStringList, names);
        QFETCH(QString, greenWeight);
        NewBatchWindow *window = openListedWindow();
        roastedCoffee(window)->setCurrentIndex(coffee);

        QAbstractItemModel *rows = greenRows(window);
        // One more than the names, for the empty row at the end; with no names the table still has
        // that single row.
        QCOMPARE(rows->rowCount(), int(names.size()) + 1);
        for (int row = 0; row < names.size(); ++row)
            QCOMPARE(rows->index(row, GreenSelectionModel::CoffeeColumn).data().toString(), names.at(row));
        QCOMPARE(part<QLabel>(window, "greenWeight")->text(), greenWeight);
        // Stock is shown both as a quantity and in bags: 120 makes 2.00 bags of 60.
        if (!names.isEmpty()) {
            QCOMPARE(rows->index(0, GreenSelectionModel::RemainingColumn).data().toString(),
                     QStringLiteral("120 (2.00 bags)"));
        }

        // Choosing the empty entry has to clear the rows filled by the earlier choice, or they
        // would be left standing for a coffee that is no longer chosen.
        roastedCoffee(window)->setCurrentIndex(0);
        QCOMPARE(rows->rowCount(), 1);
        QCOMPARE(part<QLabel>(window, "greenWeight")->text(), QStringLiteral("0.00"));
    }

    // Loss is (green - roasted) / green: 10 and 8.5 give 1.5 / 10 = 15.00%, and 6 + 4 against 9
    // gives 1 / 10 = 10.00%. While 17/2 is being typed it is no number yet, so the label is empty
    // until Return turns it into 8.5. Without green weight there is nothing to divide by, and the
    // label stays empty.
    void loss_data()
    {
        QTest::addColumn<QVariantList>("greenWeights");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("whileTyping");
        QTest::addColumn<QString>("afterEditing");
        QTest::newRow("plain number") << QVariantList{10.0} << QStringLiteral("8.5")
                                      << QStringLiteral("15.00%") << QStringLiteral("15.00%");
        QTest::newRow("expression counts once evaluated")
            << QVariantList{10.0} << QStringLiteral("17/2") << QString() << QStringLiteral("15.00%");
        QTest::newRow("two green rows") << QVariantList{6.0, 4.0} << QStringLiteral("9")
                                        << QStringLiteral("10.00%") << QStringLiteral("10.00%");
        QTest::newRow("no green weight") << QVariantList{} << QStringLiteral("8.5") << QString()
                                         << QString();
    }
    void loss()
    {
        QFETCH(QVariantList, greenWeights);
        QFETCH(QString, typed);
        QFETCH(QString, whileTyping);
        QFETCH(QString, afterEditing);
        NewBatchWindow *window = openListedWindow();
        QCOMPARE(loss(window)->text(), QString());
        // Every weight goes to the same coffee, so the case with two rows also shows that rows of
        // one coffee are added up.
        for (const QVariant &weight : greenWeights)
            enterGreenRow(window, 101, weight);

        NumericEdit *roasted = roastedWeight(window);
        // Typing key by key makes the label follow each change, as it does for a user; setText()
        // would skip the states in between.
        roasted->setFocus();
        QTest::keyClicks(roasted, typed);
        QCOMPARE(loss(window)->text(), whileTyping);
        // Return ends the editing and has an expression evaluated, which is where the two expected
        // texts may differ.
        QTest::keyClick(roasted, Qt::Key_Return);
        QCOMPARE(loss(window)->text(), afterEditing);
    }

    // Uses the real editor and a real mouse click, since both go through the table's delegates and
    // not through the model alone.
    void greenRowsAreEditedInTheTable()
    {
        NewBatchWindow *window = openListedWindow();
        roastedCoffee(window)->setCurrentIndex(HouseBlend);
        QTableView *table = greenTable(window);
        QAbstractItemModel *rows = table->model();

        // Opening and leaving the coffee editor keeps the coffee.
        const QModelIndex second = rows->index(1, GreenSelectionModel::CoffeeColumn);
        table->edit(second);
        // While a cell is being edited, the view keeps its editor as the index widget of that
        // cell. A null here means the column did not open a combo box.
        auto *editor = qobject_cast<QComboBox *>(table->indexWidget(second));
        QVERIFY(editor);
        QCOMPARE(editor->currentText(), QStringLiteral("Brazil Santos (102)"));
        QAbstractItemDelegate *delegate = table->itemDelegateForColumn(GreenSelectionModel::CoffeeColumn);
        // The two signals a delegate sends when the user leaves an editor. Nothing was picked, so
        // committing must write back the same coffee id, 102, and not the first one in the list.
        Q_EMIT delegate->commitData(editor);
        Q_EMIT delegate->closeEditor(editor);
        QCOMPARE(second.data(Qt::UserRole).toInt(), 102);

        // The delete button removes its row and the weight.
        const QRect firstDelete = table->visualRect(rows->index(0, GreenSelectionModel::DeleteColumn));
        // visualRect() is in viewport coordinates, and item views take their mouse events there,
        // so the click must go to the viewport and not to the table.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, firstDelete.center());
        // Two filled rows and the empty one were three; after the delete the Brazil Santos row has
        // moved up to row 0 and its weight of 5 is all that remains.
        QCOMPARE(rows->rowCount(), 2);
        QCOMPARE(rows->index(0, GreenSelectionModel::CoffeeColumn).data(Qt::UserRole).toInt(), 102);
        QCOMPARE(part<QLabel>(window, "greenWeight")->text(), QStringLiteral("5.00"));
    }

    void savedBatchIsRecorded_data()
    {
        QTest::addColumn<bool>("saveAsPlan");
        QTest::newRow("batch") << false;
        QTest::newRow("batch saved as plan") << true;
    }
    // Follows one batch through all the tables a save writes: the roast log in files, the record
    // in roasting_log, the green coffee taken in use and coffees, and with saveAsPlan the link in
    // item_files.
    void savedBatchIsRecorded()
    {
        QFETCH(bool, saveAsPlan);
        FinishedBatch finished;
        // A guarded pointer, because the window is deleted by the very save the test waits for.
        QPointer<NewBatchWindow> window = openWindowWithBatch(finished);
        QCOMPARE(m_roaster->newBatchWindow(), window.data());
        roastedCoffee(window)->setCurrentIndex(HouseBlend);
        // 10 and 5 of Kenya AA, 5 of Brazil Santos, and a row of nothing.
        QAbstractItemModel *rows = greenRows(window);
        // Changes just the coffee of the second row; its weight of 5 stays. The rows are then 101
        // with 10, 101 with 5, 102 with 5 and 101 with 0.
        QVERIFY(rows->setData(rows->index(1, GreenSelectionModel::CoffeeColumn), 101));
        enterGreenRow(window, 102, 5.0);
        enterGreenRow(window, 101, 0.0);
        roastedWeight(window)->setText(QStringLiteral("17"));
        part<QTextEdit>(window, "notes")->setPlainText(QStringLiteral("Even colour"));
        part<QCheckBox>(window, "approved")->setChecked(false);
        part<QCheckBox>(window, "saveAsPlan")->setChecked(saveAsPlan);
        // Checked before the click, since a click on a disabled button does nothing and would show
        // up later as a bare timeout.
        QVERIFY(saveButton(window)->isEnabled());

        QTest::mouseClick(saveButton(window), Qt::LeftButton);
        // The wait keeps the event loop going, so the database's answer can arrive and the window
        // can be deleted. A save that failed would leave the window open and end here.
        QTRY_VERIFY_WITH_TIMEOUT(!window, 10000);

        QSqlQuery file(m_database->connection());
        QVERIFY(file.exec(QStringLiteral("SELECT id, name, type, file FROM files")));
        QVERIFY(file.next());
        const int fileId = file.value(0).toInt();
        // The file is named after the start time and the roasted coffee, while its contents must
        // match the handed batch byte for byte.
        QCOMPARE(file.value(1).toString(), QStringLiteral("%1 House Blend").arg(BatchStart));
        QCOMPARE(file.value(2).toString(), QStringLiteral("profile"));
        QCOMPARE(file.value(3).toByteArray(), finished.batch.toXml());
        // No second file: the one just read has to be the one the record refers to further down.
        QVERIFY(!file.next());

        QSqlQuery record(m_database->connection());
        // Arrays are cast to text so that they compare as one string, and to_char() brings the
        // time into the format of BatchStart, milliseconds included. The date limit keeps out
        // House Blend's seeded roasts.
        QVERIFY(record.exec(QStringLiteral(
            "SELECT to_char(time, 'YYYY-MM-DD HH24:MI:SS.MS'), unroasted_id::text, "
            "unroasted_quantity::text, unroasted_total_quantity, roasted_id, roasted_quantity, "
            "transaction_type, annotation, machine, duration, approval, files::text, person "
            "FROM roasting_log WHERE roasted_id = 201 AND time > '2026-03-01'")));
        QVERIFY(record.next());
        QCOMPARE(record.value(0).toString(), QString::fromLatin1(BatchStart));
        // Rows of one coffee are merged in the record: 10 + 5 + 0 for 101 and 5 for 102, giving
        // {15,5} and a total of 20.
        QCOMPARE(record.value(1).toString(), QStringLiteral("{101,102}"));
        QCOMPARE(record.value(2).toString(), QStringLiteral("{15,5}"));
        QCOMPARE(record.value(3).toDouble(), 20.0);
        QCOMPARE(record.value(4).toInt(), 201);
        QCOMPARE(record.value(5).toDouble(), 17.0);
        QCOMPARE(record.value(6).toString(), QStringLiteral("ROAST"));
        QCOMPARE(record.value(7).toString(), QStringLiteral("Even colour"));
        QCOMPARE(record.value(8).toInt(), MachineId);
        QCOMPARE(record.value(9).toString(), QStringLiteral("00:10:12.345"));
        QCOMPARE(record.value(10).toBool(), false);
        // Ties the record to the file read above; the id comes from the database and so cannot be
        // written as a constant.
        QCOMPARE(record.value(11).toString(), QStringLiteral("{%1}").arg(fileId));
        QCOMPARE(record.value(12).toString(), QStringLiteral("Ana"));
        QVERIFY(!record.next());

        // One use per coffee, with the merged weights and the person. The row with weight 0 must
        // not produce a use of its own.
        QCOMPARE(m_database->scalar(QStringLiteral(
                     "SELECT string_agg(item || ':' || quantity || ':' || person, ',' ORDER BY item) "
                     "FROM use WHERE time = '%1'").arg(BatchStart)).toString(),
                 QStringLiteral("101:15:Ana,102:5:Ana"));
        // The stock falls by what was used: 120 - 15 = 105 for Kenya AA, and 80 - 5 = 75 for
        // Brazil Santos.
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT quantity FROM coffees WHERE id = 101")).toDouble(),
                 105.0);
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT quantity FROM coffees WHERE id = 102")).toDouble(),
                 75.0);
        // Saving as a plan adds this one link from coffee 201 to the file; an ordinary batch must
        // not turn up among the plans.
        QCOMPARE(rowCount("item_files"), saveAsPlan ? 1 : 0);
        if (saveAsPlan) {
            QCOMPARE(m_database->scalar(QStringLiteral("SELECT item || ' ' || files::text FROM item_files"))
                         .toString(),
                     QStringLiteral("201 {%1}").arg(fileId));
        }
    }

    // Typed into the table: weights that are no finite number count as no
    // number, and leave the stock alone.
    void nonFiniteGreenWeightsNeverReachTheStock()
    {
        FinishedBatch finished;
        QPointer<NewBatchWindow> window = openWindowWithBatch(finished);
        roastedCoffee(window)->setCurrentIndex(HouseBlend);
        QAbstractItemModel *rows = greenRows(window);
        // Passed as text, as the table's editor would hand them over, because "inf" and "nan" are
        // spellings that number parsing commonly accepts. The first two overwrite House Blend's
        // own weights, and a third coffee gets the negative infinity.
        QVERIFY(rows->setData(rows->index(0, GreenSelectionModel::QuantityColumn), QStringLiteral("inf")));
        QVERIFY(rows->setData(rows->index(1, GreenSelectionModel::QuantityColumn), QStringLiteral("nan")));
        enterGreenRow(window, 103, QStringLiteral("-infinity"));
        QCOMPARE(part<QLabel>(window, "greenWeight")->text(), QStringLiteral("0.00"));
        // All ids and quantities in one string, ordered by id, so that a single comparison covers
        // the whole stock.
        const QString stockBefore = m_database->scalar(QStringLiteral(
            "SELECT string_agg(id || ':' || quantity, ',' ORDER BY id) FROM coffees")).toString();

        QTest::mouseClick(saveButton(window), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window, 10000);
        // The batch itself is still saved. With no usable weight both arrays are empty and the
        // total is 0, so the three columns joined together read {}{}0.
        QCOMPARE(m_database->scalar(QStringLiteral(
                     "SELECT unroasted_id::text || unroasted_quantity::text || unroasted_total_quantity "
                     "FROM roasting_log WHERE time = '%1'").arg(BatchStart)).toString(),
                 QStringLiteral("{}{}0"));
        QCOMPARE(m_database->scalar(QStringLiteral(
                     "SELECT string_agg(id || ':' || quantity, ',' ORDER BY id) FROM coffees")).toString(),
                 stockBefore);
    }

    // A roasted weight that is no number, or one below 0, is never stored
    // (as 0 or otherwise) and shows no loss: Save stays off and the window
    // says why until the weight is corrected.
    void aRoastedWeightThatIsNoNumberIsNeverStored_data()
    {
        // A double ends near 1.8e308, so 1e400 and 2E+308 overflow, while 1e-400 would silently
        // become 0. Text that cannot be evaluated stays as typed. 5-13.5 can be evaluated, so the
        // field then shows -8.5 and is refused for its sign.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown"); // once editing ended
        QTest::addColumn<QString>("reason");
        const QString noNumber = QStringLiteral("The roasted weight is not a number: correct it.");
        const QString belowZero = QStringLiteral("The roasted weight is below 0: correct it.");
        QTest::newRow("exponent") << "1e400" << "1e400" << noNumber;
        QTest::newRow("signed exponent") << "1e+400" << "1e+400" << noNumber;
        QTest::newRow("negative exponent") << "1e-400" << "1e-400" << noNumber;
        QTest::newRow("just past the largest") << "2E+308" << "2E+308" << noNumber;
        QTest::newRow("words") << "twelve" << "twelve" << noNumber;
        QTest::newRow("no expression") << "8+-2" << "8+-2" << noNumber;
        QTest::newRow("negative") << "-8.5" << "-8.5" << belowZero;
        QTest::newRow("expression below 0") << "5-13.5" << "-8.5" << belowZero;
    }
    void aRoastedWeightThatIsNoNumberIsNeverStored()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, reason);
        FinishedBatch finished;
        QPointer<NewBatchWindow> window = openWindowWithBatch(finished);
        roastedCoffee(window)->setCurrentIndex(HouseBlend);
        // House Blend with an empty weight can be saved, so the disabled button further down is
        // due to the typed text alone.
        QVERIFY(saveButton(window)->isEnabled());
        NumericEdit *roasted = roastedWeight(window);
        roasted->setFocus();
        QTest::keyClicks(roasted, typed);
        // Tab ends the editing by leaving the field, the other way besides Return.
        QTest::keyClick(roasted, Qt::Key_Tab);
        QCOMPARE(roasted->text(), shown);
        QCOMPARE(loss(window)->text(), QString());
        QVERIFY(!saveButton(window)->isEnabled());
        QCOMPARE(saveHint(window)->text(), reason);
        QVERIFY(!saveHint(window)->isHidden());

        // Called directly because the button is off: saveBatch() has to refuse by itself and give
        // the same reason in the status line.
        window->saveBatch();
        QCOMPARE(status(window)->text(), reason);
        // Gives a request that slipped through time to be carried out, so that the unchanged count
        // below means something.
        drainStorage();
        QVERIFY(window);
        QCOMPARE(rowCount("roasting_log"), SeededRoasts);

        // Corrected, the weight is stored as entered.
        roasted->setText(QStringLiteral("12.75"));
        // House Blend's 15 of green coffee against 12.75 roasted: 2.25 / 15 = 15.00%.
        QCOMPARE(loss(window)->text(), QStringLiteral("15.00%"));
        QVERIFY(saveButton(window)->isEnabled());
        QVERIFY(saveHint(window)->isHidden());
        QTest::mouseClick(saveButton(window), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window, 10000);
        QCOMPARE(storedRoastedWeight(), QStringLiteral("12.75"));
    }

    // An empty roasted weight (one not known yet) is stored as 0, and an
    // expression not yet evaluated when Save is pressed as its result.
    void aRoastedWeightLeftEmptyOrAsAnExpressionIsStored_data()
    {
        // Nothing but spaces counts as empty, unlike the words refused in the test above. The
        // expression must be stored as 17 / 2 = 8.5.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << "" << "0";
        QTest::newRow("spaces") << "  " << "0";
        QTest::newRow("expression") << "17/2" << "8.5";
    }
    void aRoastedWeightLeftEmptyOrAsAnExpressionIsStored()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        FinishedBatch finished;
        QPointer<NewBatchWindow> window = openWindowWithBatch(finished);
        roastedCoffee(window)->setCurrentIndex(HouseBlend);
        NumericEdit *roasted = roastedWeight(window);
        roasted->setFocus();
        // No Return or Tab follows, so an expression is still unevaluated when Save is clicked.
        QTest::keyClicks(roasted, typed);
        QVERIFY(saveButton(window)->isEnabled());
        QTest::mouseClick(saveButton(window), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window, 10000);
        QCOMPARE(storedRoastedWeight(), stored);
    }

    // Finite weights whose sum overflows: nothing can be saved until they
    // are corrected, and the window says why.
    void greenWeightsAddingUpPastTheLargestNumberAreRefused_data()
    {
        // With one coffee twice the overflow already happens while its rows are merged; with two
        // coffees each weight is fine and just the total overflows.
        QTest::addColumn<int>("secondCoffee");
        QTest::newRow("one coffee twice") << 101;
        QTest::newRow("two coffees") << 102;
    }
    void greenWeightsAddingUpPastTheLargestNumberAreRefused()
    {
        QFETCH(int, secondCoffee);
        FinishedBatch finished;
        QPointer<NewBatchWindow> window = openWindowWithBatch(finished);
        // Kenya Light brings no rows of its own, so the rows entered below are rows 0 and 1.
        roastedCoffee(window)->setCurrentIndex(KenyaLight);
        enterGreenRow(window, 101, 1e308);
        // A single weight of 1e308 is still finite and allowed; the second one takes the sum to
        // 2e308, past the largest double.
        QVERIFY(saveButton(window)->isEnabled());
        enterGreenRow(window, secondCoffee, 1e308);
        roastedWeight(window)->setText(QStringLiteral("17"));

        // An overflowed sum would be infinite, and a loss computed from it would be infinity
        // divided by infinity, which is nan. Neither may reach the labels.
        const QString green = part<QLabel>(window, "greenWeight")->text();
        QVERIFY2(!green.contains(QLatin1String("inf")), qPrintable(green));
        QVERIFY2(!loss(window)->text().contains(QLatin1String("nan")), qPrintable(loss(window)->text()));
        QVERIFY(!saveButton(window)->isEnabled());
        QVERIFY(!saveHint(window)->isHidden());
        QVERIFY(!saveHint(window)->text().isEmpty());
        window->saveBatch();
        QVERIFY(!status(window)->text().isEmpty());
        drainStorage();
        QVERIFY(window);
        QCOMPARE(rowCount("roasting_log"), SeededRoasts);
        // PostgreSQL can store infinities as ordinary values, so an overflow that got through
        // would not raise an error; it has to be looked for.
        QCOMPARE(m_database->scalar(QStringLiteral(
                     "SELECT count(*) FROM coffees WHERE quantity = '-Infinity' OR quantity = 'Infinity'"))
                     .toInt(),
                 0);

        // Corrected, the batch can be saved again.
        QAbstractItemModel *rows = greenRows(window);
        // Replaces the second weight: 1e308 + 5 is finite again, and Save must come back without
        // the window being reopened.
        QVERIFY(rows->setData(rows->index(1, GreenSelectionModel::QuantityColumn), 5.0));
        QVERIFY(saveButton(window)->isEnabled());
        QVERIFY(saveHint(window)->isHidden());
    }

    // A batch takes no coffee back: a negative weight would store a total
    // that the uses stored do not add up to.
    void negativeGreenWeightsAreRefused_data()
    {
        // Each case has a weight below 0 that the total alone would not give away as such: 10 - 10
        // is a plain 0, and 1e308 - 1e308 + 1e308 is a finite 1e308. The named column is the
        // coffee the message has to point to.
        QTest::addColumn<GreenRows>("rows");
        QTest::addColumn<QString>("named");
        QTest::newRow("one coffee taken, another given back")
            << GreenRows{{101, 10.0}, {102, -10.0}} << "Brazil Santos (102)";
        QTest::newRow("only a coffee given back") << GreenRows{{101, -5.0}}
                                                  << "Kenya AA (101)";
        QTest::newRow("a large weight taken back between two")
            << GreenRows{{101, 1e308}, {102, -1e308}, {103, 1e308}} << "Brazil Santos (102)";
    }
    void negativeGreenWeightsAreRefused()
    {
        QFETCH(GreenRows, rows);
        QFETCH(QString, named);
        FinishedBatch finished;
        QPointer<NewBatchWindow> window = openWindowWithGreenRows(finished, rows);
        roastedWeight(window)->setText(QStringLiteral("8"));
        const QString stockBefore = m_database->scalar(QStringLiteral(
            "SELECT string_agg(id || ':' || quantity, ',' ORDER BY id) FROM coffees")).toString();

        QVERIFY(!saveButton(window)->isEnabled());
        QVERIFY(!saveHint(window)->isHidden());
        // Matches a part of the message, the coffee and the complaint, and prints the full text if
        // that fails.
        QVERIFY2(saveHint(window)->text().contains(named + QStringLiteral(" is below 0")),
                 qPrintable(saveHint(window)->text()));
        window->saveBatch();
        // The direct call must refuse with the same words the hint already shows.
        QCOMPARE(status(window)->text(), saveHint(window)->text());
        drainStorage();
        QVERIFY(window);
        QCOMPARE(rowCount("roasting_log"), SeededRoasts);
        QCOMPARE(m_database->scalar(QStringLiteral(
                     "SELECT string_agg(id || ':' || quantity, ',' ORDER BY id) FROM coffees")).toString(),
                 stockBefore);
    }

    // What the record stores as the green total is what its uses take from
    // stock, each as stored.
    void theGreenTotalIsTheSumOfTheUses_data()
    {
        // 2.5 + 4 gives 6.5, and the row of 0 adds nothing. 12.3456789 is kept with four decimals
        // as 12.3457. In doubles 0.1 + 0.2 is 0.30000000000000004, but the stored total has to
        // read 0.3.
        QTest::addColumn<GreenRows>("rows");
        QTest::addColumn<QString>("total");
        QTest::newRow("a coffee twice and a row of nothing")
            << GreenRows{{101, 2.5}, {102, 0.0}, {101, 4.0}} << "6.5";
        QTest::newRow("more digits than a use keeps") << GreenRows{{101, 12.3456789}}
                                                       << "12.3457";
        QTest::newRow("a total that doubles add up with noise")
            << GreenRows{{101, 0.1}, {102, 0.2}} << "0.3";
    }
    void theGreenTotalIsTheSumOfTheUses()
    {
        QFETCH(GreenRows, rows);
        QFETCH(QString, total);
        FinishedBatch finished;
        QPointer<NewBatchWindow> window = openWindowWithGreenRows(finished, rows);
        // Taken before the save, for the difference in stock at the end. It is put back into a
        // statement with arg(), which writes six significant digits, so the sum of the seeded
        // stock has to fit into six.
        const double stockBefore =
            m_database->scalar(QStringLiteral("SELECT sum(quantity) FROM coffees")).toDouble();
        QVERIFY(saveButton(window)->isEnabled());
        QTest::mouseClick(saveButton(window), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window, 10000);
        // The tail shared by the three statements below, each of which puts its own SELECT in
        // front.
        const QString batch = QStringLiteral("FROM roasting_log WHERE time = '%1'").arg(BatchStart);
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT unroasted_total_quantity::text ") + batch).toString(),
                 total);
        // The server adds up the stored weights and compares, so both sides use the stored digits
        // and not doubles computed here.
        QCOMPARE(m_database->scalar(QStringLiteral(
                     "SELECT unroasted_total_quantity = (SELECT sum(q) FROM unnest(unroasted_quantity) AS q) ")
                     + batch).toBool(), true);
        // Reads as: stock before minus stock now equals the recorded total. The closing
        // parenthesis in the last piece ends the subselect begun in the first one.
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT %1 - sum(quantity) = (SELECT unroasted_total_quantity ")
                                        .arg(stockBefore) + batch + QStringLiteral(") FROM coffees")).toBool(),
                 true);
    }

    void aBatchOfMoreThanAnHourIsRecorded()
    {
        FinishedBatch finished;
        // 3723004 is 3600000 + 2 * 60000 + 3 * 1000 + 4 milliseconds, so 01:02:03.004. The note
        // lies far behind the last temperature, which shows that the duration reaches to the
        // latest entry of any column.
        finished.notes.input({3723004, QStringLiteral("Late")});
        QPointer<NewBatchWindow> window = openWindowWithBatch(finished);
        roastedCoffee(window)->setCurrentIndex(KenyaLight);
        saveButton(window)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window, 10000);
        // Kenya Light has no seeded roast, so its id alone finds the saved batch.
        QCOMPARE(m_database->scalar(QStringLiteral(
                     "SELECT duration::text FROM roasting_log WHERE roasted_id = 202")).toString(),
                 QStringLiteral("01:02:03.004"));
    }

    void savesThatCannotSucceedAreRefused_data()
    {
        // One condition is missing in each case: a batch without a coffee, and a coffee without a
        // batch.
        QTest::addColumn<bool>("registered");
        QTest::addColumn<int>("coffee");
        QTest::newRow("no roasted coffee chosen") << true << 0;
        QTest::newRow("no batch handed over") << false << int(HouseBlend);
    }
    void savesThatCannotSucceedAreRefused()
    {
        QFETCH(bool, registered);
        QFETCH(int, coffee);
        FinishedBatch finished;
        QPointer<NewBatchWindow> window = registered ? openWindowWithBatch(finished) : openListedWindow();
        roastedCoffee(window)->setCurrentIndex(coffee);
        QVERIFY(!saveButton(window)->isEnabled());
        // The reason stands in the window, not only in the disabled button's tooltip.
        QVERIFY(!saveHint(window)->isHidden());
        QCOMPARE(saveHint(window)->text(), saveButton(window)->toolTip());
        QVERIFY(!saveHint(window)->text().isEmpty());

        // The button is off, so the method is called directly to see that it does its own
        // checking.
        window->saveBatch();
        QVERIFY(!status(window)->text().isEmpty());
        drainStorage();
        QVERIFY(window);
        // The seed holds no files, so 0 here means that the refused save did not leave a roast log
        // behind either.
        QCOMPARE(rowCount("files"), 0);
        QCOMPARE(rowCount("roasting_log"), SeededRoasts);
        QCOMPARE(rowCount("use"), SeededUses);
    }

    // A window that never got a batch has nothing to save once its session is
    // gone, and profiles load only into a session.
    void aWindowWithoutBatchOrSessionRefusesAndSaysWhy()
    {
        QPointer<NewBatchWindow> window = openListedWindow();
        roastedCoffee(window)->setCurrentIndex(HouseBlend);
        // Ends the session while its window stays open; the window has to notice this and must not
        // use the roaster again.
        m_roaster.reset();
        QVERIFY(!saveButton(window)->isEnabled());
        QCOMPARE(saveHint(window)->text(), QStringLiteral("The roaster of this batch is gone."));
        window->saveBatch();
        // Asks for registration with a session that no longer exists. The message has to appear in
        // the status line in place of a registration.
        QTest::mouseClick(part<QPushButton>(window, "noProfile"), Qt::LeftButton);
        QVERIFY2(status(window)->text().contains(QStringLiteral("roasting session of this window has ended")),
                 qPrintable(status(window)->text()));
        drainStorage();
        QCOMPARE(rowCount("files"), 0);
        // Closing normally ends a registration with the roaster, and here there is none left to
        // talk to.
        window->close(); // no deregistration with a roaster that is gone
    }

    void aBatchIsStoredAfterItsSessionIsDropped_data()
    {
        QTest::addColumn<bool>("changedConfiguration"); // else another roaster is chosen
        QTest::newRow("another roaster") << false;
        QTest::newRow("changed configuration") << true;
    }
    // The launch window drops a session once its roasting windows are closed;
    // the batch handed to a record window before then is stored from there,
    // under the machine it was roasted on.
    void aBatchIsStoredAfterItsSessionIsDropped()
    {
        QFETCH(bool, changedConfiguration);
        // The two machines get different ids, 7 and 8, so the machine stored with the record tells
        // which one the batch was attributed to.
        const int firstId = 7;
        TestMachine first(QStringLiteral("Roaster A"));
        first.set(QStringLiteral("databaseId"), firstId);
        TestMachine second(QStringLiteral("Roaster B"));
        second.set(QStringLiteral("databaseId"), firstId + 1);
        // Collects the visible roasting windows anew on each call, as the launch window creates
        // them itself and gives no pointer to the test.
        const auto roastingWindows = [] {
            QList<QPointer<RoastingWindow>> windows;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *window = qobject_cast<RoastingWindow *>(widget); window && window->isVisible())
                    windows.append(window);
            }
            return windows;
        };
        auto *launch = new LaunchWindow; // closed by cleanup()
        launch->show();
        auto *roast = launch->findChild<QPushButton *>(QStringLiteral("roastCoffee"));
        QTest::mouseClick(roast, Qt::LeftButton);
        QCOMPARE(roastingWindows().size(), 1);
        QPointer<RoastingWindow> roasting = roastingWindows().first();
        // Guarded, so that the test can see exactly when the launch window lets go of the session.
        QPointer<Roaster> session = roasting->roaster();
        QCOMPARE(session->key(), first.key());

        QPointer<NewBatchWindow> window = BatchRecordOpening::from(roasting);
        QVERIFY(window);
        // This window was not made by openWindow(), so it is added here for cleanup() to close
        // should the test fail halfway.
        m_windows.append(window);
        QTRY_COMPARE_WITH_TIMEOUT(roastedCoffee(window)->count(), 4, 10000);
        roastedCoffee(window)->setCurrentIndex(HouseBlend);
        QTest::mouseClick(part<QPushButton>(window, "noProfile"), Qt::LeftButton);
        // An empty batch is enough: ending it hands it to the registered window, which is what
        // turns Save on.
        session->startBatch();
        session->endBatch();
        QVERIFY(saveButton(window)->isEnabled());
        // Kept before the session goes away, to compare with the file stored at the end.
        const QByteArray handed = window->roastLog();

        roasting->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Closing the roasting window alone does not drop the session. That happens with the next
        // click on the launch button, once the machine or its configuration has changed.
        QVERIFY(session);
        if (changedConfiguration)
            first.set(QStringLiteral("graphDuration"), 7);
        else
            launch->findChild<QComboBox *>(QStringLiteral("machineSelector"))->setCurrentIndex(1);
        {
            // The batch went to the record window: nothing to ask.
            MessageBoxAnswer cancel(QMessageBox::Cancel);
            QTest::mouseClick(roast, Qt::LeftButton);
            // The answer object records the questions asked while it exists, so 0 proves that no
            // question came up; Cancel merely keeps an unexpected one from blocking the test.
            QCOMPARE(cancel.questions().size(), 0);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!session);

        // The session is gone, yet unlike a window that never got a batch this one must still be
        // able to save.
        QVERIFY2(saveButton(window)->isEnabled(), qPrintable(saveHint(window)->text()));
        QVERIFY(saveHint(window)->isHidden());
        QTest::mouseClick(part<QPushButton>(window, "loadProfile"), Qt::LeftButton);
        QVERIFY2(status(window)->text().contains(QStringLiteral("roasting session of this window has ended")),
                 qPrintable(status(window)->text()));
        QTest::mouseClick(saveButton(window), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window, 10000);
        // Expects 7, although by now another roaster may be the chosen one.
        QCOMPARE(m_database->scalar(QStringLiteral(
                     "SELECT machine FROM roasting_log WHERE roasted_id = 201 AND time > '2026-03-01'"))
                     .toInt(),
                 firstId);
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT file FROM files")).toByteArray(), handed);

    }

    void aDoubleSaveStoresOneBatch()
    {
        FinishedBatch finished;
        QPointer<NewBatchWindow> window = openWindowWithBatch(finished);
        roastedCoffee(window)->setCurrentIndex(HouseBlend);
        // The double click presses Save twice and the direct call tries a third time, all before
        // the answer to the first save has been waited for.
        QTest::mouseDClick(saveButton(window), Qt::LeftButton);
        window->saveBatch();
        // Save has to stay off while a save is under way, which is what holds back the further
        // attempts.
        QVERIFY(!saveButton(window)->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!window, 10000);
        QCOMPARE(rowCount("files"), 1);
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT count(*) FROM roasting_log WHERE time = '%1'")
                                        .arg(BatchStart)).toInt(),
                 1);
    }

    void aFailedSaveKeepsEverythingEntered()
    {
        // Another batch of this machine at the same time: the record is refused.
        QVERIFY(m_database->exec(QStringLiteral(
            "INSERT INTO roasting_log (time, transaction_type, machine) VALUES ('%1', 'ROAST', %2)")
                                     .arg(BatchStart).arg(MachineId)));
        FinishedBatch finished;
        QPointer<NewBatchWindow> window = openWindowWithBatch(finished);
        roastedCoffee(window)->setCurrentIndex(HouseBlend);
        roastedWeight(window)->setText(QStringLiteral("12.5"));
        part<QTextEdit>(window, "notes")->setPlainText(QStringLiteral("Keep me"));

        saveButton(window)->click();
        // A failed save ends in a message and not in a closed window, so here the status text is
        // what to wait for.
        QTRY_VERIFY_WITH_TIMEOUT(!status(window)->text().isEmpty(), 10000);
        QVERIFY(window);
        QVERIFY(window->isVisible());
        // Save must be available again, otherwise the kept entries could not be submitted a second
        // time.
        QVERIFY(saveButton(window)->isEnabled());
        QCOMPARE(roastedCoffee(window)->currentIndex(), int(HouseBlend));
        // House Blend's two filled rows and the empty one.
        QCOMPARE(greenRows(window)->rowCount(), 3);
        QCOMPARE(roastedWeight(window)->text(), QStringLiteral("12.5"));
        QCOMPARE(part<QTextEdit>(window, "notes")->toPlainText(), QStringLiteral("Keep me"));
        // The window stays registered, so it still belongs to the session just as before the
        // attempt.
        QCOMPARE(m_roaster->newBatchWindow(), window.data());
        // Nothing of the refused save is stored.
        QCOMPARE(rowCount("files"), 0);
        // Together with the empty files table this shows that the save is all or nothing: log,
        // record and uses stand or fall together.
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT count(*) FROM use WHERE time = '%1'").arg(BatchStart))
                     .toInt(),
                 0);
    }

    // The commit went out and its answer was lost, and no new session can
    // ask the server: the window says the batch may be stored, not that it
    // could not be saved, and the save is not tried again.
    void aSaveWhoseAnswerIsLostSaysItMayBeStored()
    {
        AnswerDroppingProxy proxy(TestDatabaseServer::host(), TestDatabaseServer::port());
        QVERIFY(proxy.isListening());
        // Sends the application through the proxy to the same database. resetStorage() has to
        // follow, or an existing connection would go on bypassing the proxy.
        proxy.writeSettings(m_database->name());
        app()->resetStorage();
        FinishedBatch finished;
        QPointer<NewBatchWindow> window = openWindowWithBatch(finished);
        roastedCoffee(window)->setCurrentIndex(HouseBlend);
        roastedWeight(window)->setText(QStringLiteral("12.5"));
        // Armed after the lists have been loaded, so that the COMMIT it waits for is the one of
        // the save.
        proxy.dropAnswerTo("COMMIT");
        proxy.refuseSessionsAfterDrop(true);

        saveButton(window)->click();
        // Allows longer than the other saves, as the lost connection and the vain attempt at a new
        // one come before the message.
        QTRY_VERIFY_WITH_TIMEOUT(!status(window)->text().isEmpty(), 20000);
        QCOMPARE(proxy.drops(), 1);
        QVERIFY(window && window->isVisible());
        QVERIFY2(status(window)->text().contains(QStringLiteral("not known whether the batch was saved")),
                 qPrintable(status(window)->text()));
        // The record is there although the window could not learn of it, which is why a message of
        // plain failure would be wrong.
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT count(*) FROM roasting_log WHERE time = '%1'")
                                        .arg(QLatin1String(BatchStart)))
                     .toInt(),
                 1);
    }

    // A signal ends the program without waiting for the save's answer: until
    // it has come, the batch counts as kept nowhere and goes into a file, as
    // it does before it is saved: a record window keeps nothing once the
    // program ends.
    void aSaveWithoutItsAnswerCountsAsKeptNowhere()
    {
        // Gives the rescue files a folder of their own; the path check below confirms that they
        // land there.
        TemporaryDataFolder data;
        QVERIFY(data.isValid());
        FinishedBatch finished;
        QPointer<NewBatchWindow> window = openWindowWithBatch(finished);
        roastedCoffee(window)->setCurrentIndex(HouseBlend);
        // Before the save the batch counts as held by the record window alone. After the click the
        // same batch must be listed once, now as a save without an answer.
        const QList<UnkeptBatchQuestion::Unkept> unsaved = UnkeptBatchQuestion::lostByEnding();
        QCOMPARE(unsaved.size(), 1);
        QCOMPARE(unsaved.first().kind, UnkeptBatchQuestion::Unkept::InRecordWindow);
        QCOMPARE(unsaved.first().record, window.data());
        saveButton(window)->click();

        // There is no wait between the click and this call, so the save is still unanswered.
        const QList<UnkeptBatchQuestion::Unkept> lost = UnkeptBatchQuestion::lostByEnding();
        QCOMPARE(lost.size(), 1);
        QCOMPARE(lost.first().kind, UnkeptBatchQuestion::Unkept::SaveUnanswered);
        // The rescue file has to be the same XML as the batch, so that nothing is lost if the
        // answer never comes.
        const QStringList written = UnkeptBatchRescue::writeAll();
        QCOMPARE(written.size(), 1);
        QVERIFY(written.first().startsWith(data.path()));
        QFile file(written.first());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), finished.batch.toXml());
        {
            MessageBoxAnswer cancel(QMessageBox::Cancel);
            // Quitting asks as well, and with Cancel it must be refused. The text has to speak of
            // a save in progress and not of an unsaved batch.
            QVERIFY(!UnkeptBatchQuestion::allowsQuit(nullptr));
            QCOMPARE(cancel.questions().size(), 1);
            QVERIFY2(cancel.questions().first().contains(QStringLiteral("being saved")),
                     qPrintable(cancel.questions().first()));
        }

        QTRY_VERIFY_WITH_TIMEOUT(!window, 10000); // stored: the answer came
        // Once the answer is in, the batch is stored and there is nothing left to rescue or to ask
        // about.
        QVERIFY(UnkeptBatchQuestion::lostByEnding().isEmpty());
        QCOMPARE(UnkeptBatchRescue::writeAll(), QStringList());
        // Told at the next start, once.
        QCOMPARE(UnkeptBatchRescue::takeUntold(), written);
        QCOMPARE(UnkeptBatchRescue::takeUntold(), QStringList());
    }

    // On a new database the list is empty: the window says where to make the
    // roasted coffee, and one made meanwhile is listed once the window is back
    // in front, without touching what was chosen and entered.
    void aRoastedCoffeeMadeMeanwhileIsListedOnActivation()
    {
        // Takes the coffees off the current list but leaves them in the database, so a single
        // insert can bring one back. openListedWindow() would wait in vain here for four entries.
        QVERIFY(m_database->exec(QStringLiteral("DELETE FROM current_items")));
        NewBatchWindow *window = openWindow();
        QTRY_VERIFY_WITH_TIMEOUT(saveHint(window)->text().contains(QStringLiteral("Roasted Coffee Items")),
                                 10000);
        QVERIFY(saveHint(window)->text().startsWith(QStringLiteral("Choose the roasted coffee.")));
        QCOMPARE(roastedCoffee(window)->count(), 1);

        QWidget elsewhere; // the Roasted Coffee Items window, say
        // Lets another window take the focus and then brings the record window back. Waiting for
        // each activation matters, because the reload hangs on the window becoming active again;
        // false means that the platform did not play along.
        const auto comeBack = [&] {
            elsewhere.show();
            elsewhere.activateWindow();
            if (!QTest::qWaitForWindowActive(&elsewhere))
                return false;
            window->activateWindow();
            return QTest::qWaitForWindowActive(window);
        };
        QVERIFY(m_database->exec(QStringLiteral("INSERT INTO current_items (item) VALUES (201)")));
        QVERIFY(comeBack());
        QTRY_COMPARE_WITH_TIMEOUT(roastedCoffee(window)->count(), 2, 10000);
        QCOMPARE(roastedCoffee(window)->itemText(1), QStringLiteral("House Blend"));
        // With a coffee to choose from, the hint loses its pointer to where coffees are made.
        QCOMPARE(saveHint(window)->text(), QStringLiteral("Choose the roasted coffee."));

        roastedCoffee(window)->setCurrentIndex(1);
        // Remembered before a row is added by hand, so that the second reload can be seen to keep
        // the chosen rows as well as the typed one.
        const int greenRowsChosen = greenRows(window)->rowCount();
        enterGreenRow(window, 101, 4.0);
        QCOMPARE(greenRows(window)->rowCount(), greenRowsChosen + 1);
        QVERIFY(m_database->exec(QStringLiteral("INSERT INTO current_items (item) VALUES (202)")));
        QVERIFY(comeBack());
        QTRY_COMPARE_WITH_TIMEOUT(roastedCoffee(window)->count(), 3, 10000);
        // Kenya Light sorts behind House Blend, so the chosen index stays 1. A reload that rebuilt
        // the choice would have refilled the green rows and lost the typed one.
        QCOMPARE(roastedCoffee(window)->currentIndex(), 1);
        QCOMPARE(roastedCoffee(window)->currentText(), QStringLiteral("House Blend"));
        QCOMPARE(greenRows(window)->rowCount(), greenRowsChosen + 1);
    }

    void failedListsAreToldInTheWindow()
    {
        // Changes just the name in the settings; the test database stays as it is, but the
        // application can no longer open one.
        QSettings().setValue(QStringLiteral("database/databaseName"), QStringLiteral("no_such_database"));
        app()->resetStorage();
        NewBatchWindow *window = openWindow();
        // A connection that fails may take much longer than one that works, hence the generous
        // limit.
        QTRY_VERIFY_WITH_TIMEOUT(!status(window)->text().isEmpty(), 60000);
        QCOMPARE(roastedCoffee(window)->count(), 1);
        // Without coffees in stock no green row can be added.
        QAbstractItemModel *rows = greenRows(window);
        QTableView *table = greenTable(window);
        const QModelIndex trailing = rows->index(0, GreenSelectionModel::CoffeeColumn);
        table->edit(trailing);
        auto *editor = qobject_cast<QComboBox *>(table->indexWidget(trailing));
        QVERIFY(editor);
        QCOMPARE(editor->count(), 0);
        // Commits an editor without any entry. This must not turn the empty row into a real one
        // with no coffee in it.
        Q_EMIT table->itemDelegateForColumn(GreenSelectionModel::CoffeeColumn)->commitData(editor);
        QCOMPARE(rows->rowCount(), 1);
    }

    void loadProfileLoadsThePlanAndRegisters()
    {
        FinishedBatch plan;
        // File 50 is tied to coffee 202, Kenya Light, which is the coffee chosen below.
        QVERIFY(writePlan(50, QStringLiteral("Kenya plan"), plan.batch.toXml(), 202));
        NewBatchWindow *window = openListedWindow();
        QSignalSpy titles(m_roaster.get(), &Roaster::windowTitleChanged);
        roastedCoffee(window)->setCurrentIndex(KenyaLight);
        QTest::mouseClick(part<QPushButton>(window, "loadProfile"), Qt::LeftButton);
        // The plan comes from the database, so the registration follows some time after the click,
        // once it has been loaded.
        QTRY_COMPARE_WITH_TIMEOUT(m_roaster->newBatchWindow(), window, 10000);
        QCOMPARE(m_roaster->title(), QStringLiteral("Kenya plan"));
        // The last time in the plan, 612345 ms, shows that the document's contents arrived and not
        // just its name.
        QCOMPARE(m_roaster->referenceBatch()->untranslatedMaxTime(), qint64(612345));
        QVERIFY(status(window)->text().isEmpty());
    }

    // A plan refused before any of it is read loads nothing, as a plan not
    // found does: the window says why and does not register.
    void aRefusedPlanDoesNotRegister()
    {
        FinishedBatch plan;
        QByteArray document = plan.batch.toXml();
        // Adds an entity declaration to the document type. The replacement depends on the exact
        // text toXml() writes; if that changes, the plan stays valid and the test fails because
        // the expected warning never comes.
        document.replace("<!DOCTYPE roastlog3.0>", "<!DOCTYPE roastlog3.0 [<!ENTITY e \"Gas\">]>");
        QVERIFY(writePlan(50, QStringLiteral("Kenya plan"), document, 202));
        NewBatchWindow *window = openListedWindow();
        roastedCoffee(window)->setCurrentIndex(KenyaLight);
        // Doubles as a check: Qt Test reports a failure if the announced warning does not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Roast log read stopped at .*declares entities"));
        QTest::mouseClick(part<QPushButton>(window, "loadProfile"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!status(window)->text().isEmpty(), 10000);
        QVERIFY2(status(window)->text().startsWith(QStringLiteral("The roasting plan was not loaded: "))
                     && status(window)->text().contains(QStringLiteral("declares entities")),
                 qPrintable(status(window)->text()));
        // No registration and no title, so the session is left as though no plan had been asked
        // for.
        QCOMPARE(m_roaster->newBatchWindow(), nullptr);
        QCOMPARE(m_roaster->title(), QString());
    }

    void loadProfileWithoutAPlanDoesNotRegister()
    {
        NewBatchWindow *window = openListedWindow();
        roastedCoffee(window)->setCurrentIndex(HouseBlend);
        // No plan is stored for this coffee, and the window says so right away, without a wait.
        QTest::mouseClick(part<QPushButton>(window, "loadProfile"), Qt::LeftButton);
        QVERIFY(!status(window)->text().isEmpty());
        // Were a plan still on its way, it would have registered the window by the time this
        // returns.
        drainStorage();
        QCOMPARE(m_roaster->newBatchWindow(), nullptr);
    }

    void closingEndsTheRegistration()
    {
        // Registration is a single place at the roaster: the later window takes it over from the
        // earlier one, and closing must clear it only if it is the closing window's own.
        NewBatchWindow *first = openListedWindow();
        NewBatchWindow *second = openListedWindow();
        QTest::mouseClick(part<QPushButton>(first, "noProfile"), Qt::LeftButton);
        QCOMPARE(m_roaster->newBatchWindow(), first);
        QTest::mouseClick(part<QPushButton>(second, "noProfile"), Qt::LeftButton);
        QCOMPARE(m_roaster->newBatchWindow(), second);
        first->close(); // no longer registered: leaves the registration alone
        QCOMPARE(m_roaster->newBatchWindow(), second);
        second->close();
        QCOMPARE(m_roaster->newBatchWindow(), nullptr);
    }

    void aWindowRegisteredMidBatchRecordsItsStart()
    {
        NewBatchWindow *early = openListedWindow();
        QTest::mouseClick(part<QPushButton>(early, "noProfile"), Qt::LeftButton);
        m_roaster->startBatch();
        // The window was registered when the batch began and so was given the start time. The
        // pattern is the layout of BatchStart, down to three digits of milliseconds.
        const QString started = early->timestamp();
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
                    .match(started)
                    .hasMatch());

        NewBatchWindow *late = openListedWindow();
        roastedCoffee(late)->setCurrentIndex(HouseBlend);
        QTest::mouseClick(part<QPushButton>(late, "noProfile"), Qt::LeftButton);
        // The second window joined after the start, so it has to get the time the batch began and
        // not the time of its registration.
        QCOMPARE(late->timestamp(), started);
        // A coffee is chosen, so what still keeps Save off is that the batch has not ended.
        QVERIFY(!saveButton(late)->isEnabled());
        m_roaster->endBatch();
        QVERIFY(saveButton(late)->isEnabled());
    }

    // Start, End, Start, Save: the window saves the first batch whole, with
    // its own start time; the second batch is not mixed into it.
    void aWindowRecordsTheOneBatchItWasHanded()
    {
        // A machine of its own with an extra button whose notes differ from batch to batch. It is
        // set up in full before the Roaster is built from its key.
        TestMachine machine;
        machine.set(QStringLiteral("databaseId"), MachineId);
        machine.addControl(QStringLiteral("Button"), QStringLiteral("Mark"), QStringLiteral("%N/%B"));
        // Replaces the roaster of init(), so the windows opened below belong to this one.
        m_roaster = std::make_unique<Roaster>(machine.key());
        // The added button comes third, at index 2, behind two controls that are already there.
        QAction *mark = qobject_cast<ActionControlModel *>(m_roaster->controls().at(2))->action();

        QPointer<NewBatchWindow> window = openListedWindow();
        roastedCoffee(window)->setCurrentIndex(HouseBlend);
        QTest::mouseClick(part<QPushButton>(window, "noProfile"), Qt::LeftButton);
        m_roaster->startBatch();
        const QString firstStart = window->timestamp();
        // Leaves a mark in the first batch; the same button is pressed again in the second one,
        // and the stored log may hold just the first mark.
        mark->trigger();
        m_roaster->endBatch();
        QVERIFY(saveButton(window)->isEnabled());

        const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");
        // Waits until the clock has moved on by at least a millisecond. Otherwise both batches
        // could carry the same start time and the comparisons with firstStart would prove nothing.
        QVERIFY(QTest::qWaitFor([&] { return QDateTime::currentDateTime().toString(format) != firstStart; }));
        m_roaster->startBatch();
        QCOMPARE(window->timestamp(), firstStart);
        QVERIFY2(status(window)->text().startsWith(QStringLiteral("A new batch has started.")),
                 qPrintable(status(window)->text()));
        mark->trigger();
        // A window registered now records the second batch.
        QPointer<NewBatchWindow> second = openListedWindow();
        QTest::mouseClick(part<QPushButton>(second, "noProfile"), Qt::LeftButton);
        // Registered during the second batch, so this window takes over that batch's start.
        QVERIFY(second->timestamp() != firstStart);
        m_roaster->endBatch();
        // Neither the end of the second batch nor its notes may reach the window that already
        // holds the first.
        QCOMPARE(window->timestamp(), firstStart);
        QVERIFY(part<QTextEdit>(window, "notes")->toPlainText().isEmpty());

        QTest::mouseClick(saveButton(window), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window, 10000);
        QSqlQuery file(m_database->connection());
        QVERIFY(file.exec(QStringLiteral("SELECT name, file FROM files")));
        QVERIFY(file.next());
        QCOMPARE(file.value(0).toString(), QStringLiteral("%1 House Blend").arg(firstStart));
        const QByteArray log = file.value(1).toByteArray();
        // The mark reads 1/A in the first batch and would read 1/B in the second, so the two
        // checks together show that the file holds the first batch alone.
        QVERIFY(log.contains(">1/A<"));
        QVERIFY(!log.contains(">1/B<"));
        QCOMPARE(m_database->scalar(QStringLiteral(
                     "SELECT to_char(time, 'YYYY-MM-DD HH24:MI:SS.MS') FROM roasting_log "
                     "WHERE time > '2026-03-01' AND roasted_id = 201")).toString(),
                 firstStart);
        // Saving the first batch leaves the other window open with the second batch, still
        // unsaved.
        QVERIFY(second);
        QVERIFY(second->holdsEndedBatch());
    }

    void handedOverDataAndNotes()
    {
        NewBatchWindow *window = openListedWindow();
        QSignalSpy stamps(window, &NewBatchWindow::timestampChanged);
        window->setTimestamp(QString::fromLatin1(BatchStart));
        window->setTimestamp(QString::fromLatin1(BatchStart));
        // Setting the same time again must not send the signal a second time.
        QCOMPARE(stamps.count(), 1);
        QCOMPARE(window->timestamp(), QString::fromLatin1(BatchStart));
        part<QTextEdit>(window, "notes")->setPlainText(QStringLiteral("Operator"));
        window->appendNote(QStringLiteral("FC 09:01"));
        window->appendNote(QStringLiteral("Dev 01:11"));
        // A range named like markup is kept as named, not read as markup.
        window->appendNote(QStringLiteral("<b>Dry</b> & <i>%1</i>: 04:00"));
        // Each note goes on a line of its own below what the operator typed, and the %1 stays as
        // it is, so the text is not used as a format either.
        QCOMPARE(part<QTextEdit>(window, "notes")->toPlainText(),
                 QStringLiteral("Operator\nFC 09:01\nDev 01:11\n<b>Dry</b> & <i>%1</i>: 04:00"));
    }

    // A record window holds the only copy of its batch once its session no
    // longer does (another batch has begun, or the session is gone): closing
    // it unsaved asks first, Cancel keeps it open; saved, it closes as is.
    void closingAsksBeforeItsBatchIsLost_data()
    {
        QTest::addColumn<bool>("savedToFile");
        QTest::newRow("unsaved") << false;
        QTest::newRow("saved to a file") << true;
    }
    void closingAsksBeforeItsBatchIsLost()
    {
        QFETCH(bool, savedToFile);
        FinishedBatch finished;
        QPointer<NewBatchWindow> window = openWindowWithBatch(finished);
        QTemporaryDir folder;
        if (savedToFile) {
            // Prepared before saveFile(), since that call does not return until its dialog has
            // been answered.
            answerNextFileDialog(folder.filePath(QStringLiteral("batch.xml")));
            window->saveFile();
        }
        if (!savedToFile) {
            MessageBoxAnswer cancel(QMessageBox::Cancel);
            // close() returns false when the window turns the close down, which is what Cancel
            // must lead to.
            QVERIFY(!window->close());
            QCOMPARE(cancel.questions().size(), 1);
            QVERIFY2(cancel.questions().first().contains(QStringLiteral("record window has not been saved")),
                     qPrintable(cancel.questions().first()));
            QVERIFY(window->isVisible());
        }
        MessageBoxAnswer discard(QMessageBox::Discard);
        // Discard is on hand in both cases, but a batch saved to a file must close without a
        // question: 0 asked there, 1 otherwise.
        QVERIFY(window->close());
        QCOMPARE(discard.questions().size(), savedToFile ? 0 : 1);
        // The closed window is deleted by a posted event, which has to be delivered before the
        // pointer can turn null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window);
    }

    void roastLogIsSavedToAFile()
    {
        FinishedBatch finished;
        NewBatchWindow *window = openWindowWithBatch(finished);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("batch.xml"));
        // Has to be scheduled before saveFile(), because the dialog runs its own event loop inside
        // that call and this timer fires in there. The path is captured by value.
        QTimer::singleShot(0, this, [path] {
            QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            dialog->selectFile(path);
            // QFileDialog::accept() is protected, so it is called by name through the meta-object
            // system.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        window->saveFile();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), finished.batch.toXml());
    }

    void aFileThatCannotBeWrittenIsToldInTheWindow()
    {
        FinishedBatch finished;
        NewBatchWindow *window = openWindowWithBatch(finished);
        QTemporaryDir folder;
        // The folder in between does not exist, so opening the file fails without any need to
        // change permissions.
        const QString path = folder.filePath(QStringLiteral("no such folder/batch.xml"));
        answerNextFileDialog(path);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("saving .* failed")));
        window->saveFile();
        QVERIFY(!QFile::exists(path));
        // The message must name the chosen path, and the reason follows after the colon.
        QVERIFY2(status(window)->text().startsWith(QStringLiteral("The batch was not saved to %1: ").arg(path)),
                 qPrintable(status(window)->text()));
    }

    void aNewWindowLeavesRoomForCoffeeNames()
    {
        // Without stored widths the window falls back on its default ones, which is what is being
        // measured.
        QSettings().remove(QStringLiteral("NewBatchWindow/tableColumnWidths"));
        NewBatchWindow *window = openWindow();
        QCOMPARE(greenTable(window)->columnWidth(GreenSelectionModel::CoffeeColumn), 260);
        window->close();
    }

    void remainingStockShowsOnOneLine()
    {
        QSettings().remove(QStringLiteral("NewBatchWindow/tableColumnWidths"));
        NewBatchWindow *window = openListedWindow();
        roastedCoffee(window)->setCurrentIndex(HouseBlend);
        QTableView *table = greenTable(window);
        QCOMPARE(table->model()->index(0, GreenSelectionModel::RemainingColumn).data().toString(),
                 QStringLiteral("120 (2.00 bags)"));
        QVERIFY(!table->wordWrap());
        // The widest stock of a roastery with its bags, whole on its line.
        QStyleOptionViewItem option;
        // Takes font and style from the table, so that the text is measured as the table would
        // draw it.
        option.initFrom(table);
        option.text = QStringLiteral("12345.6 (187.05 bags)");
        // Without this flag the style takes the item to have no text and would ask for far too
        // little width.
        option.features |= QStyleOptionViewItem::HasDisplay;
        // Asks the style for the full cell width, margins included, which the width of the text
        // alone would miss.
        const int needed = table->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), table).width();
        QVERIFY2(table->columnWidth(GreenSelectionModel::RemainingColumn) >= needed,
                 qPrintable(QStringLiteral("%1 < %2").arg(table->columnWidth(GreenSelectionModel::RemainingColumn)).arg(needed)));
        window->close();
    }

    void columnWidthsSurviveReopening()
    {
        NewBatchWindow *window = openWindow();
        // Closing the window stores the widths and a new window reads them back. A width of 0 is
        // passed over, so column 2 returns with 130 and not hidden.
        greenTable(window)->setColumnWidth(1, 240);
        greenTable(window)->setColumnWidth(2, 130);
        greenTable(window)->setColumnWidth(2, 0); // shrunk away: the stored width stays
        window->close();

        NewBatchWindow *reopened = openWindow();
        QCOMPARE(greenTable(reopened)->columnWidth(1), 240);
        QCOMPARE(greenTable(reopened)->columnWidth(2), 130);
    }
};

// Supplies main() for the class above. As a class with Q_OBJECT is defined in a .cpp, the moc
// output named after it has to be included at the end, or its meta-object code would be missing at
// link time.
QUIREL_DATABASE_TEST_MAIN(NewBatchWindowTest)
#include "tst_newbatchwindow.moc"
