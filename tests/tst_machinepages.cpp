// The machine value pages (Roaster, Graphs, Translation): what each shows for
// a machine and what binding it and editing write into the settings store.
#include "Application.h"
#include "DeferredStoreWrite.h"
#include "GraphConfigPage.h"
#include "MachineSettings.h"
#include "NamedChild.h"
#include "RoasterConfigPage.h"
#include "RoasterConfigWidget.h"
#include "StoreSnapshot.h"
#include "TestEnvironment.h"
#include "TestMachine.h"
#include "TranslationConfigPage.h"
#include "WeightEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>
#include <functional>

using MS = MachineSettings;
using Texts = QMap<QString, QString>;

namespace {
// How the page meets the machine under test.
enum class Binding {
    FreshPage,   // the page's first machine
    AfterOther,  // bound to another machine (with the "previous" values) first
    // bindAs does only the first bind for this case; runBinding then removes the values and binds
    // a second time.
    SameAgain,   // bound to it, its values then removed behind the page's back
};
} // namespace

// Lets a test table column carry a Binding. The macro has to stand outside any namespace, which is
// why the unnamed one is closed before it and opened again after it.
Q_DECLARE_METATYPE(Binding)

namespace {

// An empty map writes nothing, so the group stays as TestMachine left it.
void store(const QString &group, const QVariantMap &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        TestMachine::set(group, it.key(), it.value());
}

// Takes the values by copy, so the caller's defaults stay intact for the next row. A key present
// in both maps gets the value from the changes, and a new key is added.
Texts with(Texts values, const Texts &changes)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        values.insert(it.key(), it.value());
    return values;
}

// Removes only the keys directly in the group. childKeys returns a finished list, so removing
// inside the loop does not disturb the iteration. With an empty kept name every key goes, which is
// what the translation page's test relies on.
void removeAllBut(const QString &group, const QString &kept)
{
    QSettings settings;
    settings.beginGroup(group);
    for (const QString &key : settings.childKeys())
        if (key != kept)
            settings.remove(key);
}

// On the graph page the object names equal the settings keys, so loops over graphAxisKeys can use
// one name for both the editor and the stored value.
template <typename W>
W *editor(QWidget *page, const char *name)
{
    return namedChild<W>(page, name);
}

// Replaces the spin box's text by typing, one key at a time.
void typeInto(QAbstractSpinBox *box, const QString &text)
{
    // Selecting the whole text makes the first key replace it. The box passes through each partial
    // value on the way: typing 75 gives 7 first.
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

// Binds the page to `machine` the way the row asks: `group` is the group the
// page edits, where the machine's values were stored.
template <typename Page>
void bindAs(Page &page, Binding binding, const QString &machine, const QString &otherMachine)
{
    // Binding the other machine first leaves its values in the editors. That matters because the
    // roaster and translation pages store a loaded value only where it changes what an editor
    // shows.
    if (binding == Binding::AfterOther)
        page.setKey(otherMachine);
    page.setKey(machine);
}

// Called first in each binding table, since Qt Test needs the columns before the rows. Each row
// must stream its values in this order: binding, previous, stored, shown, written.
void addBindingColumns()
{
    QTest::addColumn<Binding>("binding");
    QTest::addColumn<QVariantMap>("previous"); // the other machine's values
    QTest::addColumn<QVariantMap>("stored");   // the bound machine's values
    QTest::addColumn<Texts>("shown");
    QTest::addColumn<Texts>("written");        // the bound group afterwards
}
} // namespace

// The binding tables all run through runBinding, which compares the editors and the stored group
// after a bind. The other tests send keys and clicks to the editors and read the store back after
// them. The settings store is the state they share, so it is cleared before each of them.
class MachinePagesTest : public QObject
{
    Q_OBJECT

