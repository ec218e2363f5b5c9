/*
 * Checks how a table model for picking green coffees and their weights behaves, together with the
 * delegate that supplies its combo box editor. Before each test a new model is built, watched by
 * Qt's model tester and given three coffees; the tests then write cells through setData() or a
 * delegate editor and read back cells, signals and totals. The model ends in an empty trailing
 * row, and choosing a coffee there fills it and adds another. So a row gets its coffee first and
 * its weight second, an order the shared entry helper follows.
 */
#include "GreenItemDelegate.h"
#include "GreenSelectionModel.h"
#include "ResultTable.h"
#include "TestEnvironment.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QtTest>

#include <memory>

using WeightMap = QMap<int, double>;
using Rows = QList<QPair<int, QVariant>>; // coffee id, weight as entered

namespace {
// The green-coffee table of the new-batch lists: id, name, stock, lb per bag.
ResultTable greenCoffees()
{
    // Values in a row stand in the order of the columns above them. The last coffee has a null
    // conversion, which gives the tests a coffee without a bag size.
    ResultTable table;
    table.columns = {"id", "name", "quantity", "conversion"};
    table.rows = {{7, "Kenya AA (7)", 120.0, 60.0},
                  {3, "Brazil Santos (3)", 45.5, 132.0},
                  {9, "Sumatra (9)", 30.0, QVariant()}};
    return table;
}
} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data feeds the slot of the same name,
// and init() and cleanup() run around each data row, so rows share no model state.
class GreenSelectionTest : public QObject
{
    Q_OBJECT

private:
    // The tester watches the model, so it is declared after it: members are destroyed in reverse
    // order, which lets the tester go first even without cleanup().
    std::unique_ptr<GreenSelectionModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;

    // Enters the coffees into the trailing row, one after the other, then
    // their weights, as the operator does.
    void enterRows(const Rows &rows)
    {
        // A failing QVERIFY here leaves this helper but not the calling test, which carries on
        // with the rows entered so far.
        for (const auto &row : rows) {
            // Taken before the coffee is set, because that call adds a new trailing row. With one
            // empty row, trailing is 0; after the coffee is set the model has two rows, and the
            // weight still belongs in row 0.
            const int trailing = model->rowCount() - 1;
            QVERIFY(model->setData(model->index(trailing, 1), row.first));
            QVERIFY(model->setData(model->index(trailing, 2), row.second));
        }
    }

private Q_SLOTS:
    void init()
    {
        model = std::make_unique<GreenSelectionModel>();
        // Attached before setItems(), so that call is watched too. In Fatal mode a model that
        // breaks the rules of QAbstractItemModel aborts the run instead of failing one test.
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        model->setItems(greenCoffees());
    }

    void cleanup()
    {
        // The tester refers to the model, so it has to go before the model does.
        tester.reset();
        model.reset();
    }

    // Without any selection the model still has one row, whose cells return invalid values rather
    // than zeros or empty text.
    void newModelHasOnlyTheEmptyTrailingRow()
    {
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->columnCount(), 4);
        for (int column = 0; column < 4; ++column) {
            for (int role : {int(Qt::DisplayRole), int(Qt::DecorationRole), int(Qt::UserRole)})
                QVERIFY(!model->index(0, column).data(role).isValid());
        }
        QCOMPARE(model->totalWeight(), 0.0);
        // A table has no children below its cells, so counts for a valid parent are 0.
        QCOMPARE(model->rowCount(model->index(0, 0)), 0);
        QCOMPARE(model->columnCount(model->index(0, 0)), 0);
        QCOMPARE(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Remaining"));
        // The columns run from 0 to 3, so section 4 is the first one out of range.
        QVERIFY(!model->headerData(4, Qt::Horizontal).isValid());
        QVERIFY(!model->headerData(0, Qt::Vertical).isValid());
    }

