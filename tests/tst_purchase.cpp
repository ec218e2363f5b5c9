/*
 * Tests buying green coffee from end to end: what one purchase request writes to the database, and
 * how the purchase window collects lines, saves them and reports trouble. Lines are either built
 * as InvoiceItem values and passed to a CoffeePurchaseRequest through a model, or typed into the
 * real dialogs of a shown window. Request tests run on the calling thread, so their result is
 * ready at once, while window saves finish later and must be awaited with saveAndWait(), a timed
 * check or StorageDrain before the tables are read. What was stored is read back with plain SQL
 * and compared as text. The fixture's database, set up by init() and given up by cleanup(), is the
 * state that the helpers and tests share.
 */
#include "AnswerDroppingProxy.h"
#include "Application.h"
#include "CoffeePurchaseRequest.h"
#include "DatabaseTestMain.h"
#include "DialogDriver.h"
#include "GreenSelectionModel.h"
#include "InventoryTestDatabase.h"
#include "InvoiceItem.h"
#include "InvoicesRequest.h"
#include "LaunchWindow.h"
#include "NewBatchWindow.h"
#include "PurchaseCoffeeItemDialog.h"
#include "PurchaseDialogDriver.h"
#include "PurchaseFeeItemDialog.h"
#include "PurchaseWindow.h"
#include "RequestInfo.h"
#include "RoastedItemsWindow.h"
#include "StorageInterface.h"
#include "TestDatabase.h"
#include "StorageDrain.h"
#include "TestEnvironment.h"
#include "InventoryFixture.h"
#include "UpdateInventoryWindow.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QMenuBar>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <memory>

using namespace InventoryTestDatabase;
using namespace PurchaseDialogDriver;

namespace {
// The other fields keep their InvoiceItem defaults. The cost may be negative or not finite, since
// nothing is checked here.
InvoiceItem fee(const QString &name, double cost)
{
    InvoiceItem line;
    line.type = InvoiceItem::FeeLine;
    line.name = name;
    line.totalCost = cost;
    return line;
}

// The unit cost is derived once, here: 300 for 132 lb gives 2.272727 per lb. A test that changes
// weight, bags or totalCost afterwards leaves unitCost as it was, which lets it spoil one field at
// a time. The weight must not be zero if the unit cost is to be finite.
InvoiceItem coffee(const QString &name, double weight, double bags, double totalCost)
{
    InvoiceItem line;
    line.name = name;
    line.origin = QStringLiteral("Kenya");
    line.weight = weight;
    line.bags = bags;
    line.totalCost = totalCost;
    line.unitCost = totalCost / weight;
    return line;
}

// The lines as the purchase window's model holds them.
std::unique_ptr<QStandardItemModel> lineModel(const QList<InvoiceItem> &lines)
{
    auto model = std::make_unique<QStandardItemModel>();
    for (const InvoiceItem &line : lines) {
        // appendRow() hands the item to the model, so the raw pointer needs no delete. The visible
        // text is just the name; the whole line travels as a variant under ItemRole.
        auto *item = new QStandardItem(line.name);
        item->setData(QVariant::fromValue(line), InvoiceItem::ItemRole);
        model->appendRow(item);
    }
    return model;
}

const QDate PurchaseDate(2026, 3, 4); // day and month differ, both below 13
} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each run, and takes a
// slot ending in _data as the table of rows for the test of the same name. Helpers therefore stay
// in the plain private section, where they are not picked up as tests.
class PurchaseTest : public QObject
{
    Q_OBJECT

private:
    InventoryFixture m_fixture;
    // Points into m_fixture, which owns the database. It is valid from a successful init() until
    // cleanup() and null otherwise, so it must not be deleted or kept beyond a test.
    TestDatabase *m_database = nullptr;

    Application *app() { return Application::instance(); }

    // Runs the request on a connection of the test's own, as the storage
    // thread would.
    void runOnDatabase(CoffeePurchaseRequest &request)
    {
        // run() is called directly and not queued, so the caller can look at succeeded() and the
        // tables right after this returns, with no need to drain the storage.
        QSqlDatabase db = m_database->connection();
        request.run(db);
    }

    // Gives one string per result row, with the cells joined by a bar, so a whole result can be
    // compared in one QCOMPARE. A statement that fails yields a single "failed: ..." entry, which
    // makes the comparison fail and shows the SQL in the test output.
    QStringList rows(const QString &statement)
    {
        QSqlQuery query(m_database->connection());
        if (!query.exec(statement))
            return {QStringLiteral("failed: ") + statement};
        QStringList result;
        while (query.next()) {
            QStringList cells;
            // NULL is spelled out because toString() would turn it into an empty string, and a
            // missing value could then not be told from empty text.
            for (int column = 0; column < query.record().count(); ++column)
                cells.append(query.isNull(column) ? QStringLiteral("NULL") : query.value(column).toString());
            result.append(cells.join(u'|'));
        }
        return result;
    }

    // Looks a button up by object name. A missing one ends the whole program through qFatal(),
    // because a QVERIFY cannot be used in a function that returns a value, and going on would
    // dereference null.
    static QPushButton *button(QWidget *window, const char *name)
    {
        auto *found = window->findChild<QPushButton *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no button %s", name);
        return found;
    }
    static QListView *lineView(PurchaseWindow *window)
    {
        return window->findChild<QListView *>(QStringLiteral("lines"));
    }
    static QString summary(PurchaseWindow *window)
    {
        return window->findChild<QLabel *>(QStringLiteral("summary"))->text();
    }
    static QString status(QWidget *window) { return InventoryFixture::statusText(window); }