    // Runs one row of a binding table on a page editing `groupOf(machine)`.
    template <typename Page>
    void runBinding(const std::function<QString(const QString &)> &groupOf,
                    const std::function<Texts(Page &)> &shownOn, const QString &keptKey = QString())
    {
        QFETCH(Binding, binding);
        QFETCH(QVariantMap, previous);
        QFETCH(QVariantMap, stored);
        QFETCH(Texts, shown);
        QFETCH(Texts, written);

        TestMachine other("Other");
        // This name is the "Bound" that the expected tables list under "name".
        TestMachine machine("Bound");
        // Both groups are filled before the page exists, because the page reads the values when it
        // is bound.
        store(groupOf(other.key()), previous);
        store(groupOf(machine.key()), stored);

        Page page;
        bindAs(page, binding, machine.key(), other.key());
        if (binding == Binding::SameAgain) {
            // A page that keeps its screen still shows the removed values.
            removeAllBut(groupOf(machine.key()), keptKey);
            // The group holds at most the kept key at this point, so anything else found in it
            // afterwards was written by this second bind.
            page.setKey(machine.key());
        }
        QCOMPARE(shownOn(page), shown);
        // Screen and store are compared separately because they may differ: an interval stored as
        // 0 is shown as 1 and still stored as 0.
        QCOMPARE(StoreSnapshot::own(groupOf(machine.key())), written);
    }

    // Reads the editors and not the store. Numbers become plain text such as "2.5" or "1000", the
    // same form the stored values are compared in.
    static Texts roasterShown(RoasterConfigPage &page)
    {
        return {{"name", editor<QLineEdit>(&page, "machineName")->text()},
                {"databaseId", QString::number(editor<QSpinBox>(&page, "databaseId")->value())},
                {"minimumBatchWeight", QString::number(editor<WeightEdit>(&page, "minimumBatchWeight")->value())},
                {"minimumBatchUnit", editor<WeightEdit>(&page, "minimumBatchWeight")->unitText()},
                {"maximumBatchWeight", QString::number(editor<WeightEdit>(&page, "maximumBatchWeight")->value())},
                {"maximumBatchUnit", editor<WeightEdit>(&page, "maximumBatchWeight")->unitText()},
                {"measurementInterval", QString::number(editor<QSpinBox>(&page, "measurementInterval")->value())}};
    }

    // The checkbox is spelled "true" or "false" to match the text of the stored flag.
    static Texts translationShown(TranslationConfigPage &page)
    {
        return {{"column", editor<QLineEdit>(&page, "translationColumn")->text()},
                {"autoEnabled", editor<QCheckBox>(&page, "automaticTranslation")->isChecked() ? "true" : "false"},
                {"threshold", QString::number(editor<QSpinBox>(&page, "translationThreshold")->value())},
                {"skip", QString::number(editor<QSpinBox>(&page, "translationSkip")->value())}};
    }

    // The axis editors are found through the key table, so an axis key added there is checked here
    // too, provided its editor carries the key's name.
    static Texts graphShown(GraphConfigPage &page)
    {
        Texts shown;
        for (const MS::IntKey &key : MS::graphAxisKeys())
            shown.insert(key.name, QString::number(editor<QSpinBox>(&page, key.name)->value()));
        shown.insert("graphPenWidth", QString::number(editor<QDoubleSpinBox>(&page, "graphPenWidth")->value()));
        shown.insert("graphNoteRadius", QString::number(editor<QSpinBox>(&page, "graphNoteRadius")->value()));
        return shown;
    }

    // Axis defaults come from the key table, so changing one there needs no change here. The pen
    // width and the note radius are not in that table and are spelled out.
    static Texts graphDefaults()
    {
        Texts values;
        for (const MS::IntKey &key : MS::graphAxisKeys())
            values.insert(key.name, QString::number(key.shown));
        values.insert("graphPenWidth", "1");
        values.insert("graphNoteRadius", "3");
        return values;
    }

private Q_SLOTS:
    // Runs before every data row as well, so machines and values of an earlier row cannot show up
    // in a later one's group.
    void init() { TestEnvironment::clearSettings(); }