    // Finite weights can add up past the largest number, in the total or in
    // one coffee's sum; a negative weight may bring the total back.
    void totalsThatOverflowAreNotFinite_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<bool>("finite");
        // The largest double is about 1.8e308. 1e308 + 5 stays below it, while 1e308 + 1e308 in
        // the next rows becomes infinite.
        QTest::newRow("large but finite") << Rows{{7, 1e308}, {3, 5.0}} << true;
        QTest::newRow("two coffees") << Rows{{7, 1e308}, {3, 1e308}} << false;
        QTest::newRow("one coffee twice") << Rows{{7, 1e308}, {7, 1e308}} << false;
        // The total runs 1e308, 0, 1e308 and ends finite, but coffee 7 alone adds up to 2e308. A
        // check of the total by itself would miss this, so the sum of each coffee counts as well.
        QTest::newRow("one coffee twice, total brought back")
            << Rows{{7, 1e308}, {3, -1e308}, {7, 1e308}} << false;
    }
    void totalsThatOverflowAreNotFinite()
    {
        QFETCH(Rows, rows);
        QFETCH(bool, finite);
        enterRows(rows);
        QCOMPARE(model->hasFiniteTotals(), finite);
    }

    // Filling the trailing row must announce the insertion first and change the row count
    // afterwards, or attached views get out of step.
    void choosingACoffeeInTheTrailingRowAddsARow()
    {
        QSignalSpy aboutToInsert(model.get(), &QAbstractItemModel::rowsAboutToBeInserted);
        QSignalSpy totals(model.get(), &GreenSelectionModel::totalWeightChanged);
        int rowsWhenAnnounced = -1;
        // Reads the row count while the signal is being sent. It must still be 1 then; 2 would
        // mean that the row was added before it was announced.
        connect(model.get(), &QAbstractItemModel::rowsAboutToBeInserted, this,
                [&] { rowsWhenAnnounced = model->rowCount(); });

        QVERIFY(model->setData(model->index(0, 1), 7));

        QCOMPARE(aboutToInsert.count(), 1);
        // Argument 1 of the signal is the first inserted row. It is 1 because the new empty row
        // comes after row 0, which now holds the coffee.
        QCOMPARE(aboutToInsert.at(0).at(1).toInt(), 1);
        QCOMPARE(rowsWhenAnnounced, 1);
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("Kenya AA (7)"));
        QCOMPARE(model->index(0, 1).data(Qt::UserRole).toInt(), 7);
        // A newly chosen coffee starts with weight 0, shown as a number, whereas the trailing row
        // shows nothing.
        QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("0"));
        QVERIFY(!model->index(0, 0).data(Qt::DecorationRole).isNull());
        QVERIFY(!model->index(1, 1).data().isValid());
        // The total is announced once even though it stays at 0.
        QCOMPARE(totals.count(), 1);
        QCOMPARE(model->totalWeight(), 0.0);
    }

    // Refused are a null value, text that is no id, and a valid id written under a role other than
    // the default Qt::EditRole. In each case setData() returns false and the row count stays at 1.
    void somethingOtherThanAnIdAddsNoRow()
    {
        QVERIFY(!model->setData(model->index(0, 1), QVariant()));
        QVERIFY(!model->setData(model->index(0, 1), QStringLiteral("Kenya")));
        QVERIFY(!model->setData(model->index(0, 1), 7, Qt::DisplayRole));
        QCOMPARE(model->rowCount(), 1);
    }

    void weightEntry_data()
    {
        QTest::addColumn<QVariant>("weight");
        QTest::addColumn<QVariant>("shown");
        QTest::addColumn<double>("total");
        QTest::newRow("decimal text") << QVariant("12.5") << QVariant("12.5") << 12.5;
        QTest::newRow("number") << QVariant(8.25) << QVariant("8.25") << 8.25;
        // Text that is no plain number is not refused: the test expects setData() to return true,
        // the cell to become empty and the weight to count as 0.
        QTest::newRow("not a number") << QVariant("a lot") << QVariant() << 0.0;
        QTest::newRow("expression") << QVariant("10+2") << QVariant() << 0.0;
        QTest::newRow("empty") << QVariant("") << QVariant() << 0.0;
        // A comma is neither a decimal mark nor a group separator here.
        QTest::newRow("decimal comma") << QVariant("12,5") << QVariant() << 0.0;
        QTest::newRow("thousands") << QVariant("1,234.5") << QVariant() << 0.0;
        // Not finite: no number, as in every numeric field.
        for (const char *text : {"inf", "-inf", "nan", "Infinity", "-infinity", "1e400"})
            QTest::newRow(text) << QVariant(text) << QVariant() << 0.0;
        // Numbers that arrive as doubles go through the same finiteness check as text, so an
        // infinity or NaN cannot get in by skipping the parsing.
        QTest::newRow("infinite number") << QVariant(qInf()) << QVariant() << 0.0;
        QTest::newRow("nan number") << QVariant(qQNaN()) << QVariant() << 0.0;
    }
    void weightEntry()
    {
        QFETCH(QVariant, weight);
        QFETCH(QVariant, shown);
        QFETCH(double, total);
        // The row under test is row 1. Row 0 holds 4.0 so that the total proves the other weight
        // is kept: "12.5" gives 16.5, and "a lot" gives 4.0.
        enterRows({{3, 4.0}, {7, 0.0}});
        // Both spies are made after the rows are entered, so they count just the signals of the
        // one edit below.
        QSignalSpy totals(model.get(), &GreenSelectionModel::totalWeightChanged);
        QSignalSpy changes(model.get(), &QAbstractItemModel::dataChanged);

        QVERIFY(model->setData(model->index(1, 2), weight));

        QCOMPARE(model->index(1, 2).data(), shown);
        QCOMPARE(model->totalWeight(), 4.0 + total);
        QCOMPARE(totals.count(), 1);
        QCOMPARE(totals.at(0).at(0).toDouble(), 4.0 + total);
        QCOMPARE(changes.count(), 1);
        // One dataChanged covers the whole row, from column 0 to column 3, instead of one signal
        // for each cell.
        QCOMPARE(changes.at(0).at(0).toModelIndex(), model->index(1, 0));
        QCOMPARE(changes.at(0).at(1).toModelIndex(), model->index(1, 3));
    }

    // A weight needs a coffee to belong to, so the trailing row refuses it and no row is added.
    void trailingRowTakesNoWeight()
    {
        QVERIFY(!model->setData(model->index(0, 2), 5.0));
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->totalWeight(), 0.0);
    }

    void selectedWeights_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<WeightMap>("expected");
        QTest::addColumn<double>("total");
        QTest::newRow("none") << Rows{} << WeightMap{} << 0.0;
        // Weights of the same coffee are summed under its id, 10 + 5 = 15, although they stay in
        // separate rows.
        QTest::newRow("same coffee twice")
            << Rows{{7, 10.0}, {7, 5.0}} << WeightMap{{7, 15.0}} << 15.0;
        QTest::newRow("weight 0 dropped")
            << Rows{{7, 10.0}, {3, 0.0}} << WeightMap{{7, 10.0}} << 10.0;
        QTest::newRow("text weight dropped")
            << Rows{{9, QStringLiteral("some")}, {3, 2.5}} << WeightMap{{3, 2.5}} << 2.5;
        QTest::newRow("infinite weight dropped")
            << Rows{{9, QStringLiteral("inf")}, {3, 2.5}, {7, QStringLiteral("-inf")}} << WeightMap{{3, 2.5}}
            << 2.5;
        // Coffee 9 has two rows here. The NaN must count as 0 before summing, since NaN + 1.5
        // would be NaN and spoil both the sum and the total.
        QTest::newRow("nan weight dropped")
            << Rows{{9, QStringLiteral("nan")}, {9, 1.5}} << WeightMap{{9, 1.5}} << 1.5;
        QTest::newRow("ascending ids")
            << Rows{{9, 1.0}, {3, 2.0}, {7, 3.0}} << WeightMap{{3, 2.0}, {7, 3.0}, {9, 1.0}}
            << 6.0;
    }
    void selectedWeights()
    {
        QFETCH(Rows, rows);
        QFETCH(WeightMap, expected);
        QFETCH(double, total);
        enterRows(rows);
        // Rows whose weight is dropped from the map still exist in the model, so the count is the
        // number of entered rows plus the trailing one.
        QCOMPARE(model->rowCount(), int(rows.size()) + 1);
        QCOMPARE(model->selectedWeights(), expected);
        QCOMPARE(model->totalWeight(), total);
    }

    void remainingStock_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("expected");
        // Stock divided by the lb per bag, with two decimals: 120 / 60 = 2.00, and 45.5 / 132 =
        // 0.3447, shown as 0.34. A coffee without a bag size shows its stock alone.
        QTest::newRow("two bags") << 7 << QStringLiteral("120 (2.00 bags)");
        QTest::newRow("part of a bag") << 3 << QStringLiteral("45.5 (0.34 bags)");
        QTest::newRow("no bag size stored") << 9 << QStringLiteral("30");
        // Neither table contains id 42, yet the row is accepted. It shows a stock of 0 divided by
        // 1.
        QTest::newRow("unknown coffee counts one per bag") << 42 << QStringLiteral("0 (0.00 bags)");
        // Bag sizes written from outside.
        QTest::newRow("a bag size next to nothing") << 5 << QStringLiteral("130 (1.3e+302 bags)");
        // 130 / 1e-320 would be 1.3e322, beyond the range of a double, so the bag count is left
        // out. With 1e-300 the result 1.3e302 still fits and is shown in exponent form.
        QTest::newRow("a bag size too small to divide by") << 6 << QStringLiteral("130");
    }
    void remainingStock()
    {
        QFETCH(int, id);
        QFETCH(QString, expected);
        ResultTable tiny;
        tiny.columns = {"id", "name", "quantity", "conversion"};
        tiny.rows = {{5, "Tiny bags (5)", 130.0, 1e-300}, {6, "Tinier bags (6)", 130.0, 1e-320}};
        // Coffees 7, 3 and 9 come from the table set in init(). Their expected texts hold only if
        // this second call adds to those items rather than replacing them.
        model->setItems(tiny);
        // The entered weight of 1.0 is not subtracted: coffee 7 still shows 120, not 119.
        enterRows({{id, 1.0}});
        QCOMPARE(model->index(0, 3).data().toString(), expected);
    }

    // Coffee and weight can be edited, column 0 is enabled but not editable, and column 3 is not
    // enabled. The row with a coffee and the trailing row agree on column 3.
    void flags()
    {
        enterRows({{7, 1.0}});
        const Qt::ItemFlags never = Qt::ItemNeverHasChildren;
        QCOMPARE(model->flags(model->index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled | never);
        QCOMPARE(model->flags(model->index(0, 1)),
                 Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | never);
        QCOMPARE(model->flags(model->index(0, 2)),
                 Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | never);
        QCOMPARE(model->flags(model->index(0, 3)), Qt::ItemIsSelectable | never);
        QCOMPARE(model->flags(model->index(1, 3)), Qt::ItemIsSelectable | never);
        // An index below another cell is invalid, in line with ItemNeverHasChildren.
        QVERIFY(!model->index(0, 0, model->index(0, 0)).isValid());
    }

    // Writing true to column 0 deletes that row. Writing false does nothing, and the trailing row
    // cannot be deleted, so there is always a place for the next coffee.
    void deleteRemovesTheRowAndLowersTheTotal()
    {
        enterRows({{7, 10.0}, {3, 5.0}});
        QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy totals(model.get(), &GreenSelectionModel::totalWeightChanged);

        QVERIFY(!model->setData(model->index(0, 0), false));
        QVERIFY(!model->setData(model->index(2, 0), true)); // the trailing row
        QCOMPARE(removed.count(), 0);

        QVERIFY(model->setData(model->index(0, 0), true));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(1).toInt(), 0);
        QCOMPARE(model->rowCount(), 2);
        // Coffee 3 moved up from row 1 to row 0, so indexes taken before a deletion point at other
        // rows afterwards.
        QCOMPARE(model->index(0, 1).data(Qt::UserRole).toInt(), 3);
        // The spy also covers the two refused calls above, so a count of 1 shows that they
        // announced no total. The total falls from 15 to 5.
        QCOMPARE(totals.count(), 1);
        QCOMPARE(totals.at(0).at(0).toDouble(), 5.0);
    }

    // In a row that already has a coffee, a new id replaces the old one and keeps the weight. No
    // row is added, because the trailing row was not touched.
    void changingTheCoffeeOfARow()
    {
        enterRows({{7, 10.0}});
        QVERIFY(model->setData(model->index(0, 1), 3));
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("Brazil Santos (3)"));
        QCOMPARE(model->selectedWeights(), (WeightMap{{3, 10.0}}));
    }

    void setSelection_data()
    {
        QTest::addColumn<QVariantList>("ids");
        QTest::addColumn<QVariantList>("quantities");
        QTest::addColumn<int>("rows");
        QTest::addColumn<WeightMap>("expected");
        QTest::addColumn<double>("total");
        // The expected row count includes the trailing row, so two coffees give 3. Ids and
        // quantities arrive as text.
        QTest::newRow("last roast") << QVariantList{"7", "3"} << QVariantList{"10.5", "4"} << 3
                                    << WeightMap{{3, 4.0}, {7, 10.5}} << 14.5;
        // One unknown id discards the whole selection: coffee 7 is known, but it is not loaded
        // without coffee 12.
        QTest::newRow("a coffee no longer in stock")
            << QVariantList{"7", "12"} << QVariantList{"10", "4"} << 1 << WeightMap{} << 0.0;
        QTest::newRow("empty roasted coffee row")
            << QVariantList{""} << QVariantList{""} << 1 << WeightMap{} << 0.0;
        QTest::newRow("nothing") << QVariantList{} << QVariantList{} << 1 << WeightMap{} << 0.0;
        QTest::newRow("stored infinity counts 0")
            << QVariantList{"7", "3"} << QVariantList{"Infinity", "4"} << 3 << WeightMap{{3, 4.0}} << 4.0;
        // An id without a matching quantity keeps its row but adds no weight, so reading must not
        // run past the end of the shorter list.
        QTest::newRow("fewer quantities than ids")
            << QVariantList{"7", "3"} << QVariantList{"10"} << 3 << WeightMap{{7, 10.0}} << 10.0;
    }
    void setSelection()
    {
        QFETCH(QVariantList, ids);
        QFETCH(QVariantList, quantities);
        QFETCH(int, rows);
        QFETCH(WeightMap, expected);
        QFETCH(double, total);
        // Old content that the call must replace. If it survived, coffee 9 and its 99.0 would show
        // up in the map and the total.
        enterRows({{9, 99.0}});
        QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy totals(model.get(), &GreenSelectionModel::totalWeightChanged);

        model->setSelection(ids, quantities);

        QCOMPARE(model->rowCount(), rows);
        QCOMPARE(model->selectedWeights(), expected);
        QCOMPARE(model->totalWeight(), total);
        // The replacement is one reset and one total signal, whatever the number of rows, and both
        // also come when the new selection is empty.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(totals.count(), 1);
        QCOMPARE(totals.at(0).at(0).toDouble(), total);
    }

    void editorListsTheCoffeesInNameOrder()
    {
        GreenItemDelegate delegate;
        delegate.setItems(greenCoffees());
        // Declared before the editor, so that the editor is destroyed first and leaves its parent.
        // In the other order the parent would delete the editor and the unique_ptr would delete it
        // again.
        QWidget parent;
        std::unique_ptr<QWidget> editor(
            delegate.createEditor(&parent, QStyleOptionViewItem(), model->index(0, 1)));
        auto *combo = qobject_cast<QComboBox *>(editor.get());
        QVERIFY(combo);
        QCOMPARE(combo->count(), 3);
        // The table starts with Kenya, so finding Brazil first shows that the combo sorts by name.
        // Each entry carries its id as item data, since the text alone is not what gets written
        // back.
        QCOMPARE(combo->itemText(0), QStringLiteral("Brazil Santos (3)"));
        QCOMPARE(combo->itemData(0).toInt(), 3);
        QCOMPARE(combo->itemText(2), QStringLiteral("Sumatra (9)"));
        QCOMPARE(combo->itemData(2).toInt(), 9);

        QStyleOptionViewItem option;
        option.rect = QRect(10, 20, 150, 24);
        delegate.updateEditorGeometry(combo, option, model->index(0, 1));
        QCOMPARE(combo->geometry(), option.rect);
    }

    // Opening an editor and closing it without a choice must write the same id again, changing
    // neither weight nor row count.
    void editorRoundTripKeepsTheCoffee()
    {
        enterRows({{7, 10.0}, {3, 5.0}});
        GreenItemDelegate delegate;
        delegate.setItems(greenCoffees());
        QWidget parent;
        for (int row : {0, 1}) {
            const QModelIndex cell = model->index(row, 1);
            const int id = cell.data(Qt::UserRole).toInt();
            std::unique_ptr<QWidget> editor(
                delegate.createEditor(&parent, QStyleOptionViewItem(), cell));
            auto *combo = qobject_cast<QComboBox *>(editor.get());
            delegate.setEditorData(combo, cell);
            // Row 0 holds the second name in the sorted list and row 1 the first, so an editor
            // that simply kept its first entry would fail here.
            QCOMPARE(combo->currentData().toInt(), id);
            delegate.setModelData(combo, model.get(), cell);
            QCOMPARE(cell.data(Qt::UserRole).toInt(), id);
        }
        QCOMPARE(model->selectedWeights(), (WeightMap{{3, 5.0}, {7, 10.0}}));

        // Choosing in the trailing row's editor adds that coffee.
        const QModelIndex trailing = model->index(2, 1);
        std::unique_ptr<QWidget> editor(
            delegate.createEditor(&parent, QStyleOptionViewItem(), trailing));
        auto *combo = qobject_cast<QComboBox *>(editor.get());
        delegate.setEditorData(combo, trailing);
        // Nothing is preselected for the trailing row. A preselected entry would add a coffee as
        // soon as the editor was closed.
        QCOMPARE(combo->currentIndex(), -1);
        combo->setCurrentIndex(combo->findData(9));
        delegate.setModelData(combo, model.get(), trailing);
        QCOMPARE(model->rowCount(), 4);
        QCOMPARE(model->index(2, 1).data(Qt::UserRole).toInt(), 9);
    }

    // The delegate gets no items although the model has some, so the combo is empty and has no
    // current data. Writing that back must not create a row.
    void editorWithoutCoffeesAddsNothing()
    {
        GreenItemDelegate delegate;
        QWidget parent;
        const QModelIndex trailing = model->index(0, 1);
        std::unique_ptr<QWidget> editor(
            delegate.createEditor(&parent, QStyleOptionViewItem(), trailing));
        auto *combo = qobject_cast<QComboBox *>(editor.get());
        QCOMPARE(combo->count(), 0);
        delegate.setEditorData(combo, trailing);
        delegate.setModelData(combo, model.get(), trailing);
        QCOMPARE(model->rowCount(), 1);
    }

    // The names act as keys, so two ids with the same name give a single entry, and the later
    // table row wins. Just the id and name columns are present here, so the delegate has to manage
    // without stock and bag size.
    void aNameThatComesAgainKeepsTheLastId()
    {
        ResultTable table;
        table.columns = {"id", "name"};
        table.rows = {{1, "Same"}, {2, "Same"}};
        GreenItemDelegate delegate;
        delegate.setItems(table);
        QWidget parent;
        std::unique_ptr<QWidget> editor(
            delegate.createEditor(&parent, QStyleOptionViewItem(), model->index(0, 1)));
        auto *combo = qobject_cast<QComboBox *>(editor.get());
        QCOMPARE(combo->count(), 1);
        QCOMPARE(combo->itemData(0).toInt(), 2);
    }
};

int main(int argc, char **argv)
{
    // Built before the application object and destroyed after it. The order matters if the
    // application reads its surroundings at startup.
    TestEnvironment environment;
    // The delegate tests create widgets, which need a QApplication; a QCoreApplication would not
    // do.
    QApplication app(argc, argv);
    GreenSelectionTest test;
    // qExec() returns the number of failures, so the process ends with 0 when all tests pass.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_greenselection.moc"
