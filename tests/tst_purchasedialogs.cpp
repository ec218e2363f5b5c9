/*
 * Drives the coffee and fee line dialogs through their own widgets and checks the InvoiceItem each
 * one hands over when OK is clicked. A test first stores the wanted units in QSettings, then
 * builds a dialog from a line, types into its fields and collects the result from the itemAccepted
 * signal. The units have to be stored before the dialog exists, because it takes them up when it
 * is built. Settings are the state that could leak from one test to the next, so they are cleared
 * before each one. Delivered weights are in pounds and unit costs are per pound, whatever units
 * the dialog shows.
 */
#include "Application.h"
#include "CertificationEditor.h"
#include "DialogDriver.h"
#include "InvoiceItem.h"
#include "NumericEdit.h"
#include "OpenDialogs.h"
#include "PurchaseCoffeeItemDialog.h"
#include "PurchaseDialogDriver.h"
#include "PurchaseFeeItemDialog.h"
#include "TestEnvironment.h"
#include "UnitQuantityEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

#include <memory>

using namespace PurchaseDialogDriver;

namespace {
// The values double as indexes into the weight unit box: tests pass Kg to setCurrentIndex() and
// compare currentIndex() with it.
enum WeightUnit { Lb = 0, Kg = 1 };
// The order has to match both the cost unit box and the modes array in chooseUnits(), which is
// indexed with these values.
enum CostMode { Total = 0, PerLb = 1, PerKg = 2 };

// Builds a line that is complete enough for OK. The type keeps its default, 0, which is a coffee
// line.
InvoiceItem coffeeLine(double weight, double totalCost, double bags = 2.0)
{
    InvoiceItem line;
    line.name = QStringLiteral("Kenya AA");
    line.origin = QStringLiteral("Kenya");
    line.weight = weight;
    line.totalCost = totalCost;
    // The unit cost is per pound, so 110.0 for 22.0 lb gives 5.0. The weight must not be zero.
    line.unitCost = totalCost / weight;
    line.bags = bags;
    return line;
}

// Writes the text keys that the dialogs read, so call it before constructing one. Any weight unit
// other than Kg is stored as "Lb"; costMode must be 0 to 2, as it is used as an array index
// without a check.
void chooseUnits(int weightUnit, int costMode)
{
    QSettings settings;
    settings.setValue(QStringLiteral("InventoryWeightSelection"), weightUnit == Kg ? "Kg" : "Lb");
    const char *modes[] = {"Total", "PerLb", "PerKg"};
    settings.setValue(QStringLiteral("PurchaseCostModeSelection"), modes[costMode]);
}

// The line the dialog delivers when OK is clicked.
InvoiceItem acceptDialog(QDialog *dialog)
{
    // The string form of the signal is needed because the parameter is a plain QDialog, which has
    // no itemAccepted of its own. It lets one helper serve both the coffee and the fee dialog. The
    // spy has to exist before the click, or the emission would be missed.
    QSignalSpy accepted(dialog, SIGNAL(itemAccepted(InvoiceItem)));
    okButton(dialog)->click();
    // Clicking a disabled button does nothing, so a line that OK refuses ends up here too. The
    // default line is returned because at(0) on an empty spy would be out of range.
    if (accepted.size() != 1) {
        qWarning() << "itemAccepted emitted" << accepted.size() << "times";
        return InvoiceItem();
    }
    return accepted.at(0).at(0).value<InvoiceItem>();
}

// A field added to InvoiceItem has to be added here as well, or the round-trip tests will not
// notice when a dialog loses it.
bool sameLine(const InvoiceItem &a, const InvoiceItem &b)
{
    // Numbers compared exactly, not fuzzily.
    return a.type == b.type && a.name == b.name && a.weight == b.weight && a.unitCost == b.unitCost
           && a.totalCost == b.totalCost && a.bags == b.bags && a.origin == b.origin
           && a.decaf == b.decaf && a.decafMethod == b.decafMethod && a.reference == b.reference
           && a.region == b.region && a.producer == b.producer && a.grade == b.grade
           && a.milling == b.milling && a.drying == b.drying && a.certifications == b.certifications;
}

} // namespace