    void roasterPageBinding_data()
    {
        addBindingColumns();
        // What the page shows for a machine without stored values. This differs from a page that
        // was never bound, whose editors start at their own initial values.
        const Texts defaults{{"name", "Bound"},           {"databaseId", "0"},
                             {"minimumBatchWeight", "0"}, {"minimumBatchUnit", "Lb"},
                             {"maximumBatchWeight", "1000"}, {"maximumBatchUnit", "Lb"},
                             {"measurementInterval", "250"}};
        // A fresh page shows 0, 0 "Lb", 0 "Lb" and the interval's minimum 1:
        // only loaded values that differ from what an editor showed are written.
        QTest::newRow("empty group, fresh page")
            << Binding::FreshPage << QVariantMap{} << QVariantMap{} << defaults
            << Texts{{"name", "Bound"}, {"maximumBatchWeight", "1000"}, {"measurementInterval", "250"}};
        // 150 is cut to 99 and 5000 to 1000. Both move a fresh editor away from its start value,
        // so the cut values replace the stored ones. The unit and the 2.5 are in range and stay as
        // they were.
        QTest::newRow("out of range: clamped and written back")
            << Binding::FreshPage << QVariantMap{}
            << QVariantMap{{"databaseId", 150}, {"measurementInterval", 5000}, {"minimumBatchUnit", "g"},
                           {"minimumBatchWeight", 2.5}}
            << with(defaults, {{"databaseId", "99"}, {"measurementInterval", "1000"},
                               {"minimumBatchUnit", "g"}, {"minimumBatchWeight", "2.5"}})
            << Texts{{"name", "Bound"}, {"databaseId", "99"}, {"measurementInterval", "1000"},
                     {"minimumBatchUnit", "g"}, {"minimumBatchWeight", "2.5"},
                     {"maximumBatchWeight", "1000"}};
        // The editor already showed 1, so nothing changes and nothing is
        // written; the session takes the stored 0 to 1 itself.
        // Taken as absent: the defaults are shown, and written where the
        // editor changed.
        QTest::newRow("non-finite weights")
            << Binding::FreshPage << QVariantMap{}
            << QVariantMap{{"minimumBatchWeight", "nan"}, {"maximumBatchWeight", "inf"}} << defaults
            << Texts{{"name", "Bound"}, {"minimumBatchWeight", "nan"}, {"maximumBatchWeight", "1000"},
                     {"measurementInterval", "250"}};
        // Compare the 5000 in the row above: it moves the editor from 1 to 1000 and is replaced in
        // the store. Here the clamped value moves nothing, so only the name, the stored 0 and the
        // loaded maximum weight are in the group.
        QTest::newRow("interval below range on a fresh page")
            << Binding::FreshPage << QVariantMap{} << QVariantMap{{"measurementInterval", 0}}
            << with(defaults, {{"measurementInterval", "1"}})
            << Texts{{"name", "Bound"}, {"measurementInterval", "0"}, {"maximumBatchWeight", "1000"}};
        // The editors go from 5 to 0, from 500 to 1000 and from Kg to Lb, and those three are
        // written. The interval goes from 250 to 250, so it is missing from the written group.
        QTest::newRow("empty group after a machine with values")
            << Binding::AfterOther
            << QVariantMap{{"databaseId", 5}, {"maximumBatchWeight", 500.0}, {"maximumBatchUnit", "Kg"},
                           {"measurementInterval", 250}}
            << QVariantMap{} << defaults
            << Texts{{"name", "Bound"}, {"databaseId", "0"}, {"maximumBatchWeight", "1000"},
                     {"maximumBatchUnit", "Lb"}};
        // Only the interval changes, from 100 to 250. The maximum weight is not written as it
        // would be on a fresh page, because binding the other machine already brought its editor
        // to 1000.
        QTest::newRow("interval written only when the previous one differed")
            << Binding::AfterOther << QVariantMap{{"measurementInterval", 100}} << QVariantMap{} << defaults
            << Texts{{"name", "Bound"}, {"measurementInterval", "250"}};
        // The removed 7, g and 500 stay on the screen, since binding the machine already shown
        // does not reload it. Only the kept name is left in the group.
        QTest::newRow("same machine again writes nothing")
            << Binding::SameAgain << QVariantMap{}
            << QVariantMap{{"databaseId", 7}, {"maximumBatchUnit", "g"}, {"measurementInterval", 500}}
            << with(defaults, {{"databaseId", "7"}, {"maximumBatchUnit", "g"}, {"measurementInterval", "500"}})
            << Texts{{"name", "Bound"}};
    }
    void roasterPageBinding()
    {
        // The name is kept because it is stored in the same group as the page's own values;
        // without it the machine would lose its name along with them.
        runBinding<RoasterConfigPage>([](const QString &key) { return MS::machineGroup(key); },
                                      roasterShown, "name");
    }