    // Gives a window that has its invoice number, vendor and date but no lines yet. A saved or
    // closed window goes away by itself, so tests that save hold the result in a QPointer, which
    // turns null at that moment.
    PurchaseWindow *openPurchaseWindow()
    {
        auto *window = new PurchaseWindow;
        window->show();
        window->findChild<QLineEdit *>(QStringLiteral("invoice"))->setText(QStringLiteral("INV-7"));
        window->findChild<QComboBox *>(QStringLiteral("vendor"))->setEditText(QStringLiteral("Green Traders"));
        window->findChild<QDateEdit *>(QStringLiteral("date"))->setDate(PurchaseDate);
        return window;
    }

    // Enters a coffee line through "New Coffee" and its dialog.
    void addCoffee(PurchaseWindow *window, const QString &name, const QString &weight,
                   const QString &bags, const QString &cost)
    {
        // A new dialog is opened for the line, then found through DialogDriver. A failed QVERIFY
        // leaves just this helper, not the test that called it; the test then fails on what it
        // checks next, or at the latest through the recorded failure.
        button(window, "newCoffee")->click();
        auto *dialog = DialogDriver::shown<PurchaseCoffeeItemDialog>();
        QVERIFY(dialog);
        type(dialog, "name", name);
        type(dialog, "origin", QStringLiteral("Kenya"));
        typeQuantity(dialog, "weight", weight);
        typeQuantity(dialog, "cost", cost);
        type(dialog, "bags", bags);
        okButton(dialog)->click();
        // Carries out pending deleteLater() calls now, without waiting for the event loop, so a
        // finished dialog waiting for deletion is gone before the next lookup by type.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void addFee(PurchaseWindow *window, const QString &name, const QString &cost)
    {
        button(window, "newFee")->click();
        auto *dialog = DialogDriver::shown<PurchaseFeeItemDialog>();
        QVERIFY(dialog);
        type(dialog, "name", name);
        type(dialog, "cost", cost);
        okButton(dialog)->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The buttons for editing and deleting act on the current line, so tests call this before
    // pressing them. Rows count from 0, and a row moves up by one when a line above it is deleted.
    void selectLine(PurchaseWindow *window, int row)
    {
        lineView(window)->setCurrentIndex(lineView(window)->model()->index(row, 0));
    }

    QStringList lineNames(PurchaseWindow *window)
    {
        QStringList names;
        QAbstractItemModel *model = lineView(window)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names.append(model->index(row, 0).data().toString());
        return names;
    }

    // Fee costs whose invoice the invoices report, which reads each total as
    // numeric(12,2), could not read.
    static void addCostsTheInvoicesReportCannotRead()
    {
        // numeric(12,2) leaves ten digits before the point, so 10000000000.00 is the first amount
        // that does not fit. The limit applies after rounding to cents: 9999999999.996 becomes
        // 10000000000.00 and is out as well.
        QTest::newRow("a cost the invoices report cannot show") << QStringList{"1e10"};
        QTest::newRow("a negative cost it cannot show") << QStringList{"-1e10"};
        QTest::newRow("a cost that rounds up to what it cannot show") << QStringList{"9999999999.996"};
        // Here each cost fits by itself and just the sum does not: 6000000000 + 4000000000 is
        // 10000000000. A check of single lines would let this invoice through.
        QTest::newRow("costs adding up to what it cannot show") << QStringList{"6000000000", "4000000000"};
        // 9999999999.99 is stored as 9999999999.989999771118, the double nearest to it.
        QTest::newRow("costs adding up past its last half cent") << QStringList{"9999999999.99", "0.006"};
    }

    // Saves and waits until the window closed itself, or told why not.
    bool saveAndWait(QPointer<PurchaseWindow> window)
    {
        button(window, "save")->click();
        // The QPointer is tested first because the window can be deleted while the wait runs the
        // event loop; status() on a deleted window would crash.
        return QTest::qWaitFor([&] { return window.isNull() || !status(window).isEmpty(); }, 10000);
    }

private Q_SLOTS:
    void init()
    {
        // When the fixture does not start, m_database stays null and the locale is left alone.
        if (!m_fixture.start())
            return;
        // Set anew for each run because purchaseDateIsStoredAsTheDateShown() changes the default.
        // Without this its last locale would carry over into later tests, where typed and shown
        // numbers depend on it.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_database = &m_fixture.database();
    }

    void cleanup()
    {
        m_fixture.finish();
        // The pointer is cleared once the fixture has finished, so that a late use hits null and
        // not a database that is gone.
        m_database = nullptr;
    }

    void invoiceStoresEveryLineInOrder()
    {
        // The coffee stands between two fees, so a request that stored fees and coffees in
        // separate passes would give a different order and be noticed.
        InvoiceItem kenya = coffee(QStringLiteral("Kenya AA"), 132.0, 2.0, 300.0);
        kenya.reference = QStringLiteral("KE-42");
        kenya.certifications = QStringList{QStringLiteral("Organic"), QStringLiteral("Fair Trade")};
        auto model = lineModel({fee(QStringLiteral("Shipping"), 10.5), kenya,
                                fee(QStringLiteral("Handling"), 25.0)});
        CoffeePurchaseRequest request(QStringLiteral("INV-7"), QStringLiteral("Green Traders"),
                                      PurchaseDate, model.get());
        model.reset(); // the request keeps its own copy
        runOnDatabase(request);
        QVERIFY2(request.succeeded(), qPrintable(request.errorMessage()));
        QVERIFY(request.errorMessage().isEmpty());

        // The ids are read from the database and put into the expected rows, so the test does not
        // depend on the numbers the sequences hand out.
        const int invoice = m_database->scalar(QStringLiteral("SELECT id FROM invoices")).toInt();
        QCOMPARE(rows(QStringLiteral("SELECT invoice, vendor, time FROM invoices")),
                 QStringList{QStringLiteral("INV-7|Green Traders|2026-03-04T00:00:00.000")});
        const int item = m_database->scalar(QStringLiteral("SELECT id FROM coffees")).toInt();
        // ctid is the physical place of a row in PostgreSQL. In a table that has just received its
        // first inserts it follows the order of insertion, which is how the order of the lines can
        // be checked without a column for it.
        QCOMPARE(rows(QStringLiteral("SELECT invoice_id, record_type, item_id, description, cost::text "
                                     "FROM invoice_items ORDER BY ctid")),
                 (QStringList{QStringLiteral("%1|FEE|NULL|Shipping|10.5").arg(invoice),
                              QStringLiteral("%1|PURCHASE|%2|Kenya AA|300").arg(invoice).arg(item),
                              QStringLiteral("%1|FEE|NULL|Handling|25").arg(invoice)}));
        // ONLY leaves out rows of tables that inherit from coffees, so this proves that the row
        // went into coffees itself. Fields the line left unset, such as region and grade, are
        // expected as NULL.
        QCOMPARE(rows(QStringLiteral("SELECT name, reference, unit, quantity::text, category, origin, "
                                     "region, producer, grade, milling, drying FROM ONLY coffees")),
                 QStringList{QStringLiteral("Kenya AA|KE-42|lb|132|Coffee: Unroasted|Kenya|NULL|NULL|"
                                            "NULL|NULL|NULL")});
        QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM decaf_coffees")), QStringList{"0"});
        // The purchase holds the cost per pound and not the line's total: 300 / 132 is 2.272727
        // when rounded to six places. The line's total of 300 is what invoice_items holds.
        QCOMPARE(rows(QStringLiteral("SELECT time, item, quantity::text, round(cost, 6)::text, vendor, "
                                     "person FROM purchase")),
                 QStringList{QStringLiteral("2026-03-04T00:00:00.000|%1|132|2.272727|Green Traders|Ana")
                                 .arg(item)});
        // The bag size is weight by bags: 132 lb in 2 bags gives 66 lb per bag.
        QCOMPARE(rows(QStringLiteral("SELECT item, conversion::text FROM lb_bag_conversion")),
                 QStringList{QStringLiteral("%1|66").arg(item)});
        QCOMPARE(rows(QStringLiteral("SELECT item, certification FROM certifications ORDER BY ctid")),
                 (QStringList{QStringLiteral("%1|Organic").arg(item),
                              QStringLiteral("%1|Fair Trade").arg(item)}));
    }

    void decafLineKeepsItsMethod_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("named method") << QStringLiteral("Swiss Water");
        QTest::newRow("empty method stays text") << QString();
    }
    void decafLineKeepsItsMethod()
    {
        QFETCH(QString, method);
        InvoiceItem decaf = coffee(QStringLiteral("Colombia Decaf"), 10.5, 1.0, 42.0);
        decaf.decaf = true;
        decaf.decafMethod = method;
        decaf.origin = QString(); // an empty origin is text, not NULL
        decaf.region = QStringLiteral("Huila");
        auto model = lineModel({decaf});
        CoffeePurchaseRequest request(QString(), QStringLiteral("Decaf Co"), PurchaseDate, model.get());
        runOnDatabase(request);
        QVERIFY2(request.succeeded(), qPrintable(request.errorMessage()));
        QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM ONLY coffees")), QStringList{"0"});
        // Comparing with '' inside SQL tells text from NULL: an empty text gives true, while a
        // NULL makes the comparison NULL, which rows() would show as such. The same holds for
        // decaf_method in the row with the empty method.
        QCOMPARE(rows(QStringLiteral("SELECT name, quantity::text, origin = '', region, decaf_method = '%1' "
                                     "FROM decaf_coffees").arg(method)),
                 QStringList{QStringLiteral("Colombia Decaf|10.5|true|Huila|true")});
        // One bag, so the bag size is the whole weight, 10.5 / 1.
        QCOMPARE(rows(QStringLiteral("SELECT conversion::text FROM lb_bag_conversion")),
                 QStringList{QStringLiteral("10.5")});
    }

    void invoiceWithoutLinesStoresTheInvoiceAlone()
    {
        QStandardItemModel empty;
        CoffeePurchaseRequest request(QStringLiteral("INV-8"), QStringLiteral("Green Traders"),
                                      PurchaseDate, &empty);
        runOnDatabase(request);
        QVERIFY(request.succeeded());
        // The zero counts are part of the check: an invoice without lines must leave no stray row
        // in the item, purchase or certification tables.
        QCOMPARE(purchaseRowCounts(*m_database),
                 (QStringList{"invoices=1", "invoice_items=0", "items=0", "purchase=0",
                              "lb_bag_conversion=0", "certifications=0", "transactions=0"}));
    }

    void aFailureAnywhereLeavesNothing_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("atCommit");
        QTest::newRow("invoice") << "invoices" << QString() << false;
        // Fee and purchase lines share the invoice_items table, so a condition on the new row
        // picks which of the two is refused. Rows with an empty condition name a table alone.
        QTest::newRow("fee line") << "invoice_items" << "NEW.record_type = 'FEE'" << false;
        QTest::newRow("coffee") << "coffees" << QString() << false;
        QTest::newRow("decaf coffee") << "decaf_coffees" << QString() << false;
        QTest::newRow("purchase") << "purchase" << QString() << false;
        QTest::newRow("bag size") << "lb_bag_conversion" << QString() << false;
        QTest::newRow("certification") << "certifications" << QString() << false;
        QTest::newRow("purchase line") << "invoice_items" << "NEW.record_type = 'PURCHASE'" << false;
        // In this case the inserts themselves go through and the refusal comes at commit, so a
        // request that took successful inserts for a stored invoice would be caught.
        QTest::newRow("commit") << "lb_bag_conversion" << QString() << true;
    }
    void aFailureAnywhereLeavesNothing()
    {
        QFETCH(QString, table);
        QFETCH(QString, when);
        QFETCH(bool, atCommit);
        QVERIFY(atCommit ? refuseCommits(*m_database, table) : refuseInserts(*m_database, table, when));
        // The three lines together reach each table named in the data: the fee and both coffees
        // write invoice lines, the plain coffee brings the certification and the decaf fills
        // decaf_coffees. Leaving one out would make the refusal for its table miss, and the
        // request would succeed.
        InvoiceItem kenya = coffee(QStringLiteral("Kenya AA"), 132.0, 2.0, 300.0);
        kenya.certifications = QStringList{QStringLiteral("Organic")};
        InvoiceItem decaf = coffee(QStringLiteral("Colombia Decaf"), 66.0, 1.0, 200.0);
        decaf.decaf = true;
        auto model = lineModel({fee(QStringLiteral("Shipping"), 10.5), kenya, decaf});
        CoffeePurchaseRequest request(QStringLiteral("INV-9"), QStringLiteral("Green Traders"),
                                      PurchaseDate, model.get());
        runOnDatabase(request);
        QVERIFY(!request.succeeded());
        QVERIFY2(request.errorMessage().contains(QStringLiteral("refused by test")),
                 qPrintable(request.errorMessage()));
        // Even the rows written before the refused one must be gone, which holds only if the
        // request puts the whole invoice into one transaction and rolls it back.
        QCOMPARE(purchaseRowCounts(*m_database),
                 (QStringList{"invoices=0", "invoice_items=0", "items=0", "purchase=0",
                              "lb_bag_conversion=0", "certifications=0", "transactions=0"}));

        // The connection is usable again, and the same invoice goes in whole.
        QVERIFY(allowInserts(*m_database, table));
        // The same request object runs a second time, so a run must start afresh: the error of the
        // first may not linger, and the lines must still be there. Three lines give three invoice
        // items, and the two coffees give two items, purchases and bag sizes.
        runOnDatabase(request);
        QVERIFY2(request.succeeded(), qPrintable(request.errorMessage()));
        QVERIFY(request.errorMessage().isEmpty());
        QCOMPARE(purchaseRowCounts(*m_database),
                 (QStringList{"invoices=1", "invoice_items=3", "items=2", "purchase=2",
                              "lb_bag_conversion=2", "certifications=1", "transactions=2"}));
    }