// Qt Test pairs each slot with the slot of the same name ending in _data and runs it once per row.
// The type in QFETCH must be the type given to addColumn, and so must each value streamed into a
// row.
class PurchaseDialogsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row. Tests that call no chooseUnits() therefore see the
    // dialogs' default units, and unitChoicesAreRemembered() can rely on both keys being absent.
    void init() { TestEnvironment::clearSettings(); }

    // Also runs after a test that failed and returned early, so an editor left open does not reach
    // the next test.
    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            widget->close();
        // A deleteLater() is normally carried out by the event loop, to which a test function does
        // not return. The pending deletions are delivered here by hand, with nullptr standing for
        // every receiver.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // QSignalSpy keeps signal arguments as QVariants, so acceptDialog() depends on this round trip
    // losing nothing.
    void invoiceItemTravelsInAVariant()
    {
        // Looking a type up by name finds only registered types, so this has to come first.
        InvoiceItem::registerMetaType();
        QVERIFY(QMetaType::fromName("InvoiceItem").isValid());
        const InvoiceItem fresh;
        QCOMPARE(fresh.type, 0);
        QCOMPARE(fresh.weight, 0.0);
        QVERIFY(!fresh.decaf);
        QVERIFY(fresh.certifications.isEmpty());
        InvoiceItem line = coffeeLine(22.0, 110.0);
        line.certifications = QStringList{QStringLiteral("Organic")};
        QVERIFY(sameLine(QVariant::fromValue(line).value<InvoiceItem>(), line));
    }

    void coffeeDialogLayout()
    {
        PurchaseCoffeeItemDialog dialog{InvoiceItem()};
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Purchase Coffee Item - Quirel"));
        auto *tabs = dialog.findChild<QTabWidget *>();
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Required"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Attributes"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("Certifications"));
        QCOMPARE(unitBox(&dialog, "weight")->count(), 2);
        QCOMPARE(unitBox(&dialog, "cost")->itemText(1), QStringLiteral("Per Lb"));
        // The item data is the key kept in the settings, the same "PerKg" that chooseUnits()
        // writes; the item text is only the label.
        QCOMPARE(unitBox(&dialog, "cost")->itemData(2).toString(), QStringLiteral("PerKg"));
        // With no certifications there is no row to act on, so both buttons start disabled.
        QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("editCertification"))->isEnabled());
        QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("deleteCertification"))->isEnabled());
    }

    // Fills one field at a time and checks OK after each. The cost is never touched: its initial 0
    // counts as complete, while 0 for the weight or the bags does not.
    void newLineEnablesOkOnlyWhenComplete()
    {
        PurchaseCoffeeItemDialog dialog{InvoiceItem()};
        QCOMPARE(quantityText(&dialog, "weight"), QStringLiteral("0"));
        QCOMPARE(quantityText(&dialog, "cost"), QStringLiteral("0"));
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("bags"))->text(), QStringLiteral("0"));
        QVERIFY(!okButton(&dialog)->isEnabled());
        type(&dialog, "name", QStringLiteral("Kenya AA"));
        QVERIFY(!okButton(&dialog)->isEnabled());
        type(&dialog, "origin", QStringLiteral("Kenya"));
        QVERIFY(!okButton(&dialog)->isEnabled());
        // The field works out sums, so 60+72 reads back as 132.
        typeQuantity(&dialog, "weight", QStringLiteral("60+72"));
        QCOMPARE(quantityText(&dialog, "weight"), QStringLiteral("132"));
        QVERIFY(!okButton(&dialog)->isEnabled());
        type(&dialog, "bags", QStringLiteral("2"));
        QVERIFY(okButton(&dialog)->isEnabled());
    }

    // The rows start from one complete line and vary it, mostly in a single field, so that a
    // failing row points to the rule that broke.
    void okNeedsACompleteLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("weight");
        QTest::addColumn<int>("costMode");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("bags");
        QTest::addColumn<bool>("enabled");
        const QString n = QStringLiteral("Kenya AA");
        const QString o = QStringLiteral("Kenya");
        // The enum values are cast because the column was declared as int, and streaming the enum
        // type itself would not match it.
        QTest::newRow("complete") << n << o << "132" << int(Total) << "300" << "2" << true;
        QTest::newRow("cost 0") << n << o << "132" << int(Total) << "0" << "2" << true;
        QTest::newRow("negative cost") << n << o << "132" << int(Total) << "-5" << "2" << true;
        QTest::newRow("no name") << QString() << o << "132" << int(Total) << "300" << "2" << false;
        QTest::newRow("no origin") << n << QString() << "132" << int(Total) << "300" << "2" << false;
        QTest::newRow("weight 0") << n << o << "0" << int(Total) << "300" << "2" << false;
        QTest::newRow("negative weight") << n << o << "-1" << int(Total) << "300" << "2" << false;
        QTest::newRow("bags 0") << n << o << "132" << int(Total) << "300" << "0" << false;
        QTest::newRow("bags not a number") << n << o << "132" << int(Total) << "300" << "two" << false;
        QTest::newRow("cost not a number") << n << o << "132" << int(Total) << "x" << "2" << false;
        QTest::newRow("weight inf") << n << o << "inf" << int(Total) << "300" << "2" << false;
        QTest::newRow("cost nan") << n << o << "132" << int(Total) << "nan" << "2" << false;
        // Numbers that do not convert are none, never what their digits add up to.
        QTest::newRow("weight overflowing with a signed exponent")
            << n << o << "1e+400" << int(Total) << "300" << "2" << false;
        // 1e-400 is smaller than a double can hold. It is refused rather than rounded to 0, even
        // though a typed 0 is a valid cost.
        QTest::newRow("cost underflowing") << n << o << "132" << int(Total) << "1e-400" << "2" << false;
        // The largest double is about 1.8e308, so this is just out of range.
        QTest::newRow("bags overflowing") << n << o << "132" << int(Total) << "300" << "2E+308" << false;
        QTest::newRow("bags infinite by division") << n << o << "132" << int(Total) << "300" << "1/0"
                                                    << false;
        // Each field is valid by itself, but 1e300 lb at 1e300 per lb makes a total of 1e600,
        // which is infinite as a double. The check therefore has to cover derived figures too.
        QTest::newRow("total overflows") << n << o << "1e300" << int(PerLb) << "1e300" << "2" << false;
        // Again only the derived figure fails: 1e300 lb in 1e-300 bags would be 1e600 lb a bag.
        QTest::newRow("bags so few the bag size overflows")
            << n << o << "1e300" << int(Total) << "1" << "1e-300" << false;
    }
    void okNeedsACompleteLine()
    {
        QFETCH(QString, name);
        QFETCH(QString, origin);
        QFETCH(QString, weight);
        QFETCH(int, costMode);
        QFETCH(QString, cost);
        QFETCH(QString, bags);
        QFETCH(bool, enabled);
        chooseUnits(Lb, costMode);
        PurchaseCoffeeItemDialog dialog{InvoiceItem()};
        type(&dialog, "name", name);
        type(&dialog, "origin", origin);
        typeQuantity(&dialog, "weight", weight);
        typeQuantity(&dialog, "cost", cost);
        type(&dialog, "bags", bags);
        QCOMPARE(okButton(&dialog)->isEnabled(), enabled);
        if (!enabled) {
            // Return in a field cannot slip past the check either.
            QSignalSpy accepted(&dialog, &PurchaseCoffeeItemDialog::itemAccepted);
            // Called on the dialog directly, so the disabled button plays no part and accept() has
            // to make the check itself.
            dialog.accept();
            QCOMPARE(accepted.size(), 0);
        }
    }

    // Keys typed into one field, with no editing finished: OK follows at
    // once, both ways.
    void okFollowsTheFieldsAsTheyAreTyped_data()
    {
        // "enabled" is the state of OK after the typing; before it, OK must be in the opposite
        // state.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("bags typed last") << "bags" << "0" << "2" << true;
        QTest::newRow("weight typed last") << "weight" << "0" << "132" << true;
        QTest::newRow("bags typed away") << "bags" << "2" << "x" << false;
        QTest::newRow("weight typed away") << "weight" << "132" << "-" << false;
        QTest::newRow("cost typed away") << "cost" << "300" << "+" << false;
    }
    // Only the field under test gets the "before" value. The others get valid numbers, so that
    // field alone decides about OK.
    void okFollowsTheFieldsAsTheyAreTyped()
    {
        QFETCH(QString, field);
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        chooseUnits(Lb, Total);
        PurchaseCoffeeItemDialog dialog{InvoiceItem()};
        dialog.show();
        type(&dialog, "name", QStringLiteral("Kenya AA"));
        type(&dialog, "origin", QStringLiteral("Kenya"));
        const QByteArray name = field.toLatin1();
        for (const char *quantity : {"weight", "cost"})
            typeQuantity(&dialog, quantity, name == quantity ? before : QStringLiteral("300"));
        type(&dialog, "bags", name == "bags" ? before : QStringLiteral("2"));
        // Confirms the opposite starting state, without which the last check could pass with OK
        // never having changed.
        QCOMPARE(okButton(&dialog)->isEnabled(), !enabled);

        auto *unitField = dialog.findChild<UnitQuantityEdit *>(field);
        // Weight and cost are compound widgets with the entry inside them, while bags is a line
        // edit that carries the name itself.
        QLineEdit *entry = unitField ? unitField->findChild<NumericEdit *>()
                                     : dialog.findChild<QLineEdit *>(field);
        QVERIFY(entry);
        QSignalSpy finished(entry, &QLineEdit::editingFinished);
        // Selecting all makes the typed text replace the old 0. In the other rows the cursor goes
        // to the end, so the text is appended: 2 becomes 2x, 132 becomes 132- and 300 becomes
        // 300+, none of which is a complete number.
        if (enabled)
            entry->selectAll();
        else
            entry->end(false);
        QTest::keyClicks(entry, typed);
        // No editingFinished yet, so the change of OK below can only come from the keystrokes.
        QCOMPARE(finished.size(), 0);
        QCOMPARE(okButton(&dialog)->isEnabled(), enabled);
    }

    // All rows but the last describe one purchase, 22 lb for 110, entered in different units. The
    // factor is 2.2 lb per kg: 10 kg is 22 lb, and 11 per kg is 11 / 2.2 = 5 per lb, which times
    // 22 gives 110.
    void unitsConvertToPoundsAndCosts_data()
    {
        QTest::addColumn<int>("weightUnit");
        QTest::addColumn<QString>("weight");
        QTest::addColumn<int>("costMode");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<double>("pounds");
        QTest::addColumn<double>("totalCost");
        QTest::addColumn<double>("unitCost");
        QTest::newRow("Kg, total") << int(Kg) << "10" << int(Total) << "110" << 22.0 << 110.0 << 5.0;
        QTest::newRow("Lb, per Lb") << int(Lb) << "22" << int(PerLb) << "5" << 22.0 << 110.0 << 5.0;
        QTest::newRow("Lb, per Kg") << int(Lb) << "22" << int(PerKg) << "11" << 22.0 << 110.0 << 5.0;
        QTest::newRow("Kg, per Kg") << int(Kg) << "10" << int(PerKg) << "11" << 22.0 << 110.0 << 5.0;
        QTest::newRow("Kg, per Lb") << int(Kg) << "10" << int(PerLb) << "5" << 22.0 << 110.0 << 5.0;
        QTest::newRow("Lb, total") << int(Lb) << "132" << int(Total) << "300" << 132.0 << 300.0
                                   << 300.0 / 132.0;
    }
    void unitsConvertToPoundsAndCosts()
    {
        QFETCH(int, weightUnit);
        QFETCH(QString, weight);
        QFETCH(int, costMode);
        QFETCH(QString, cost);
        QFETCH(double, pounds);
        QFETCH(double, totalCost);
        QFETCH(double, unitCost);
        chooseUnits(weightUnit, costMode);
        PurchaseCoffeeItemDialog dialog{InvoiceItem()};
        type(&dialog, "name", QStringLiteral("Kenya AA"));
        type(&dialog, "origin", QStringLiteral("Kenya"));
        typeQuantity(&dialog, "weight", weight);
        typeQuantity(&dialog, "cost", cost);
        type(&dialog, "bags", QStringLiteral("2"));
        const InvoiceItem line = acceptDialog(&dialog);
        QCOMPARE(line.type, 0);
        // QCOMPARE compares doubles with a small tolerance, so rounding in the conversion does not
        // matter here, unlike in sameLine().
        QCOMPARE(line.weight, pounds);
        QCOMPARE(line.totalCost, totalCost);
        QCOMPARE(line.unitCost, unitCost);
        QCOMPARE(line.bags, 2.0);
    }

    // The reverse of the conversion above: the stored 22 lb shows as 22 / 2.2 = 10 kg, and the
    // stored 5 per lb as 5 * 2.2 = 11 per kg.
    void reopenedLineShowsItsUnits_data()
    {
        QTest::addColumn<int>("weightUnit");
        QTest::addColumn<int>("costMode");
        QTest::addColumn<QString>("weight");
        QTest::addColumn<QString>("cost");
        QTest::newRow("Lb, total") << int(Lb) << int(Total) << "22" << "110";
        QTest::newRow("Kg, per Lb") << int(Kg) << int(PerLb) << "10" << "5";
        QTest::newRow("Kg, per Kg") << int(Kg) << int(PerKg) << "10" << "11";
    }
    void reopenedLineShowsItsUnits()
    {
        QFETCH(int, weightUnit);
        QFETCH(int, costMode);
        QFETCH(QString, weight);
        QFETCH(QString, cost);
        chooseUnits(weightUnit, costMode);
        PurchaseCoffeeItemDialog dialog{coffeeLine(22.0, 110.0)};
        QCOMPARE(quantityText(&dialog, "weight"), weight);
        QCOMPARE(quantityText(&dialog, "cost"), cost);
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("bags"))->text(), QStringLiteral("2"));
    }

    // Crosses both weight units with the three cost modes, which makes six rows.
    void reopenedLineStoresBackExactly_data()
    {
        QTest::addColumn<int>("weightUnit");
        QTest::addColumn<int>("costMode");
        for (int unit : {Lb, Kg}) {
            for (int mode : {Total, PerLb, PerKg})
                QTest::addRow("unit %d, mode %d", unit, mode) << unit << mode;
        }
    }
    // A line opened and accepted without an edit must come back bit for bit. Reading the numbers
    // back from the text shown would not ensure that, since dividing by 2.2 and multiplying again
    // can change the last digits.
    void reopenedLineStoresBackExactly()
    {
        QFETCH(int, weightUnit);
        QFETCH(int, costMode);
        chooseUnits(weightUnit, costMode);
        // More digits than six, and numbers that do not survive a trip
        // through kilograms.
        InvoiceItem line = coffeeLine(1234.5678901234, 987.6543210987, 3.0000001);
        line.decaf = true;
        line.decafMethod = QStringLiteral("Swiss Water");
        line.reference = QStringLiteral("KE-1");
        line.drying = QStringLiteral("Raised beds");
        line.certifications = QStringList{QStringLiteral("Organic"), QStringLiteral("Fair Trade")};
        PurchaseCoffeeItemDialog dialog{line};
        QVERIFY(okButton(&dialog)->isEnabled());
        const InvoiceItem stored = acceptDialog(&dialog);
        // Seventeen significant digits tell any two doubles apart, so the message shows even a
        // difference in the last bit.
        QVERIFY2(sameLine(stored, line), qPrintable(QStringLiteral("%1 %2 %3 %4")
                                                        .arg(stored.weight, 0, 'g', 17)
                                                        .arg(stored.totalCost, 0, 'g', 17)
                                                        .arg(stored.unitCost, 0, 'g', 17)
                                                        .arg(stored.bags, 0, 'g', 17)));
        // In kilograms the field shows a converted number, so the stored digits can be expected
        // only in pounds.
        if (weightUnit == Lb) // shown as it is stored, not to six digits
            QCOMPARE(quantityText(&dialog, "weight"), QStringLiteral("1234.5678901234"));
    }

    // The dialog opens showing 10 kg at 11 per kg. With 20 kg typed, the line becomes 44 lb at 5
    // per lb, so the total has to be worked out afresh as 220 and the stored 110 must not survive.
    void anEditedFieldIsReadInItsUnit()
    {
        chooseUnits(Kg, PerKg);
        PurchaseCoffeeItemDialog dialog{coffeeLine(22.0, 110.0)};
        // Only the weight changes: the price per kilogram shown still holds.
        typeQuantity(&dialog, "weight", QStringLiteral("20"));
        const InvoiceItem line = acceptDialog(&dialog);
        QCOMPARE(line.weight, 44.0);
        QCOMPARE(line.totalCost, 220.0);
        QCOMPARE(line.unitCost, 5.0);
    }

    // Picking another unit reinterprets the number instead of converting it: 22 lb becomes 22 kg,
    // delivered as 48.4 lb. The unit change must count as an edit although the text stays the
    // same, or the stored weight would be returned.
    void changingAUnitKeepsTheNumber()
    {
        chooseUnits(Lb, Total);
        PurchaseCoffeeItemDialog dialog{coffeeLine(22.0, 110.0)};
        unitBox(&dialog, "weight")->setCurrentIndex(Kg);
        QCOMPARE(quantityText(&dialog, "weight"), QStringLiteral("22"));
        const InvoiceItem line = acceptDialog(&dialog);
        QCOMPARE(line.weight, 22.0 * 2.2);
        QCOMPARE(line.totalCost, 110.0);
    }

    void decafMethodOnlyWithDecaf()
    {
        PurchaseCoffeeItemDialog dialog{coffeeLine(22.0, 110.0)};
        type(&dialog, "decafMethod", QStringLiteral("Swiss Water"));
        // Ticking neither enables nor clears the method field.
        QVERIFY(dialog.findChild<QLineEdit *>(QStringLiteral("decafMethod"))->isEnabled());
        // The box is still unticked here, so the method that was typed is dropped on delivery.
        InvoiceItem line = acceptDialog(&dialog);
        QVERIFY(!line.decaf);
        QVERIFY(line.decafMethod.isEmpty());

        PurchaseCoffeeItemDialog decaf{coffeeLine(22.0, 110.0)};
        type(&decaf, "decafMethod", QStringLiteral("Swiss Water"));
        decaf.findChild<QCheckBox *>(QStringLiteral("decaf"))->setChecked(true);
        line = acceptDialog(&decaf);
        QVERIFY(line.decaf);
        QCOMPARE(line.decafMethod, QStringLiteral("Swiss Water"));
    }

    // The inner block destroys the first dialog before the settings are read, so the checks hold
    // whether the choice is saved on selection, on closing or on destruction.
    void unitChoicesAreRemembered()
    {
        {
            PurchaseCoffeeItemDialog dialog{InvoiceItem()};
            // Restoring the units writes nothing.
            QVERIFY(!QSettings().contains(QStringLiteral("InventoryWeightSelection")));
            QVERIFY(!QSettings().contains(QStringLiteral("PurchaseCostModeSelection")));
            unitBox(&dialog, "weight")->setCurrentIndex(Kg);
            unitBox(&dialog, "cost")->setCurrentIndex(PerKg);
            dialog.reject(); // remembered whether accepted or not
        }
        QCOMPARE(QSettings().value(QStringLiteral("InventoryWeightSelection")).toString(),
                 QStringLiteral("Kg"));
        QCOMPARE(QSettings().value(QStringLiteral("PurchaseCostModeSelection")).toString(),
                 QStringLiteral("PerKg"));
        PurchaseCoffeeItemDialog next{InvoiceItem()};
        QCOMPARE(unitBox(&next, "weight")->currentIndex(), int(Kg));
        QCOMPARE(unitBox(&next, "cost")->currentIndex(), int(PerKg));
    }

    // A stored key that matches no item leaves the box without a selection, index -1, and a new
    // line's fields empty. With an existing line the weight still shows in pounds, but the cost is
    // blank and keeps OK disabled until one is typed. That number is then taken as the total, so
    // 50 is delivered as a total cost of 50.
    void unknownStoredUnitsReadAsPoundsAndTotal()
    {
        QSettings().setValue(QStringLiteral("InventoryWeightSelection"), QStringLiteral("Stone"));
        QSettings().setValue(QStringLiteral("PurchaseCostModeSelection"), QStringLiteral("Each"));
        PurchaseCoffeeItemDialog fresh{InvoiceItem()};
        QCOMPARE(unitBox(&fresh, "weight")->currentIndex(), -1);
        QCOMPARE(unitBox(&fresh, "cost")->currentIndex(), -1);
        QVERIFY(quantityText(&fresh, "weight").isEmpty());
        QVERIFY(quantityText(&fresh, "cost").isEmpty());

        PurchaseCoffeeItemDialog dialog{coffeeLine(22.0, 110.0)};
        QCOMPARE(quantityText(&dialog, "weight"), QStringLiteral("22"));
        QVERIFY(quantityText(&dialog, "cost").isEmpty());
        QVERIFY(!okButton(&dialog)->isEnabled());
        typeQuantity(&dialog, "cost", QStringLiteral("50"));
        const InvoiceItem line = acceptDialog(&dialog);
        QCOMPARE(line.weight, 22.0);
        QCOMPARE(line.totalCost, 50.0);
    }

    // The line is complete and OK would deliver it, so the absence of the signal is due to Cancel
    // and not to a missing value.
    void cancelDeliversNothing()
    {
        PurchaseCoffeeItemDialog dialog{coffeeLine(22.0, 110.0)};
        QSignalSpy accepted(&dialog, &PurchaseCoffeeItemDialog::itemAccepted);
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(accepted.size(), 0);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // Takes one list through adding, editing and deleting. The editor does not block: click()
    // returns while it is open, which is why the test can look it up afterwards and change the
    // list underneath it.
    void certificationsAreEnteredEditedAndDeleted()
    {
        InvoiceItem line = coffeeLine(22.0, 110.0);
        line.certifications = QStringList{QStringLiteral("Organic")};
        PurchaseCoffeeItemDialog dialog{line};
        dialog.show();
        auto *view = dialog.findChild<QListView *>(QStringLiteral("certifications"));
        auto *edit = dialog.findChild<QPushButton *>(QStringLiteral("editCertification"));
        auto *remove = dialog.findChild<QPushButton *>(QStringLiteral("deleteCertification"));
        QAbstractItemModel *model = view->model();
        QCOMPARE(model->rowCount(), 1);

        dialog.findChild<QPushButton *>(QStringLiteral("newCertification"))->click();
        CertificationEditor *editor = DialogDriver::shown<CertificationEditor>();
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Item Certification - Quirel"));
        // The editor has the same kind of check as the dialog: OK stays disabled until there is a
        // name.
        QVERIFY(!okButton(editor)->isEnabled()); // no empty name
        type(editor, "certificationName", QStringLiteral("Fair Trade"));
        QVERIFY(okButton(editor)->isEnabled());
        okButton(editor)->click();
        // The list changes as soon as the editor is accepted, before the dialog itself is.
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("Fair Trade"));

        view->setCurrentIndex(model->index(1, 0));
        QVERIFY(edit->isEnabled());
        QVERIFY(remove->isEnabled());
        edit->click();
        // Edit opens an editor of its own, so the pointer to the earlier one must not be used
        // again.
        editor = DialogDriver::shown<CertificationEditor>();
        QCOMPARE(editor->findChild<QLineEdit *>()->text(), QStringLiteral("Fair Trade"));
        // The row above goes while the editor is open: the edit follows its row.
        model->removeRow(0);
        // Removing row 0 has moved "Fair Trade" from row 1 to row 0. An editor that remembered the
        // number 1 would now point past the end of the list.
        type(editor, "certificationName", QStringLiteral("Fairtrade"));
        okButton(editor)->click();
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Fairtrade"));

        view->setCurrentIndex(model->index(0, 0));
        remove->click();
        QCOMPARE(model->rowCount(), 0);
        // Deleting the last row leaves nothing selected, which has to disable both buttons again.
        QVERIFY(!edit->isEnabled());
        QVERIFY(!remove->isEnabled());
        QVERIFY(acceptDialog(&dialog).certifications.isEmpty());
    }

    // The row being edited is deleted, and "Rainforest" moves up into its place at row 0. An
    // editor that kept only the row number would rename it to "Bird Friendly"; instead the edit is
    // dropped.
    void anEditOfADeletedCertificationOverwritesNothing()
    {
        InvoiceItem line = coffeeLine(22.0, 110.0);
        line.certifications = QStringList{QStringLiteral("Organic"), QStringLiteral("Rainforest")};
        PurchaseCoffeeItemDialog dialog{line};
        dialog.show();
        auto *view = dialog.findChild<QListView *>(QStringLiteral("certifications"));
        QAbstractItemModel *model = view->model();
        view->setCurrentIndex(model->index(0, 0));
        dialog.findChild<QPushButton *>(QStringLiteral("editCertification"))->click();
        CertificationEditor *editor = DialogDriver::shown<CertificationEditor>();
        model->removeRow(0);
        type(editor, "certificationName", QStringLiteral("Bird Friendly"));
        okButton(editor)->click();
        QCOMPARE(acceptDialog(&dialog).certifications, QStringList{QStringLiteral("Rainforest")});
    }

    // Two editors are open together and are accepted in reverse order, and each must add an entry
    // of its own. Only the number of entries is checked, not their order.
    void severalCertificationEditorsAtOnce()
    {
        PurchaseCoffeeItemDialog dialog{coffeeLine(22.0, 110.0)};
        dialog.show();
        auto *newButton = dialog.findChild<QPushButton *>(QStringLiteral("newCertification"));
        newButton->click();
        newButton->click();
        // Both pointers are collected before either editor is accepted, while the two are still
        // open.
        const QList<CertificationEditor *> editors = OpenDialogs::of<CertificationEditor>();
        QCOMPARE(editors.size(), 2);
        type(editors.at(1), "certificationName", QStringLiteral("Second"));
        okButton(editors.at(1))->click();
        type(editors.at(0), "certificationName", QStringLiteral("First"));
        okButton(editors.at(0))->click();
        QCOMPARE(acceptDialog(&dialog).certifications.size(), 2);
    }

    // A fee needs only a name, as its cost of 0 is accepted. The amount goes into the total cost
    // alone, and weight, unit cost and bags stay 0.
    void feeDialog()
    {
        InvoiceItem fee;
        fee.type = InvoiceItem::FeeLine;
        PurchaseFeeItemDialog dialog{fee};
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Purchase Fee Item - Quirel"));
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("cost"))->text(), QStringLiteral("0"));
        QVERIFY(!okButton(&dialog)->isEnabled());
        type(&dialog, "name", QStringLiteral("Shipping"));
        QVERIFY(okButton(&dialog)->isEnabled());
        // The cost field of a fee works out sums as well, so 20+5 is delivered as 25.
        type(&dialog, "cost", QStringLiteral("20+5"));
        const InvoiceItem line = acceptDialog(&dialog);
        QCOMPARE(line.type, 1);
        QCOMPARE(line.name, QStringLiteral("Shipping"));
        QCOMPARE(line.totalCost, 25.0);
        QCOMPARE(line.weight, 0.0);
        QCOMPARE(line.unitCost, 0.0);
        QCOMPARE(line.bags, 0.0);
    }

    void feeDialogReopensExactlyAndRefusesNonNumbers()
    {
        InvoiceItem fee;
        fee.type = InvoiceItem::FeeLine;
        fee.name = QStringLiteral("Handling");
        fee.totalCost = 12.3456789012345;
        PurchaseFeeItemDialog dialog{fee};
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("cost"))->text(),
                 QStringLiteral("12.3456789012345"));
        // Text that is no usable number stays as it was typed and only disables OK. The list
        // covers words, non-finite values, overflow with either sign and underflow.
        for (const char *text : {"nan", "inf", "twelve", "1e+400", "-1e+400", "1e-400"}) {
            type(&dialog, "cost", QString::fromLatin1(text));
            QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("cost"))->text(), QString::fromLatin1(text));
            QVERIFY2(!okButton(&dialog)->isEnabled(), text);
        }
        // Typing the original digits again must give the very same double, because sameLine()
        // allows no tolerance.
        type(&dialog, "cost", QStringLiteral("12.3456789012345"));
        QVERIFY(sameLine(acceptDialog(&dialog), fee));
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included below; without
// it the functions that Q_OBJECT declares would be undefined at link time.
QUIREL_APPLICATION_TEST_MAIN(PurchaseDialogsTest)
#include "tst_purchasedialogs.moc"