    void translationPageBinding_data()
    {
        addBindingColumns();
        const Texts defaults{{"column", ""}, {"autoEnabled", "false"}, {"threshold", "300"}, {"skip", "90"}};
        // A fresh page already shows an empty column and an unchecked box, so only the two numbers
        // change and get stored.
        QTest::newRow("empty group, fresh page")
            << Binding::FreshPage << QVariantMap{} << QVariantMap{} << defaults
            << Texts{{"threshold", "300"}, {"skip", "90"}};
        QTest::newRow("out of range: clamped and written back")
            << Binding::FreshPage << QVariantMap{}
            << QVariantMap{{"threshold", 5000}, {"skip", -5}, {"autoEnabled", true}, {"column", "Bean"}}
            << Texts{{"column", "Bean"}, {"autoEnabled", "true"}, {"threshold", "999"}, {"skip", "0"}}
            // skip: the fresh editor showed 0 already
            << Texts{{"column", "Bean"}, {"autoEnabled", "true"}, {"threshold", "999"}, {"skip", "-5"}};
        // The threshold and the checkbox change and are written, while skip stays at 90. The
        // column goes from Env to empty on the screen, yet no "column" entry is expected: a bind
        // clears that field without storing it.
        QTest::newRow("empty group after a machine with values")
            << Binding::AfterOther
            << QVariantMap{{"threshold", 250}, {"autoEnabled", true}, {"column", "Env"}, {"skip", 90}}
            << QVariantMap{} << defaults << Texts{{"threshold", "300"}, {"autoEnabled", "false"}};
        // Nothing is kept in this group, so an empty result proves that the second bind stored
        // nothing at all.
        QTest::newRow("same machine again writes nothing")
            << Binding::SameAgain << QVariantMap{}
            << QVariantMap{{"threshold", 410}, {"autoEnabled", true}, {"column", "Bean"}, {"skip", 30}}
            << Texts{{"column", "Bean"}, {"autoEnabled", "true"}, {"threshold", "410"}, {"skip", "30"}}
            << Texts{};
    }
    void translationPageBinding()
    {
        // This page edits a group separate from the machine's own, one without a name entry, so no
        // key to keep is passed.
        runBinding<TranslationConfigPage>([](const QString &key) { return MS::translationGroup(key); },
                                          translationShown);
    }

    void graphPageBinding_data()
    {
        addBindingColumns();
        const Texts defaults = graphDefaults();
        // The graph page has no name editor, but its values share the group with the machine's
        // name. The stored group is therefore what is shown plus the name.
        const Texts withName = with(defaults, {{"name", "Bound"}});
        // Unlike the roaster page, this one stores every value on a bind, whether or not an editor
        // changed. The nineteen are the axis keys plus the pen width and the note radius.
        QTest::newRow("empty group: all nineteen written")
            << Binding::FreshPage << QVariantMap{} << QVariantMap{} << defaults << withName;
        // The nearest allowed values for the row below: 90 becomes 60, -500 becomes -200, 0
        // becomes 1, 4000 becomes 1000, 12.5 becomes 10 and 20 becomes 10.
        const Texts clamped{{"graphDuration", "60"}, {"graphMinRateC", "-200"}, {"graphUnitlessTick", "1"},
                            {"graphMaxTempF", "1000"}, {"graphPenWidth", "10"}, {"graphNoteRadius", "10"}};
        QTest::newRow("out of range: clamped and written back")
            << Binding::FreshPage << QVariantMap{}
            << QVariantMap{{"graphDuration", 90}, {"graphMinRateC", -500}, {"graphUnitlessTick", 0},
                           {"graphMaxTempF", 4000}, {"graphPenWidth", 12.5}, {"graphNoteRadius", 20}}
            << with(defaults, clamped) << with(withName, clamped);
        // The default of 1 is shown and also replaces the stored text. On the roaster page a
        // minimum weight of "nan" stays in the store, because there the editor does not change.
        QTest::newRow("non-finite pen width")
            << Binding::FreshPage << QVariantMap{} << QVariantMap{{"graphPenWidth", "nan"}}
            << defaults << withName;
        // Values in range come through unchanged, the half in 2.5 included, and the keys that were
        // not stored are filled in with their defaults.
        QTest::newRow("kept values and a pen width of one decimal")
            << Binding::FreshPage << QVariantMap{}
            << QVariantMap{{"graphMinTempC", 20}, {"graphPenWidth", 2.5}, {"graphDurationTickInterval", 1}}
            << with(defaults, {{"graphMinTempC", "20"}, {"graphPenWidth", "2.5"}, {"graphDurationTickInterval", "1"}})
            << with(withName, {{"graphMinTempC", "20"}, {"graphPenWidth", "2.5"}, {"graphDurationTickInterval", "1"}});
        // Binding the other machine has already put the defaults into every editor but the
        // duration's. They are still written to the new group, where the roaster page would skip
        // them.
        QTest::newRow("after a machine with the same values: all written again")
            << Binding::AfterOther << QVariantMap{{"graphDuration", 20}} << QVariantMap{} << defaults << withName;
        // Reloaded from the emptied group: defaults shown and all written.
        QTest::newRow("same machine again: reloaded and all written again")
            << Binding::SameAgain << QVariantMap{} << QVariantMap{{"graphRateTickF", 7}} << defaults
            << withName;
    }
    void graphPageBinding()
    {
        // The name survives the removal in the "same machine again" row, so it is still part of
        // the expected group there.
        runBinding<GraphConfigPage>([](const QString &key) { return MS::machineGroup(key); }, graphShown,
                                    "name");
    }

