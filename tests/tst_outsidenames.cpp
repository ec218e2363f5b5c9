/*
 * Seeds the test database with a green coffee, a roasted coffee and an invoice vendor that carry a
 * name full of placeholder or markup characters, then opens a window or report and looks for that
 * name in its model or page text. seed() has to run before shownText(), because the windows show
 * what the seed wrote. init() starts the fixture and lends its database to the test, and cleanup()
 * finishes it and drops the pointer. A second test provokes refusals and database errors, and
 * checks both the text and the text format of the status label.
 */
#include "AvailabilityReport.h"
#include "BatchDetailsReport.h"
#include "BatchLogReport.h"
#include "CostReport.h"
#include "DatabaseTestMain.h"
#include "DateRangeSelector.h"
#include "DialogDriver.h"
#include "GreenSelectionModel.h"
#include "InventoryFixture.h"
#include "InventoryTestDatabase.h"
#include "InvoicesReport.h"
#include "NamedDateRange.h"
#include "NewBatchWindow.h"
#include "PurchaseCoffeeItemDialog.h"
#include "PurchaseDialogDriver.h"
#include "PurchaseWindow.h"
#include "QuirelReport.h"
#include "RecentProductionReport.h"
#include "RoastedItemsWindow.h"
#include "SeededRoastery.h"
#include "StorageDrain.h"
#include "TestDatabase.h"
#include "UpdateInventoryWindow.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

// Names typed by the roastery travel through the database into every window
// and report that lists them. Whatever they hold, "%1", "%2" or markup, they
// must show as typed.
namespace {
// The order must match PlaceNames, which is indexed by the enumerator's value. RecentProduction
// has to stay last, because namesShowAsTyped_data() loops up to it. A new place also needs a case
// in shownText(), which otherwise returns an empty string and fails the test.
enum class Place {
    InventoryCount,
    PurchaseLines,
    RoastedItems,
    NewBatchRoastedList,
    NewBatchGreenList,
    Availability,
    BatchLog,
    BatchDetails,
    Cost,
    Invoices,
    RecentProduction,
};

const char *const PlaceNames[] = {"inventory count", "purchase lines", "roasted items", "new batch roasted list",
                                  "new batch green list", "availability", "batch log",
                                  "batch details", "cost", "invoices", "recent production"};

// Each name breaks under a different mistake. If one arg() call inserted "%2 & %1 <i>" and another
// followed, the second would replace the %1 inside the name. Percent-decoding "A%2B" would give
// "A+", and rich text would swallow the tags.
const char *const Names[] = {"Kenya %1 AA", "A%2B", "<b>Bold</b>", "%2 & %1 <i>"};

// The texts of every row of the model's column.
QStringList columnTexts(const QAbstractItemModel *model, int column = 0)
{
    QStringList texts;
    // Only top-level rows are read. An empty model gives an empty list, which joins to an empty
    // string and so fails the caller's search for the name.
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, column).data().toString());
    return texts;
}

// Calls completeTable() before each reading, so the text is judged after that step. Plain text
// exposes unescaped markup: <b>Bold</b> taken as HTML would come out as "Bold" and no longer match
// the typed name.
QString pageText(ReportWindow *window)
{
    window->view()->completeTable();
    return window->view()->toPlainText();
}
} // namespace

// Lets a Place be stored in the test data and fetched again by QFETCH. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Place)

class OutsideNamesTest : public QObject
{
    Q_OBJECT

    InventoryFixture m_fixture;
    // Not owned: it points into m_fixture and is valid from a successful init() until cleanup().
    TestDatabase *m_database = nullptr;

    // The seeded roastery with green coffee 101 and roasted coffee 201 under
    // the name, an invoice of today from a vendor of that name, and a roast
    // of yesterday for the recent production.
    bool seed(const QString &name)
    {
        // Has to come first, because the updates below rename rows 101 and 201. An UPDATE that
        // matches no row still succeeds, so without those rows the mistake would show only later,
        // as a name missing from a window.
        if (!SeededRoastery::seed(*m_database))
            return false;
        QSqlQuery query(m_database->connection());
        const char *const Statements[] = {
            "UPDATE coffees SET name = :name, category = 'Coffee: Unroasted' WHERE id = 101",
            "UPDATE items SET name = :name, category = 'Coffee: Roasted' WHERE id = 201",
            "INSERT INTO invoices (id, invoice, vendor, \"time\") VALUES (1, 'A-1', :name, now())",
            "INSERT INTO purchase (\"time\", item, quantity, cost, vendor) VALUES ('2026-01-01', 101, 1, 4, 'V')",
        };
        for (const char *statement : Statements) {
            if (!query.prepare(QString::fromLatin1(statement)))
                return false;
            // The name is bound and not spliced into the SQL, so its percent signs and tags reach
            // the tables unchanged.
            query.bindValue(QStringLiteral(":name"), name);
            if (!query.exec()) {
                qWarning() << query.lastQuery() << "failed";
                return false;
            }
        }
        // The time is relative to the database's current date, so the roast stays recent whenever
        // the test runs. The green coffee columns take array literals, here with one element each:
        // 10 of coffee 101 go in and 9 of item 201 come out.
        return m_database->exec(QStringLiteral(
            "INSERT INTO roasting_log (\"time\", unroasted_id, unroasted_quantity, unroasted_total_quantity, "
            "roasted_id, roasted_quantity, transaction_type, machine) VALUES "
            "(CURRENT_DATE - 1 + time '08:00', '{101}', '{10}', 10, 201, 9, 'ROAST', 4)"));
    }