    void nonFiniteNumbersNeverReachTheDatabase_data()
    {
        QTest::addColumn<int>("field");
        QTest::newRow("weight") << 0;
        QTest::newRow("total cost") << 1;
        QTest::newRow("unit cost") << 2;
        QTest::newRow("no bags: endless bag size") << 3;
        QTest::newRow("fee cost") << 4;
    }
    void nonFiniteNumbersNeverReachTheDatabase()
    {
        QFETCH(int, field);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        InvoiceItem line = coffee(QStringLiteral("Kenya AA"), 132.0, 2.0, 300.0);
        InvoiceItem charge = fee(QStringLiteral("Shipping"), 10.0);
        // Each case spoils one input after coffee() worked out the unit cost, so that stays 300 /
        // 132 unless it is the field under test. With no bags the inputs are finite but the result
        // is not: 132 / 0 is infinity in floating point.
        switch (field) {
        case 0: line.weight = std::numeric_limits<double>::infinity(); break;
        case 1: line.totalCost = nan; break;
        case 2: line.unitCost = -std::numeric_limits<double>::infinity(); break;
        case 3: line.bags = 0.0; break;
        default: charge.totalCost = nan; break;
        }
        auto model = lineModel({charge, line});
        CoffeePurchaseRequest request(QStringLiteral("INV-10"), QStringLiteral("Green Traders"),
                                      PurchaseDate, model.get());
        runOnDatabase(request);
        QVERIFY(!request.succeeded());
        QVERIFY(request.errorMessage().contains(QStringLiteral("not finite")));
        // The invoice row itself must be missing too, so a bad number in a line may not leave an
        // invoice without its lines.
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT count(*) FROM invoices")).toInt(), 0);
    }