    void roasterPageWritesEveryKeystroke()
    {
        TestMachine other("Other");
        // Starts without a name, so that the first key typed gives exactly "A".
        TestMachine machine("");
        RoasterConfigPage page;
        // The page is bound to another machine first, so a write that went to the earlier group
        // would show up in the comparison near the end.
        page.setKey(other.key());
        page.setKey(machine.key());
        page.show();
        const QString group = machine.group();
        // Taken after the binds, because binding the other machine stores defaults in its group
        // too.
        const Texts otherBefore = StoreSnapshot::own(other.group());
        // Created after both binds, so that it counts only the two changes made by typing.
        QSignalSpy names(&page, &RoasterConfigPage::nameChanged);

        auto *name = editor<QLineEdit>(&page, "machineName");
        name->setFocus();
        QTest::keyClick(name, 'A');
        QCOMPARE(MS::read(group, MS::MachineName, MS::Default::Shown), QStringLiteral("A"));
        QTest::keyClick(name, 'B');
        QCOMPARE(MS::read(group, MS::MachineName, MS::Default::Shown), QStringLiteral("AB"));
        QCOMPARE(names.count(), 2);
        QCOMPARE(names.at(0).at(0).toString(), QStringLiteral("A"));
        QCOMPARE(names.at(1).at(0).toString(), QStringLiteral("AB"));

        auto *id = editor<QSpinBox>(&page, "databaseId");
        id->setFocus();
        // The box shows 0. Selecting it lets the 4 replace that digit, and the 2 is then appended
        // to give 42.
        id->selectAll();
        QTest::keyClick(id, '4');
        QCOMPARE(StoreSnapshot::own(group).value("databaseId"), QStringLiteral("4"));
        QTest::keyClick(id, '2');
        QCOMPARE(StoreSnapshot::own(group).value("databaseId"), QStringLiteral("42"));

        auto *interval = editor<QSpinBox>(&page, "measurementInterval");
        typeInto(interval, "75");
        QCOMPARE(StoreSnapshot::own(group).value("measurementInterval"), QStringLiteral("75"));
        // Stepping with the arrow key has to be stored just like typing: 75 becomes 76.
        QTest::keyClick(interval, Qt::Key_Up);
        QCOMPARE(StoreSnapshot::own(group).value("measurementInterval"), QStringLiteral("76"));

        auto *minimum = editor<WeightEdit>(&page, "minimumBatchWeight");
        // A WeightEdit combines a number box and a unit list, so the keys go to the box inside it.
        // The number and the unit are stored under separate keys.
        typeInto(minimum->findChild<QDoubleSpinBox *>(), "12");
        QCOMPARE(StoreSnapshot::own(group).value("minimumBatchWeight"), QStringLiteral("12"));
        auto *units = minimum->findChild<QComboBox *>();
        units->setFocus();
        // One entry down from Lb is Kg, so this depends on the order of the units in the list.
        QTest::keyClick(units, Qt::Key_Down);
        QCOMPARE(StoreSnapshot::own(group).value("minimumBatchUnit"), QStringLiteral("Kg"));
        auto *maximum = editor<WeightEdit>(&page, "maximumBatchWeight");
        typeInto(maximum->findChild<QDoubleSpinBox *>(), "80");
        QCOMPARE(StoreSnapshot::own(group).value("maximumBatchWeight"), QStringLiteral("80"));
        QCOMPARE(StoreSnapshot::own(group).value("maximumBatchUnit"), QString()); // never changed

        QCOMPARE(StoreSnapshot::own(other.group()), otherBefore);
        // What was typed is what the next bind shows.
        RoasterConfigPage again;
        // A new page has no editors left over from the typing, so what it shows must come from the
        // store.
        again.setKey(machine.key());
        QCOMPARE(roasterShown(again),
                 (Texts{{"name", "AB"}, {"databaseId", "42"}, {"minimumBatchWeight", "12"},
                        {"minimumBatchUnit", "Kg"}, {"maximumBatchWeight", "80"}, {"maximumBatchUnit", "Lb"},
                        {"measurementInterval", "76"}}));
    }