    // Returns the concrete window type, so a caller can go on to use members such as the batch
    // log's dateRange().
    template <typename Window> Window *openReport(Window *window)
    {
        window->show();
        return window;
    }

    // What the place shows of its names once its data arrived.
    QString shownText(Place place, const QString &name)
    {
        // Windows with lists are read through their models, which hold every row whether or not it
        // is selected or scrolled into view. Reports are read as page text through waitForPage().
        switch (place) {
        case Place::InventoryCount: {
            auto *window = InventoryFixture::openWindow<UpdateInventoryWindow>();
            return columnTexts(window->findChild<QComboBox *>(QStringLiteral("greenCoffee"))->model())
                .join(u'\n');
        }
        // Here the name comes from typing and not from the seed: it passes through the purchase
        // dialog, and the line is read once the dialog was accepted.
        case Place::PurchaseLines: {
            auto *window = InventoryFixture::openWindow<PurchaseWindow>();
            window->findChild<QPushButton *>(QStringLiteral("newCoffee"))->click();
            auto *dialog = DialogDriver::shown<PurchaseCoffeeItemDialog>();
            // Without a dialog the empty result fails the caller's check, so the test reports a
            // failure and does not use a null pointer.
            if (!dialog)
                return QString();
            PurchaseDialogDriver::type(dialog, "name", name);
            PurchaseDialogDriver::type(dialog, "origin", QStringLiteral("Kenya"));
            PurchaseDialogDriver::typeQuantity(dialog, "weight", QStringLiteral("60"));
            PurchaseDialogDriver::typeQuantity(dialog, "cost", QStringLiteral("4"));
            PurchaseDialogDriver::type(dialog, "bags", QStringLiteral("1"));
            PurchaseDialogDriver::okButton(dialog)->click();
            return columnTexts(window->findChild<QAbstractItemView *>(QStringLiteral("lines"))->model())
                .join(u'\n');
        }
        case Place::RoastedItems: {
            auto *window = InventoryFixture::openWindow<RoastedItemsWindow>();
            return columnTexts(window->findChild<QAbstractItemView *>(QStringLiteral("activeItems"))->model())
                .join(u'\n');
        }
        case Place::NewBatchRoastedList:
        case Place::NewBatchGreenList: {
            auto *window = InventoryFixture::openWindow<NewBatchWindow>();
            auto *roasted = window->findChild<QComboBox *>(QStringLiteral("roastedCoffee"));
            if (place == Place::NewBatchRoastedList)
                return columnTexts(roasted->model()).join(u'\n');
            // The green list depends on the roasted coffee, so the selection comes first and the
            // drain runs before the table is read. findText() gives -1 for a name that is not
            // listed exactly, and that clears the selection.
            roasted->setCurrentIndex(roasted->findText(name));
            StorageDrain::drain();
            return columnTexts(window->findChild<QTableView *>(QStringLiteral("greenTable"))->model(),
                               GreenSelectionModel::CoffeeColumn)
                .join(u'\n');
        }
        case Place::Availability:
            return waitForPage(openReport(new AvailabilityReport), name);
        case Place::BatchLog: {
            auto *window = openReport(new BatchLogReport);
            // Widens the range before waiting, so that the seeded roasts count whatever the day of
            // the run.
            window->dateRange()->findChild<QComboBox *>()->setCurrentIndex(NamedDateRange::Lifetime);
            return waitForPage(window, name);
        }
        case Place::BatchDetails:
            // The link holds a fixed time, so its batch comes from SeededRoastery::seed() and not
            // from yesterday's roast that seed() adds.
            return waitForPage(
                openReport(new BatchDetailsReport(QUrl(QStringLiteral("quirel:/batchDetails/4/2026-02-05T08:00:00")))),
                name);
        case Place::Cost:
            return waitForPage(openReport(new CostReport), name);
        case Place::Invoices:
            return waitForPage(openReport(new InvoicesReport), name);
        case Place::RecentProduction:
            return waitForPage(openReport(new RecentProductionReport), name);
        }
        return QString();
    }