    void purchaseDateIsStoredAsTheDateShown_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("shownStart");
        // Just the start of the text is compared, because how the year is written differs between
        // locales. The same day reads 3/4 in one and 04/03 in another, so a save that parsed the
        // shown text with a fixed order would swap day and month.
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "3/4/";
        QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom) << "04/03/";
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "04.03.";
    }
    void purchaseDateIsStoredAsTheDateShown()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, shownStart);
        // Must come before the window is opened, because widgets take over the default locale when
        // they are created. The amounts typed below have no separators, so they read the same in
        // all three locales.
        QLocale::setDefault(locale);
        QPointer<PurchaseWindow> window = openPurchaseWindow();
        const QString shown = window->findChild<QDateEdit *>(QStringLiteral("date"))->text();
        QVERIFY2(shown.startsWith(shownStart), qPrintable(shown));
        addCoffee(window, QStringLiteral("Kenya AA"), QStringLiteral("132"), QStringLiteral("2"),
                  QStringLiteral("300"));
        QVERIFY(saveAndWait(window));
        QVERIFY2(window.isNull(), qPrintable(window ? status(window) : QString()));
        // The cast drops the time of day. The date comes back as a QDate, which a variant turns
        // into ISO text whatever the locale is.
        QCOMPARE(rows(QStringLiteral("SELECT time::date FROM invoices")), QStringList{"2026-03-04"});
        QCOMPARE(rows(QStringLiteral("SELECT time::date FROM purchase")), QStringList{"2026-03-04"});
    }

    void windowLayoutAndSummary()
    {
        PurchaseWindow *window = openPurchaseWindow();
        QCOMPARE(window->windowTitle(), QStringLiteral("Purchase Coffee - Quirel"));
        QCOMPARE(window->settingsGroup(), QStringLiteral("PurchaseWindow"));
        // menuBar() creates an empty menu bar when the window has none, so menuWidget() is asked
        // first and the call is made just where a bar exists.
        QVERIFY(window->menuWidget() == nullptr || window->menuBar()->actions().isEmpty());
        QVERIFY(!window->findChild<QDateEdit *>()->calendarPopup());
        QVERIFY(window->findChild<QComboBox *>(QStringLiteral("vendor"))->isEditable());
        QCOMPARE(summary(window), QStringLiteral("0 Bags weighing 0 Lb for 0"));
        QVERIFY(!button(window, "edit")->isEnabled());
        QVERIFY(!button(window, "delete")->isEnabled());

        addCoffee(window, QStringLiteral("Kenya AA"), QStringLiteral("132"), QStringLiteral("2"),
                  QStringLiteral("300"));
        addFee(window, QStringLiteral("Shipping"), QStringLiteral("25"));
        QCOMPARE(lineNames(window), (QStringList{"Kenya AA", "Shipping"}));
        // Fees add to the cost alone: 300 + 25 is 325, while bags and weight come from the coffee.
        QCOMPARE(summary(window), QStringLiteral("2 Bags weighing 132 Lb for 325"));

        selectLine(window, 1);
        QVERIFY(button(window, "edit")->isEnabled());
        button(window, "delete")->click();
        selectLine(window, 0);
        button(window, "delete")->click();
        QVERIFY(lineNames(window).isEmpty());
        QVERIFY(!button(window, "edit")->isEnabled());
        QVERIFY(!button(window, "delete")->isEnabled());
        QCOMPARE(summary(window), QStringLiteral("0 Bags weighing 0 Lb for 0"));
    }

    void editOpensTheDialogOfTheLineAndKeepsItsRow()
    {
        PurchaseWindow *window = openPurchaseWindow();
        addFee(window, QStringLiteral("Shipping"), QStringLiteral("25"));
        addCoffee(window, QStringLiteral("Kenya AA"), QStringLiteral("132"), QStringLiteral("2"),
                  QStringLiteral("300"));
        addFee(window, QStringLiteral("Handling"), QStringLiteral("5"));

        // Editing must choose the dialog by the kind of line: a fee opens the fee dialog and no
        // coffee dialog, and the changed line goes back to its own row and not to the end.
        selectLine(window, 0);
        button(window, "edit")->click();
        auto *feeDialog = DialogDriver::shown<PurchaseFeeItemDialog>();
        QVERIFY(feeDialog);
        QVERIFY(!DialogDriver::shown<PurchaseCoffeeItemDialog>());
        type(feeDialog, "name", QStringLiteral("Freight"));
        okButton(feeDialog)->click();
        QCOMPARE(lineNames(window), (QStringList{"Freight", "Kenya AA", "Handling"}));

        selectLine(window, 1);
        button(window, "edit")->click();
        auto *coffeeDialog = DialogDriver::shown<PurchaseCoffeeItemDialog>();
        QVERIFY(coffeeDialog);
        QCOMPARE(quantityText(coffeeDialog, "weight"), QStringLiteral("132"));
        // Rows above go while the dialog is open: the edit still lands on its line.
        selectLine(window, 0);
        // Deletes "Freight", so the coffee under edit moves from row 1 to row 0 and "Handling"
        // takes its old place. An edit that remembered the row number would now overwrite
        // "Handling".
        button(window, "delete")->click();
        type(coffeeDialog, "name", QStringLiteral("Kenya AB"));
        okButton(coffeeDialog)->click();
        QCOMPARE(lineNames(window), (QStringList{"Kenya AB", "Handling"}));
        // The deleted fee of 25 is out of the total, which leaves 300 + 5.
        QCOMPARE(summary(window), QStringLiteral("2 Bags weighing 132 Lb for 305"));
        QVERIFY(status(window).isEmpty());
    }

    void anEditOfADeletedLineOverwritesNothing()
    {
        PurchaseWindow *window = openPurchaseWindow();
        addFee(window, QStringLiteral("Shipping"), QStringLiteral("25"));
        addFee(window, QStringLiteral("Handling"), QStringLiteral("5"));
        selectLine(window, 0);
        button(window, "edit")->click();
        auto *dialog = DialogDriver::shown<PurchaseFeeItemDialog>();
        // Deletes the line whose dialog is still open. "Handling" moves up into row 0, the very
        // row the edit began on, so writing back by row number would replace it. The edit must be
        // dropped and the status must tell so.
        selectLine(window, 0);
        button(window, "delete")->click();
        type(dialog, "name", QStringLiteral("Freight"));
        okButton(dialog)->click();
        QCOMPARE(lineNames(window), QStringList{"Handling"});
        QCOMPARE(summary(window), QStringLiteral("0 Bags weighing 0 Lb for 5"));
        QVERIFY(status(window).contains(QStringLiteral("deleted")));
    }

    void onePressOfSaveStoresOneInvoice()
    {
        QPointer<PurchaseWindow> window = openPurchaseWindow();
        addCoffee(window, QStringLiteral("Kenya AA"), QStringLiteral("132"), QStringLiteral("2"),
                  QStringLiteral("300"));
        QPushButton *save = button(window, "save");
        save->click();
        QVERIFY(window->isSaving());
        QVERIFY(!save->isEnabled());
        // click() on a disabled button does nothing, so this tries the button's own barrier. The
        // next line emits the signal itself, which ignores whether the button is enabled, and so
        // tests the handler's barrier too.
        save->click();
        QMetaObject::invokeMethod(save, "clicked"); // even a press that reaches the handler
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 10000);
        // The window can be gone while a second save is still queued. Draining first lets such a
        // save reach the database, where the count would show it.
        QVERIFY(StorageDrain::drain());
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT count(*) FROM invoices")).toInt(), 1);
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT quantity FROM coffees")).toDouble(), 132.0);
    }

    void aRefusedSaveKeepsTheWindowAndTellsWhy()
    {
        // The refusal sits on the bag size, a table that gets its row from the coffee line, so the
        // save fails with part of the invoice at stake and the count of invoices below must still
        // be 0.
        QVERIFY(refuseInserts(*m_database, QStringLiteral("lb_bag_conversion")));
        QPointer<PurchaseWindow> window = openPurchaseWindow();
        addCoffee(window, QStringLiteral("Kenya AA"), QStringLiteral("132"), QStringLiteral("2"),
                  QStringLiteral("300"));
        addFee(window, QStringLiteral("Shipping"), QStringLiteral("25"));
        QVERIFY(saveAndWait(window));
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY2(status(window).contains(QStringLiteral("refused by test")), qPrintable(status(window)));
        QVERIFY(button(window, "save")->isEnabled());
        QVERIFY(!window->isSaving());
        QCOMPARE(lineNames(window), (QStringList{"Kenya AA", "Shipping"}));
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT count(*) FROM invoices")).toInt(), 0);

        QVERIFY(allowInserts(*m_database, QStringLiteral("lb_bag_conversion")));
        // This wait relies on the message of the refused save being cleared by the new press,
        // since a text left standing would end it at once with the window still open.
        QVERIFY(saveAndWait(window));
        QVERIFY(window.isNull());
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT count(*) FROM invoice_items")).toInt(), 2);
    }

    void aLineThatComesInWhileSavingIsNotLostUnseen()
    {
        QPointer<PurchaseWindow> window = openPurchaseWindow();
        addFee(window, QStringLiteral("Shipping"), QStringLiteral("25"));
        // The dialog has to be open before Save is pressed, because saving disables the buttons
        // that open one. An open dialog can still be confirmed, and that is the case under test.
        button(window, "newFee")->click();
        auto *late = DialogDriver::shown<PurchaseFeeItemDialog>();
        button(window, "save")->click();
        QVERIFY(!button(window, "newCoffee")->isEnabled());
        QVERIFY(!button(window, "newFee")->isEnabled());
        type(late, "name", QStringLiteral("Handling"));
        okButton(late)->click();
        // The late line must not join the list being saved: it would look stored although the
        // request does not hold it.
        QCOMPARE(lineNames(window), QStringList{"Shipping"});
        QVERIFY(StorageDrain::drain());
        QVERIFY(window);
        // A save normally closes the window. Here it stays open and names the line that was left
        // out, with the stored lines removed so that a further save cannot store "Shipping" twice.
        QVERIFY2(status(window).contains(QStringLiteral("Handling")), qPrintable(status(window)));
        QVERIFY(lineNames(window).isEmpty());
        QVERIFY(button(window, "newFee")->isEnabled());
        QCOMPARE(rows(QStringLiteral("SELECT description FROM invoice_items")), QStringList{"Shipping"});
    }

    // The connection breaks after the commit went out and before its answer
    // came back: the window says what the database holds, never "not
    // stored" for a stored invoice.
    void aSaveWhoseAnswerIsLostSaysWhatIsStored_data()
    {
        QTest::addColumn<bool>("nobodyToAsk");
        QTest::newRow("the server tells") << false;
        QTest::newRow("nobody to ask") << true;
    }
    void aSaveWhoseAnswerIsLostSaysWhatIsStored()
    {
        QFETCH(bool, nobodyToAsk);
        // Stands between the application and the test server. The settings are written first and
        // the storage is reset after that, so that new connections go through the proxy; draining
        // makes sure the reset is done before the window asks for anything.
        AnswerDroppingProxy proxy(TestDatabaseServer::host(), TestDatabaseServer::port());
        QVERIFY(proxy.isListening());
        proxy.writeSettings(m_database->name());
        Application::instance()->resetStorage();
        QVERIFY(StorageDrain::drain());
        QPointer<PurchaseWindow> window = openPurchaseWindow();
        addFee(window, QStringLiteral("Shipping"), QStringLiteral("25"));
        // Armed just before the save, so the answer that gets lost is the one to the invoice's own
        // commit. The second setting decides whether the application can connect again afterwards
        // to find out what happened.
        proxy.dropAnswerTo("COMMIT");
        proxy.refuseSessionsAfterDrop(nobodyToAsk);
        QVERIFY(saveAndWait(window));
        QCOMPARE(proxy.drops(), 1);
        // Holds in both cases, since the commit reached the server and just its answer was lost.
        // The count uses the test's own connection, so it can be read even when the proxy refuses
        // new sessions.
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT count(*) FROM invoice_items")).toInt(), 1);
        if (!nobodyToAsk) {
            QVERIFY2(window.isNull(), qPrintable(window ? status(window) : QString()));
            return;
        }
        QVERIFY(window);
        QVERIFY2(status(window).contains(QStringLiteral("not known whether the invoice was stored")),
                 qPrintable(status(window)));
        // The user has to look the invoice up later, so the message must carry its number, and it
        // may not claim that nothing was stored.
        QVERIFY2(status(window).contains(QStringLiteral("INV-7")), qPrintable(status(window)));
        QVERIFY(!status(window).contains(QStringLiteral("was not stored")));
    }

    // What Save could store, and why it cannot, stand in the window; a
    // press that reaches the handler all the same stores nothing.
    void saveIsOffWhileTheInvoiceCannotBeStored_data()
    {
        QTest::addColumn<QStringList>("feeCosts");
        QTest::newRow("no lines, no vendor, no invoice") << QStringList{};
        // Each cost is a valid double, but 2e308 is past the largest one, about 1.8e308, so the
        // sum becomes infinite. The summary may not show that as "inf".
        QTest::newRow("costs adding up past the largest number") << QStringList{"1e308", "1e308"};
        addCostsTheInvoicesReportCannotRead();
    }
    void saveIsOffWhileTheInvoiceCannotBeStored()
    {
        QFETCH(QStringList, feeCosts);
        // Built directly and not with openPurchaseWindow(), so vendor and invoice number stay
        // blank.
        QPointer<PurchaseWindow> window = new PurchaseWindow;
        window->show();
        for (const QString &cost : std::as_const(feeCosts))
            addFee(window, QStringLiteral("Shipping"), cost);
        QCOMPARE(lineNames(window).size(), feeCosts.size());
        QVERIFY2(!summary(window).contains(QLatin1String("inf")), qPrintable(summary(window)));
        QPushButton *save = button(window, "save");
        QVERIFY(!save->isEnabled());
        auto *hint = window->findChild<QLabel *>(QStringLiteral("saveHint"));
        QVERIFY(hint);
        // isHidden() tells whether the label itself was hidden, independent of whether its window
        // is on screen at that moment.
        QVERIFY(!hint->isHidden());
        QVERIFY(!hint->text().isEmpty());

        // Emits the signal past the disabled button. The handler must refuse by itself, say why in
        // the status, and not enter the saving state; the drain gives a wrongly queued save time
        // to show up in the count.
        QMetaObject::invokeMethod(save, "clicked");
        QVERIFY(StorageDrain::drain());
        QVERIFY(window);
        QVERIFY(!window->isSaving());
        QVERIFY(!status(window).isEmpty());
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT count(*) FROM invoices")).toInt(), 0);

        // A storable invoice can be saved at once.
        for (int line = 0; line < feeCosts.size(); ++line) {
            // Row 0 is deleted once per cost, because the next line moves up into it each time.
            // Without costs the loop does not run.
            selectLine(window, 0);
            button(window, "delete")->click();
        }
        // One fee with a plain cost is enough, still with no vendor and no invoice number, which
        // shows that neither is required for saving.
        addFee(window, QStringLiteral("Handling"), QStringLiteral("5"));
        QVERIFY(save->isEnabled());
        QVERIFY(hint->isHidden());
        QVERIFY(saveAndWait(window));
        QVERIFY(window.isNull());
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT count(*) FROM invoices")).toInt(), 1);
    }

    // What the window refuses is what would fail the invoices report.
    void theInvoicesReportCannotReadWhatTheWindowRefuses_data()
    {
        QTest::addColumn<QStringList>("feeCosts");
        addCostsTheInvoicesReportCannotRead();
    }
    void theInvoicesReportCannotReadWhatTheWindowRefuses()
    {
        QFETCH(QStringList, feeCosts);
        QList<InvoiceItem> lines;
        for (const QString &cost : std::as_const(feeCosts))
            lines.append(fee(QStringLiteral("Shipping"), cost.toDouble()));
        // Goes around the window straight to the request, which accepts such costs. This keeps the
        // window's limit tied to the report: if the report learned to read larger totals, this
        // test would fail.
        auto model = lineModel(lines);
        CoffeePurchaseRequest request(QStringLiteral("INV-9"), QStringLiteral("Green Traders"),
                                      PurchaseDate, model.get());
        runOnDatabase(request);
        QVERIFY2(request.succeeded(), qPrintable(request.errorMessage()));
        QList<InvoicesRequest::InvoiceRow> rows;
        QSqlDatabase db = m_database->connection();
        // Has to be registered before the query that causes the message. Qt Test also fails the
        // test if the message does not come, so the query must fail for this reason and not for
        // some other.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("numeric field overflow"));
        QVERIFY(!InvoicesRequest::query(db, QDate(), QDate(), &rows));
    }

    // Up to the last cent the invoices report holds, an invoice is saved and
    // listed with its total.
    void costsTheInvoicesReportCanShowAreSaved_data()
    {
        QTest::addColumn<QStringList>("feeCosts");
        QTest::addColumn<QString>("listed");
        QTest::newRow("the largest cost") << QStringList{"9999999999.99"} << "9999999999.99";
        QTest::newRow("the most negative cost") << QStringList{"-9999999999.99"} << "-9999999999.99";
        // The sum is about 9999999999.994, which rounds down to the largest amount that fits. With
        // 0.006 in its place, as among the refused costs, it would round up to 10000000000.00.
        QTest::newRow("the largest cost and a fraction of a cent")
            << QStringList{"9999999999.99", "0.004"} << "9999999999.99";
        // The first two add up to 18000000000, past the limit, but the third brings the total back
        // to 9000000000. So the final total decides, not the sum along the way.
        QTest::newRow("large costs that offset") << QStringList{"9000000000", "9000000000", "-9000000000"}
                                                 << "9000000000.00";
    }
    void costsTheInvoicesReportCanShowAreSaved()
    {
        QFETCH(QStringList, feeCosts);
        QFETCH(QString, listed);
        QPointer<PurchaseWindow> window = openPurchaseWindow();
        for (const QString &cost : std::as_const(feeCosts))
            addFee(window, QStringLiteral("Shipping"), cost);
        // If Save is off by mistake, the text of the hint becomes the failure message and tells
        // which rule refused the costs.
        QVERIFY2(button(window, "save")->isEnabled(),
                 qPrintable(window->findChild<QLabel *>(QStringLiteral("saveHint"))->text()));
        QVERIFY(saveAndWait(window));
        QVERIFY(window.isNull());
        // This local list hides the rows() helper for the rest of the method.
        QList<InvoicesRequest::InvoiceRow> rows;
        QSqlDatabase db = m_database->connection();
        // Two null dates are passed as the range, and the invoice dated 2026 is still expected in
        // the list.
        QVERIFY(InvoicesRequest::query(db, QDate(), QDate(), &rows));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().cost, listed);
    }

    // Every number goes as text with 12 decimals; a check of whole numbers
    // would pass with 2.
    void numbersAreStoredWithTwelveDecimals()
    {
        // Thirds do not end in decimal, so the number of places shows: 100 / 3 is the bag size
        // 33.333333333333, and 200 / 3 ends in 7 because the last place is rounded and not cut
        // off.
        auto model = lineModel({coffee(QStringLiteral("Kenya AA"), 100.0, 3.0, 200.0 / 3.0),
                                fee(QStringLiteral("Shipping"), 10.0 / 3.0)});
        CoffeePurchaseRequest request(QStringLiteral("INV-9"), QStringLiteral("Green Traders"),
                                      PurchaseDate, model.get());
        runOnDatabase(request);
        QVERIFY2(request.succeeded(), qPrintable(request.errorMessage()));
        QCOMPARE(rows(QStringLiteral("SELECT conversion::text FROM lb_bag_conversion")),
                 QStringList{QStringLiteral("33.333333333333")});
        QCOMPARE(rows(QStringLiteral("SELECT record_type, cost::text FROM invoice_items ORDER BY ctid")),
                 (QStringList{QStringLiteral("PURCHASE|66.666666666667"),
                              QStringLiteral("FEE|3.333333333333")}));
    }

    void aClosedWindowsSaveStillCompletes()
    {
        QPointer<PurchaseWindow> window = openPurchaseWindow();
        addFee(window, QStringLiteral("Shipping"), QStringLiteral("25"));
        button(window, "save")->click();
        window->close();
        // Closing schedules the window's deletion, and this carries it out while the save may
        // still be under way. The answer then comes back to a window that no longer exists, which
        // must neither crash nor undo the save.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window.isNull());
        QVERIFY(StorageDrain::drain());
        // Deletes what the arriving answer may have scheduled, so that nothing of it is left over
        // for the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(m_database->scalar(QStringLiteral("SELECT count(*) FROM invoice_items")).toInt(), 1);
    }

    void theBatchRecordWindowOffersAPurchasedCoffee()
    {
        QPointer<PurchaseWindow> window = openPurchaseWindow();
        addCoffee(window, QStringLiteral("Ethiopia Guji"), QStringLiteral("60"), QStringLiteral("1"),
                  QStringLiteral("250"));
        QVERIFY(saveAndWait(window));
        QVERIFY(window.isNull());
        const int id = m_database->scalar(QStringLiteral("SELECT id FROM coffees")).toInt();

        auto *batchWindow = new NewBatchWindow;
        batchWindow->show();
        QTableView *table = batchWindow->findChild<QTableView *>(QStringLiteral("greenTable"));
        QAbstractItemModel *greenRows = table->model();
        const QModelIndex trailing = greenRows->index(0, GreenSelectionModel::CoffeeColumn);
        const QString offered = QStringLiteral("Ethiopia Guji (%1)").arg(id);
        // The coffee list is loaded in the background. The editor opened next has to find the
        // purchased coffee in it, so the answers must be in before edit() is called.
        QVERIFY(StorageDrain::drain()); // the lists it asked for have arrived
        table->edit(trailing);
        auto *editor = qobject_cast<QComboBox *>(table->indexWidget(trailing));
        QVERIFY(editor);
        QVERIFY(editor->findText(offered) >= 0);
        editor->setCurrentIndex(editor->findText(offered));
        // Setting the index from code does not count as a choice by the user, so the delegate's
        // signal is sent by hand. It makes the view write the editor's value into the model.
        Q_EMIT table->itemDelegateForColumn(GreenSelectionModel::CoffeeColumn)->commitData(editor);
        // The cell keeps the coffee's id under UserRole, beside the text it shows. The remaining
        // amount comes from the purchase: 60 lb at 60 lb per bag is 1.00 bags.
        QCOMPARE(greenRows->index(0, GreenSelectionModel::CoffeeColumn).data(Qt::UserRole).toInt(), id);
        QCOMPARE(greenRows->index(0, GreenSelectionModel::RemainingColumn).data().toString(),
                 QStringLiteral("60 (1.00 bags)"));
        batchWindow->close();
    }

    void launchWindowOpensTheInventoryWindows()
    {
        LaunchWindow launch;
        launch.show();
        button(&launch, "purchaseGreenCoffee")->click();
        button(&launch, "purchaseGreenCoffee")->click();
        button(&launch, "updateInventory")->click();
        button(&launch, "roastedCoffeeItems")->click();
        int purchases = 0;
        int counts = 0;
        int roasted = 0;
        // The windows are found among the application's top-level widgets because the launch
        // window does not hand them out. Hidden ones are skipped, and each comparison adds 1 when
        // the widget is of that type and 0 otherwise.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible())
                continue;
            purchases += qobject_cast<PurchaseWindow *>(widget) != nullptr;
            counts += qobject_cast<UpdateInventoryWindow *>(widget) != nullptr;
            roasted += qobject_cast<RoastedItemsWindow *>(widget) != nullptr;
        }
        QCOMPARE(purchases, 2); // a new one each time
        QCOMPARE(counts, 1);
        QCOMPARE(roasted, 1);
    }
};

// Supplies the main() that runs the test class. The include after it is needed because a class
// with Q_OBJECT that is declared in a .cpp file has its meta-object code in a .moc file of that
// name.
QUIREL_DATABASE_TEST_MAIN(PurchaseTest)
#include "tst_purchase.moc"