    void translationPageWritesEveryChange()
    {
        TestMachine machine;
        TranslationConfigPage page;
        page.setKey(machine.key());
        page.show();
        const QString group = MS::translationGroup(machine.key());

        auto *automatic = editor<QCheckBox>(&page, "automaticTranslation");
        // A checkbox reacts only on its indicator and label. Clicking close to the left edge hits
        // the indicator even when the layout makes the widget much wider than its text.
        QTest::mouseClick(automatic, Qt::LeftButton, {}, QPoint(4, automatic->height() / 2));
        QCOMPARE(StoreSnapshot::own(group).value("autoEnabled"), QStringLiteral("true"));
        // Unchecking stores an explicit "false" and does not remove the key.
        QTest::mouseClick(automatic, Qt::LeftButton, {}, QPoint(4, automatic->height() / 2));
        QCOMPARE(StoreSnapshot::own(group).value("autoEnabled"), QStringLiteral("false"));

        auto *column = editor<QLineEdit>(&page, "translationColumn");
        column->setFocus();
        QTest::keyClick(column, 'B');
        QCOMPARE(StoreSnapshot::own(group).value("column"), QStringLiteral("B"));
        QTest::keyClick(column, 'e');
        QCOMPARE(StoreSnapshot::own(group).value("column"), QStringLiteral("Be"));

        typeInto(editor<QSpinBox>(&page, "translationThreshold"), "41");
        QCOMPARE(StoreSnapshot::own(group).value("threshold"), QStringLiteral("41"));
        typeInto(editor<QSpinBox>(&page, "translationSkip"), "1000"); // the last key is refused
        QCOMPARE(StoreSnapshot::own(group).value("skip"), QStringLiteral("100"));

        // Another machine gets no "column" from the bind.
        TestMachine other("Other");
        page.setKey(other.key());
        QVERIFY(!StoreSnapshot::own(MS::translationGroup(other.key())).contains("column"));
        // The threshold goes from 41 to 300 and skip from 100 to 90, so both are stored. The
        // checkbox was already off again, so there is no autoEnabled entry.
        QCOMPARE(StoreSnapshot::own(MS::translationGroup(other.key())),
                 (Texts{{"threshold", "300"}, {"skip", "90"}}));
    }