    // The page once it shows the name, or as it stands after a while.
    static QString waitForPage(ReportWindow *window, const QString &name)
    {
        // Polls for up to ten seconds while events are handled. It waits for the bare name, even
        // where an id is expected after it. A timeout only warns: the page is still returned, so
        // the caller's failure message can show what was there.
        if (!QTest::qWaitFor([&] { return pageText(window).contains(name); }, 10000))
            qWarning() << "The page never showed" << name;
        return pageText(window);
    }

private Q_SLOTS:
    void init()
    {
        if (m_fixture.start())
            m_database = &m_fixture.database();
    }

    void cleanup()
    {
        m_fixture.finish();
        m_database = nullptr;
    }

    void namesShowAsTyped_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // Crosses 11 places with 4 names, which makes 44 rows.
        for (int p = 0; p <= int(Place::RecentProduction); ++p) {
            const auto place = Place(p);
            for (const char *name : Names) {
                const QString typed = QString::fromUtf8(name);
                // Lists of green coffees name them with their id.
                const bool withId = place == Place::InventoryCount || place == Place::NewBatchGreenList
                    || place == Place::Availability;
                // The name is passed as an argument to the row's format string, so its percent
                // signs are not read as format codes. For "A%2B" the availability row expects
                // "A%2B (101)" and the cost row "A%2B".
                QTest::addRow("%s: %s", PlaceNames[p], name)
                    << place << typed << (withId ? typed + QStringLiteral(" (101)") : typed);
            }
        }
    }

    void namesShowAsTyped()
    {
        QFETCH(Place, place);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QVERIFY(seed(name));
        const QString shown = shownText(place, name);
        // Looks for the name within the text, because lists and pages hold other rows and headings
        // as well.
        QVERIFY2(shown.contains(expected), qPrintable(shown));
    }

    // A status line that tells of a named coffee, or of a database error,
    // shows the text as it is and reads none of it as markup.
    void statusLinesShowTextAsTyped_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        for (const char *name : {"<b>Bold</b>", "Kenya %1 AA"}) {
            const QString typed = QString::fromUtf8(name);
            QTest::addRow("inventory count: %s", name)
                << Place::InventoryCount << typed << typed + QStringLiteral(" has no bag size");
            // One arg() call does not look again at what it inserted, so "Kenya %1 AA" gives "The
            // item Kenya %1 AA was not created".
            QTest::addRow("roasted items: %s", name)
                << Place::RoastedItems << typed << QStringLiteral("The item %1 was not created").arg(typed);
            QTest::addRow("new batch: %s", name)
                << Place::NewBatchRoastedList << typed << QStringLiteral("The coffee lists could not be loaded");
        }
    }

    void statusLinesShowTextAsTyped()
    {
        QFETCH(Place, place);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QVERIFY(seed(name));
        QWidget *window = nullptr;
        // Each case changes the database before it opens the window, so the window meets the
        // broken state from the start.
        switch (place) {
        case Place::InventoryCount:
            // Without its conversion row coffee 101 has no bag size, so saving a count in bags is
            // refused with a message that names the coffee.
            QVERIFY(m_database->exec(QStringLiteral("DELETE FROM lb_bag_conversion WHERE item = 101")));
            window = InventoryFixture::openWindow<UpdateInventoryWindow>();
            window->findChild<QComboBox *>(QStringLiteral("unit"))->setCurrentIndex(UpdateInventoryWindow::BagUnit);
            window->findChild<QPushButton *>(QStringLiteral("save"))->click();
            break;
        case Place::RoastedItems:
            // Makes the insert of the new item fail, so the typed name comes back in the status
            // line. The drain after the click lets that answer arrive before the label is read.
            QVERIFY(InventoryTestDatabase::refuseInserts(*m_database, QStringLiteral("items")));
            window = InventoryFixture::openWindow<RoastedItemsWindow>();
            window->findChild<QLineEdit *>(QStringLiteral("newItemName"))->setText(name);
            window->findChild<QPushButton *>(QStringLiteral("newItem"))->click();
            QVERIFY(StorageDrain::drain());
            break;
        // Reached by the new batch rows. With current_items renamed, loading the coffee lists
        // fails and the status line reports it.
        default:
            QVERIFY(m_database->exec(QStringLiteral("ALTER TABLE current_items RENAME TO retired_items")));
            window = InventoryFixture::openWindow<NewBatchWindow>();
            break;
        }
        auto *status = window->findChild<QLabel *>(QStringLiteral("status"));
        QVERIFY(status);
        QVERIFY2(status->text().contains(expected), qPrintable(status->text()));
        // The text check alone is not enough: a label in its default automatic format would draw
        // <b>Bold</b> in bold while text() still returned the tags.
        QCOMPARE(status->textFormat(), Qt::PlainText);
    }
};

QUIREL_DATABASE_TEST_MAIN(OutsideNamesTest)
#include "tst_outsidenames.moc"