    void graphPageWritesEveryKeystroke()
    {
        TestMachine machine;
        GraphConfigPage page;
        page.setKey(machine.key());
        page.show();
        const QString group = machine.group();

        auto *duration = editor<QSpinBox>(&page, "graphDuration");
        // The partial value counts: 3 is stored before the 5 turns it into 35.
        typeInto(duration, "3");
        QCOMPARE(StoreSnapshot::own(group).value("graphDuration"), QStringLiteral("3"));
        QTest::keyClick(duration, '5');
        QCOMPARE(StoreSnapshot::own(group).value("graphDuration"), QStringLiteral("35"));
        // The minus sign alone is not yet a number, so the box has to accept it as unfinished
        // input before -1 and then -12 can follow.
        typeInto(editor<QSpinBox>(&page, "graphMinRateF"), "-12");
        QCOMPARE(StoreSnapshot::own(group).value("graphMinRateF"), QStringLiteral("-12"));
        typeInto(editor<QDoubleSpinBox>(&page, "graphPenWidth"), "2.5");
        QCOMPARE(StoreSnapshot::own(group).value("graphPenWidth"), QStringLiteral("2.5"));
        typeInto(editor<QSpinBox>(&page, "graphNoteRadius"), "6");
        QCOMPARE(StoreSnapshot::own(group).value("graphNoteRadius"), QStringLiteral("6"));
        // Each editor writes its own key.
        for (const MS::IntKey &key : MS::graphAxisKeys()) {
            // Compared with the box's own value after the step, so the test needs no knowledge of
            // each axis's default. A box wired to another key would leave its own entry at the old
            // value.
            auto *box = editor<QSpinBox>(&page, key.name);
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Up);
            QCOMPARE(StoreSnapshot::own(group).value(key.name), QString::number(box->value()));
        }
    }

    // Pages that were never given a machine have no group to write to, so typing in their editors
    // must leave the whole store as it was.
    void unboundPagesWriteNothing()
    {
        TestMachine machine;
        // Taken after the machine is created, so its own entries belong to the expected state.
        const Texts before = StoreSnapshot::below();
        RoasterConfigPage roaster;
        GraphConfigPage graphs;
        TranslationConfigPage translation;
        // The casts give the three pages one common pointer type, which the braced list needs for
        // its element type to be deduced.
        for (QWidget *page : {static_cast<QWidget *>(&roaster), static_cast<QWidget *>(&graphs),
                              static_cast<QWidget *>(&translation)}) {
            page->show();
            for (QSpinBox *box : page->findChildren<QSpinBox *>()) {
                box->setFocus();
                QTest::keyClick(box, Qt::Key_Up);
            }
            for (QLineEdit *edit : page->findChildren<QLineEdit *>()) {
                // Each spin box has a line edit inside it. Those boxes were already exercised
                // above, so only the stand-alone text fields are typed into here.
                if (edit->parent() && qobject_cast<QAbstractSpinBox *>(edit->parent()))
                    continue;
                edit->setFocus();
                QTest::keyClick(edit, 'x');
            }
        }
        QCOMPARE(StoreSnapshot::below(), before);
    }

    // Every write of a file-backed store replaces the file; a bind that finds
    // every value stored already leaves the file alone.
    void bindingAShownMachineRewritesNothing()
    {
        TestMachine a("A");
        TestMachine b("B");
        // Gives A an interval other than the 250 that B gets by default, so each switch between
        // them really changes an editor.
        TestMachine::set(a.group(), "measurementInterval", 100);
        const auto fileId = [] { return StoreSnapshot::fileId(); };
        RoasterConfigWidget editor(a.key());
        // A first round lets both machines receive the defaults they lack. Only after that can a
        // bind find everything stored already.
        editor.setKey(b.key());
        editor.setKey(a.key());
        const auto before = fileId();
        const Texts stored = StoreSnapshot::below();
        editor.setKey(b.key());
        editor.setKey(a.key());
        editor.setKey(a.key());
        // The interval box went between 100 and 250 on these switches, yet each value matched what
        // was stored, so the file was not replaced even once.
        QCOMPARE(fileId(), before);
        QCOMPARE(StoreSnapshot::below(), stored);

        // A machine never shown gets its values, and a keystroke is written.
        TestMachine c("C");
        editor.setKey(c.key());
        QVERIFY(fileId() != before);
        // The editor last showed A with 100, so C's 250 counts as a change and is stored. The
        // maximum weight already stood at 1000 and is therefore not among the entries.
        QCOMPARE(StoreSnapshot::own(c.group()).size(), 1 + 19 + 1); // name, graphs, interval
        editor.show();
        auto *box = editor.findChild<QSpinBox *>("graphMaxTempC");
        // Read again here because binding C has just replaced the file, and only the keystroke's
        // own write should count.
        const auto beforeKey = fileId();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Up);
        DeferredStoreWrite::flushPending(); // a keystroke's write waits for the edits to pause
        QVERIFY(fileId() != beforeKey);
        QCOMPARE(StoreSnapshot::own(c.group()).value("graphMaxTempC"), QStringLiteral("251"));
    }
};

QUIREL_APPLICATION_TEST_MAIN(MachinePagesTest)
#include "tst_machinepages.moc"
