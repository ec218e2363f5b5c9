// The machine pages that keep lists: controls with the button dialog, ranges
// with the range dialog, and the series colours of the graph page with their
// dialog. What each shows, and what its dialogs write on Ok (nothing on
// Cancel), also when the page or the machine goes while a dialog is open.
#include "Application.h"
#include "ButtonDialog.h"
#include "ColorButton.h"
#include "ComponentModel.h"
#include "ControlConfigPage.h"
#include "GraphConfigPage.h"
#include "GraphWidget.h"
#include "LogCapture.h"
#include "MachineSettings.h"
#include "NamedChild.h"
#include "OpenDialogs.h"
#include "RangeConfigPage.h"
#include "RangeSettings.h"
#include "RangeSettingsDialog.h"
#include "Roaster.h"
#include "RoasterConfigWindow.h"
#include "SeriesColorDialog.h"
#include "StoreSnapshot.h"
#include "TestEnvironment.h"
#include "TestMachine.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>
#include <functional>
#include <memory>

using MS = MachineSettings;
using Texts = QMap<QString, QString>;
using Ok = QDialogButtonBox::StandardButton;

namespace {
// Reads the model behind the view, so the result does not depend on scrolling or on which rows are
// painted.
QStringList rowTexts(const QListView *list)
{
    QStringList texts;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        texts.append(list->model()->index(row, 0).data().toString());
    return texts;
}

// Clicks the first row, then control-clicks the others.
void clickRows(QListView *list, const QList<int> &rows)
{
    // The clicks are aimed at row positions inside the viewport, so the page has to be shown
    // first. The plain first click replaces an earlier selection; the control-clicks add to it.
    for (int i = 0; i < rows.size(); ++i) {
        const QRect rect = list->visualRect(list->model()->index(rows.at(i), 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                          rect.center());
    }
}

void activateRow(QListView *list, int row)
{
    // Return acts on the current row of the focused list, so focus and current index are set
    // before the key is sent.
    list->setFocus();
    list->setCurrentIndex(list->model()->index(row, 0));
    QTest::keyClick(list, Qt::Key_Return);
}

template <typename W>
W *child(QWidget *parent, const char *name)
{
    return namedChild<W>(parent, name);
}

template <typename Dialog>
QList<QDialog *> dialogsOf()
{
    // Widens the typed pointers to QDialog so that the three dialog classes fit the one signature
    // held in ListKind::dialogs.
    QList<QDialog *> open;
    for (auto *dialog : OpenDialogs::of<Dialog>())
        open.append(dialog);
    return open;
}

void retype(QLineEdit *edit, const QString &text)
{
    // The selected text is replaced by the first key typed. An empty text sends no key and would
    // leave the old content in place.
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Picks an entry of a combo box by keyboard, as the operator does.
void choose(QComboBox *combo, int index)
{
    // The index must lie between 0 and the last entry: the arrow keys stop at either end, so a
    // loop aiming past it would not finish.
    combo->setFocus();
    while (combo->currentIndex() < index)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index)
        QTest::keyClick(combo, Qt::Key_Up);
}

QStringList rangeNames(const QString &machineKey)
{
    // Taken from the settings in list order, not from a page, so that a test can compare what was
    // written with what is shown.
    QStringList names;
    for (const MS::NamedEntry &entry : MS::namedEntries(machineKey, MS::Entry::Range))
        names.append(entry.name);
    return names;
}

QStringList controlNames(const QString &machineKey)
{
    // The counterpart of rangeNames() for controls. Duplicate names are kept, since entries are
    // told apart by key and not by name.
    QStringList names;
    for (const MS::NamedEntry &entry : MS::namedEntries(machineKey, MS::Entry::Control))
        names.append(entry.name);
    return names;
}

// A page that keeps a list, with what the test needs to drive it.
struct ListKind
{
    // Returns a new page without a parent; the caller owns it.
    std::function<QWidget *()> makePage;
    // Takes a page from makePage() of the same kind only, because the implementations cast it with
    // static_cast and check nothing.
    std::function<void(QWidget *, const QString &)> bind;
    // Opens the dialog for a new entry through the page's own action or button. It returns with
    // the dialog still open, and the test answers it later.
    std::function<void(QWidget *)> openNew;
    // The open dialogs of this kind's class, whichever page opened them.
    std::function<QList<QDialog *>()> dialogs;
    std::function<QStringList(const QString &)> listed; // names stored for a machine
    QString newName;                                    // what an unchanged new entry is called
    // Object name of the page's QListView.
    const char *listName;
    std::function<void(TestMachine &, const QString &)> addStored; // behind the page's back
};

ListKind controlKind()
{
    // The values fill ListKind in the order of its fields, here and in the two functions below.
    // Moving a field means moving its value in all three.
    return {[] { return new ControlConfigPage; },
            [](QWidget *page, const QString &key) { static_cast<ControlConfigPage *>(page)->setKey(key); },
            [](QWidget *page) { page->findChild<QAction *>("newButton")->trigger(); },
            dialogsOf<ButtonDialog>,
            controlNames, QStringLiteral("Button"), "controlList",
            [](TestMachine &machine, const QString &name) {
                // addControl() takes type, text and note and returns the settings group; the name
                // is a separate value set afterwards in that group.
                TestMachine::set(machine.addControl("Button", name, name), "name", name);
            }};
}

ListKind rangeKind()
{
    // The new button is clicked with the mouse, so the page must be visible before openNew is
    // called. The control page offers an action instead, which is triggered directly.
    return {[] { return new RangeConfigPage; },
            [](QWidget *page, const QString &key) { static_cast<RangeConfigPage *>(page)->setKey(key); },
            [](QWidget *page) { QTest::mouseClick(child<QPushButton>(page, "newRange"), Qt::LeftButton); },
            dialogsOf<RangeSettingsDialog>,
            rangeNames, QStringLiteral("New Range"), "rangeList",
            [](TestMachine &machine, const QString &name) { machine.addRange(name); }};
}

ListKind seriesKind()
{
    // Series are stored by name and have no key of their own. Their listed names are the keys of a
    // map, hence sorted and unique, unlike those of controls and ranges.
    return {[] { return new GraphConfigPage; },
            [](QWidget *page, const QString &key) { static_cast<GraphConfigPage *>(page)->setKey(key); },
            [](QWidget *page) { QTest::mouseClick(child<QPushButton>(page, "newSeries"), Qt::LeftButton); },
            dialogsOf<SeriesColorDialog>,
            [](const QString &key) { return QStringList(MS::seriesColorMap(MS::referenceColorsPath(key)).keys()); },
            QStringLiteral("Name"), "seriesList",
            [](TestMachine &machine, const QString &name) {
                // The existing colours are read and handed back with one more, so entries stored
                // earlier survive. A series of the same name gets the new colour.
                QMap<QString, QColor> colors = MS::seriesColorMap(MS::referenceColorsPath(machine.key()));
                colors.insert(name, Qt::cyan);
                machine.setReferenceColors(colors);
            }};
}

// What happens between opening a dialog and answering it.
enum class Meanwhile { Nothing, PageRebound, PageGone, MachineDeleted };
} // namespace

// Needed to use the enum as a test data column. The macro specializes a Qt template and therefore
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Meanwhile)

class ConfigListsTest : public QObject
{
    Q_OBJECT

    static QDialog *onlyDialog(const ListKind &kind)
    {
        // QVERIFY cannot be used here: it returns without a value, and the caller would carry on
        // with no dialog. qFatal ends the whole run instead.
        const QList<QDialog *> open = kind.dialogs();
        if (open.size() != 1)
            qFatal("expected one open dialog, found %d", int(open.size()));
        return open.first();
    }

private Q_SLOTS:
    // Runs before each data row, so no row sees settings written by an earlier one.
    void init() { TestEnvironment::clearSettings(); }
    // Also runs after a failed row, which may have returned with dialogs open. The pages' dialogs
    // have no parent, so nothing else would delete them, and OpenDialogs would find them in the
    // next test.
    void cleanup()
    {
        // topLevelWidgets() returns a list of its own, so deleting a dialog does not disturb the
        // loop. Other top-level widgets, such as pages, belong to the test that made them.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(widget))
                delete widget;
    }

    // --- every list page ---

    void newEntryDialog_data()
    {
        // Position of the kind in the vector built by the test. The names in kinds[] below follow
        // the same order: control, range, series.
        QTest::addColumn<int>("kindIndex");
        QTest::addColumn<Meanwhile>("meanwhile");
        QTest::addColumn<bool>("accept");
        const char *kinds[] = {"control", "range", "series"};
        for (int k = 0; k < 3; ++k) {
            const QByteArray kind(kinds[k]);
            // Five rows for each kind. Cancel is tried only with nothing else happening; the three
            // rows that change the surroundings all press Ok.
            QTest::newRow(kind + ": accepted") << k << Meanwhile::Nothing << true;
            QTest::newRow(kind + ": cancelled") << k << Meanwhile::Nothing << false;
            QTest::newRow(kind + ": page rebound meanwhile") << k << Meanwhile::PageRebound << true;
            QTest::newRow(kind + ": page gone meanwhile") << k << Meanwhile::PageGone << true;
            QTest::newRow(kind + ": machine deleted meanwhile") << k << Meanwhile::MachineDeleted << true;
        }
    }
    void newEntryDialog()
    {
        QFETCH(int, kindIndex);
        QFETCH(Meanwhile, meanwhile);
        QFETCH(bool, accept);
        const ListKind kind = std::vector<ListKind>{controlKind(), rangeKind(), seriesKind()}.at(kindIndex);

        TestMachine a("A");
        // The second machine is the one the page is rebound to, and it also shows whether an entry
        // strays into the wrong place.
        TestMachine b("B");
        std::unique_ptr<QWidget> page(kind.makePage());
        kind.bind(page.get(), a.key());
        page->show();
        kind.openNew(page.get());
        // The QPointer turns null when the dialog is destroyed, which is how its release is
        // checked after the answer.
        QPointer<QDialog> dialog = onlyDialog(kind);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->parent()); // top-level, not blocking the page
        QVERIFY(page->isEnabled());

        switch (meanwhile) {
        case Meanwhile::Nothing:
            break;
        case Meanwhile::PageRebound:
            kind.bind(page.get(), b.key());
            break;
        case Meanwhile::PageGone:
            // Only possible because the dialog is not a child of the page; otherwise it would be
            // destroyed here as well.
            page.reset();
            break;
        case Meanwhile::MachineDeleted:
            // Only the stored machine goes; the page stays bound to its key and the dialog stays
            // open.
            MS::removeMachine(a.key());
            break;
        }
        // Taken after the event above, so that removing the machine does not itself count as a
        // change made by the dialog.
        const Texts before = StoreSnapshot::below();
        // Has to be in place before Ok is pressed, as the message about the missing machine is
        // logged while the dialog is accepted.
        LogCapture log;
        OpenDialogs::answer(dialog, accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        QVERIFY(!dialog); // released once closed

        if (!accept || meanwhile == Meanwhile::MachineDeleted) {
            QCOMPARE(StoreSnapshot::below(), before);
            // After Cancel machine A still exists and its key may appear in the store. Only for
            // the deleted machine must the key be gone altogether.
            QVERIFY(!StoreSnapshot::below().keys().join(' ').contains(a.key()) || accept == false);
            if (accept)
                QVERIFY(log.messages().join('\n').contains("no longer exists"));
            return;
        }
        // The entry lands in the machine the dialog was opened for.
        QCOMPARE(kind.listed(a.key()), QStringList{kind.newName});
        // Holds for the rebound page too, although it shows machine B at the moment Ok is pressed.
        QCOMPARE(kind.listed(b.key()), QStringList{});
        // Null after PageGone, where only the store can be checked. A rebound page must keep
        // showing the empty list of B and not pick up the entry saved for A.
        if (page) {
            auto *list = child<QListView>(page.get(), kind.listName);
            QCOMPARE(rowTexts(list), meanwhile == Meanwhile::PageRebound ? QStringList{}
                                                                         : QStringList{kind.newName});
        }
    }

    void twoNewDialogsOpenAtOnce_data()
    {
        // Covers the two kinds whose entries have keys. The index also selects the name field and
        // the entry type in the test.
        QTest::addColumn<int>("kindIndex");
        QTest::newRow("controls") << 0;
        QTest::newRow("ranges") << 1;
    }
    // Each new dialog holds its own key: both are listed, in the order they
    // were accepted, and each keeps its own group.
    void twoNewDialogsOpenAtOnce()
    {
        QFETCH(int, kindIndex);
        const ListKind kind = std::vector<ListKind>{controlKind(), rangeKind()}.at(kindIndex);
        TestMachine machine;
        std::unique_ptr<QWidget> page(kind.makePage());
        kind.bind(page.get(), machine.key());
        page->show();
        kind.openNew(page.get());
        kind.openNew(page.get());
        const QList<QDialog *> dialogs = kind.dialogs();
        QCOMPARE(dialogs.size(), 2);
        // The two dialogs use different object names for the edit that holds the entry's name.
        const char *nameField = kindIndex == 0 ? "controlName" : "name";
        // The texts describe the order of acceptance, not of opening, so it does not matter which
        // dialog comes first in the list.
        retype(child<QLineEdit>(dialogs.at(0), nameField), "accepted second");
        retype(child<QLineEdit>(dialogs.at(1), nameField), "accepted first");
        OpenDialogs::answer(dialogs.at(1), QDialogButtonBox::Ok);
        OpenDialogs::answer(dialogs.at(0), QDialogButtonBox::Ok);
        QCOMPARE(kind.listed(machine.key()), QStringList({"accepted first", "accepted second"}));
        QCOMPARE(rowTexts(child<QListView>(page.get(), kind.listName)),
                 QStringList({"accepted first", "accepted second"}));
        const MS::Entry entry = kindIndex == 0 ? MS::Entry::Control : MS::Entry::Range;
        // Both dialogs were opened before either was saved. A key derived from the stored list,
        // such as its size, would have been the same for both.
        const QStringList keys = MS::entryKeys(machine.key(), entry);
        QCOMPARE(keys.size(), 2);
        QVERIFY(keys.at(0) != keys.at(1));
    }

    void editDialogOfADeletedMachineWritesNothing_data()
    {
        QTest::addColumn<int>("kindIndex");
        QTest::newRow("control") << 0;
        QTest::newRow("range") << 1;
        QTest::newRow("series") << 2;
    }
    void editDialogOfADeletedMachineWritesNothing()
    {
        QFETCH(int, kindIndex);
        const ListKind kind = std::vector<ListKind>{controlKind(), rangeKind(), seriesKind()}.at(kindIndex);
        TestMachine a("A");
        // One entry of each kind is stored, so the same setup serves whichever page the row
        // selects and each list has exactly one row.
        a.addControl("Button", "Go", "went");
        TestMachine::set(MS::controlGroup(a.key(), MS::entryKeys(a.key(), MS::Entry::Control).first()),
                         "name", "Go");
        a.addRange("Dry");
        a.setReferenceColors({{"Bean", Qt::blue}});
        std::unique_ptr<QWidget> page(kind.makePage());
        kind.bind(page.get(), a.key());
        page->show();
        auto *list = child<QListView>(page.get(), kind.listName);
        QCOMPARE(list->model()->rowCount(), 1);
        // The edit button needs a selected row, so the row is clicked first.
        clickRows(list, {0});
        const char *editButton = std::vector<const char *>{"editControl", "editRange", "editSeries"}.at(kindIndex);
        QTest::mouseClick(child<QPushButton>(page.get(), editButton), Qt::LeftButton);
        QPointer<QDialog> dialog = onlyDialog(kind);

        MS::removeMachine(a.key());
        // With the page gone too, the dialog has only its own record of the machine to go by when
        // Ok is pressed.
        page.reset();
        const Texts before = StoreSnapshot::below();
        OpenDialogs::answer(dialog, QDialogButtonBox::Ok);
        QVERIFY(!dialog);
        QCOMPARE(StoreSnapshot::below(), before);
        // firstKey() must not be called on an empty map, hence the check in front of it.
        QVERIFY(before.isEmpty() || !before.firstKey().contains(a.key()));
    }

    // An entry deleted while its edit dialog is open stays deleted when the
    // dialog is accepted: no group is left outside the list (a range naming
    // the deleted one would read it at roast time).
    void editDialogOfADeletedEntryLeavesNoGroup_data()
    {
        QTest::addColumn<int>("kindIndex");
        QTest::newRow("control") << 0;
        QTest::newRow("range") << 1;
    }
    void editDialogOfADeletedEntryLeavesNoGroup()
    {
        QFETCH(int, kindIndex);
        const ListKind kind = std::vector<ListKind>{controlKind(), rangeKind()}.at(kindIndex);
        const MS::Entry entry = kindIndex == 0 ? MS::Entry::Control : MS::Entry::Range;
        TestMachine machine("A");
        kind.addStored(machine, "Doomed");
        // Key and group are noted while the entry is still listed; after the deletion they could
        // not be looked up any more.
        const QString doomed = MS::entryKeys(machine.key(), entry).first();
        const QString group = MS::entryGroup(machine.key(), entry, doomed);
        std::unique_ptr<QWidget> page(kind.makePage());
        kind.bind(page.get(), machine.key());
        page->show();
        auto *list = child<QListView>(page.get(), kind.listName);
        clickRows(list, {0});
        // Completes the object names of both buttons, for example editControl and deleteControl.
        const char *suffix = kindIndex == 0 ? "Control" : "Range";
        QTest::mouseClick(child<QPushButton>(page.get(), QByteArray("edit") + suffix), Qt::LeftButton);
        QPointer<QDialog> dialog = onlyDialog(kind);
        // The row is still selected and the dialog does not block the page, so the entry can be
        // deleted underneath it.
        QTest::mouseClick(child<QPushButton>(page.get(), QByteArray("delete") + suffix), Qt::LeftButton);
        QVERIFY(MS::entryKeys(machine.key(), entry).isEmpty());
        // Checked before the dialog is answered. If the group is filled again further down, it was
        // Ok that wrote it.
        QVERIFY(StoreSnapshot::below(group).isEmpty());

        OpenDialogs::answer(dialog, QDialogButtonBox::Ok);
        QVERIFY(!dialog);
        QVERIFY(StoreSnapshot::below(group).isEmpty());
        QVERIFY(MS::entryKeys(machine.key(), entry).isEmpty());
        QCOMPARE(list->model()->rowCount(), 0);
    }

    // --- controls ---

    void addingAButtonUnchanged()
    {
        TestMachine machine;
        // An entry that already exists, so that the new one can be seen to go to the end of the
        // list.
        const QString first = machine.addControl("Button", "Start", "s");
        TestMachine::set(first, "name", "First");
        ControlConfigPage page;
        page.setKey(machine.key());
        page.show();
        page.findChild<QAction *>("newButton")->trigger();
        // value(0) yields a null pointer when no dialog is open, which the next line reports as a
        // failure instead of reading past the list.
        ButtonDialog *dialog = OpenDialogs::of<ButtonDialog>().value(0);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Button Configuration"));
        QCOMPARE(child<QLineEdit>(dialog, "controlName")->text(), QStringLiteral("Button"));
        QCOMPARE(child<QLineEdit>(dialog, "buttonText")->text(), QStringLiteral("Button"));
        QCOMPARE(child<QLineEdit>(dialog, "noteText")->text(), QStringLiteral("Note"));
        // The dialog has its group from the moment it opens. The last part of the path is the new
        // entry's key.
        const QString group = dialog->settingsGroup();
        const QString key = group.section('/', -1);
        QVERIFY(MS::isKey(key));
        QCOMPARE(group, MS::controlGroup(machine.key(), key));
        // The key is reserved in the dialog alone; up to Ok the store holds nothing for it, so
        // Cancel has nothing to undo.
        QVERIFY(StoreSnapshot::below(group).isEmpty());

        OpenDialogs::answer(dialog, QDialogButtonBox::Ok);
        // Ok writes the defaults even though nothing was edited, and the control type along with
        // them.
        QCOMPARE(StoreSnapshot::below(group),
                 (Texts{{"controlType", "Button"}, {"name", "Button"}, {"text", "Button"}, {"note", "Note"}}));
        QCOMPARE(MS::entryKeys(machine.key(), MS::Entry::Control).last(), key);
        QCOMPARE(rowTexts(child<QListView>(&page, "controlList")), QStringList({"First", "Button"}));
    }

    void editingButtonsAndRenamingOntoAnExistingName()
    {
        TestMachine machine;
        QStringList groups;
        for (const char *name : {"A", "B", "C"}) {
            // The %N in the note is plain text to the editor and must come back unchanged after
            // loading and saving.
            groups.append(machine.addControl("Button", QString("text %1").arg(name), "note %N"));
            TestMachine::set(groups.last(), "name", name);
        }
        ControlConfigPage page;
        page.setKey(machine.key());
        page.show();
        auto *list = child<QListView>(&page, "controlList");
        auto *edit = child<QPushButton>(&page, "editControl");
        auto *remove = child<QPushButton>(&page, "deleteControl");
        QVERIFY(!edit->isEnabled());
        QVERIFY(!remove->isEnabled());
        // Rows 0 and 2 leave a gap, which shows that the selected rows are edited and not a
        // continuous run.
        clickRows(list, {0, 2});
        QVERIFY(edit->isEnabled());
        QVERIFY(remove->isEnabled());

        // One click opens a dialog for each selected row.
        QTest::mouseClick(edit, Qt::LeftButton);
        QList<ButtonDialog *> dialogs = OpenDialogs::of<ButtonDialog>();
        QCOMPARE(dialogs.size(), 2);
        QStringList opened;
        for (ButtonDialog *dialog : dialogs)
            opened.append(dialog->settingsGroup());
        // The order in which the dialogs are listed is not part of the check, so both sides are
        // sorted before comparing.
        opened.sort();
        QStringList expected{groups.at(0), groups.at(2)};
        expected.sort();
        QCOMPARE(opened, expected);

        // A renamed onto C: names are not unique, each row keeps its control.
        ButtonDialog *dialogA = dialogs.at(0)->settingsGroup() == groups.at(0) ? dialogs.at(0) : dialogs.at(1);
        // The dialog was picked by its group, so the texts must be those of the first control.
        QCOMPARE(child<QLineEdit>(dialogA, "buttonText")->text(), QStringLiteral("text A"));
        QCOMPARE(child<QLineEdit>(dialogA, "noteText")->text(), QStringLiteral("note %N"));
        retype(child<QLineEdit>(dialogA, "controlName"), "C");
        retype(child<QLineEdit>(dialogA, "buttonText"), "Charge");
        OpenDialogs::answer(dialogA, QDialogButtonBox::Ok);
        QCOMPARE(StoreSnapshot::below(groups.at(0)),
                 (Texts{{"controlType", "Button"}, {"name", "C"}, {"text", "Charge"}, {"note", "note %N"}}));
        QCOMPARE(rowTexts(list), QStringList({"C", "B", "C"}));
        // This role carries the entry's key. It is the only way here to tell the two rows called C
        // apart.
        QCOMPARE(list->model()->index(0, 0).data(Qt::UserRole + 1).toString(), groups.at(0).section('/', -1));
        QCOMPARE(MS::entryKeys(machine.key(), MS::Entry::Control).size(), 3);
        QVERIFY(!edit->isEnabled()); // the rebuilt list has no selection

        // The dialog for the third control has stayed open while the list was rebuilt, and
        // cancelling it must still write nothing.
        const Texts before = StoreSnapshot::below();
        OpenDialogs::answer(OpenDialogs::of<ButtonDialog>().value(0), QDialogButtonBox::Cancel);
        QCOMPARE(StoreSnapshot::below(), before);
    }

    void activatingARowEditsOnlyButtons()
    {
        TestMachine machine;
        const QString slider = machine.addControl("Slider", "s", "n");
        TestMachine::set(slider, "name", "Gas");
        const QString button = machine.addControl("Button", "b", "n");
        TestMachine::set(button, "name", "Drop");
        // The type differs from Button only in case and must not count as one. No name is set, so
        // its row appears with an empty text.
        const QString lowerCase = machine.addControl("button", "b", "n");
        ControlConfigPage page;
        page.setKey(machine.key());
        page.show();
        auto *list = child<QListView>(&page, "controlList");
        QCOMPARE(rowTexts(list), QStringList({"Gas", "Drop", ""}));
        // The two rows that must not open anything come first, so an empty list of dialogs is
        // proof for each of them. Only the last activation may add one.
        activateRow(list, 0);
        QVERIFY(OpenDialogs::of<ButtonDialog>().isEmpty());
        activateRow(list, 2);
        QVERIFY(OpenDialogs::of<ButtonDialog>().isEmpty());
        activateRow(list, 1);
        QCOMPARE(OpenDialogs::of<ButtonDialog>().size(), 1);
        QCOMPARE(OpenDialogs::of<ButtonDialog>().first()->settingsGroup(), button);
    }

    void deletingControls_data()
    {
        // Row numbers to select. They match the positions in groups and keys, because the controls
        // are stored in the order A, B, C.
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("the middle one") << QList<int>{1} << QStringList{"A", "C"};
        QTest::newRow("first and last") << QList<int>{0, 2} << QStringList{"B"};
        QTest::newRow("all") << QList<int>{0, 1, 2} << QStringList{};
    }
    void deletingControls()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, kept);
        TestMachine machine;
        QStringList groups;
        for (const char *name : {"A", "B", "C"}) {
            groups.append(machine.addControl("Button", name, name));
            TestMachine::set(groups.last(), "name", name);
        }
        // Read before the deletion, as the remaining keys must be the old ones in their old order
        // and not newly made.
        const QStringList keys = MS::entryKeys(machine.key(), MS::Entry::Control);
        ControlConfigPage page;
        page.setKey(machine.key());
        page.show();
        auto *list = child<QListView>(&page, "controlList");
        clickRows(list, selected);
        QTest::mouseClick(child<QPushButton>(&page, "deleteControl"), Qt::LeftButton);

        QCOMPARE(rowTexts(list), kept);
        QCOMPARE(controlNames(machine.key()), kept);
        QStringList keptKeys;
        for (int i = 0; i < 3; ++i) {
            const bool deleted = selected.contains(i);
            // A group is gone exactly when its row was selected; the neighbours keep theirs.
            QCOMPARE(StoreSnapshot::below(groups.at(i)).isEmpty(), deleted);
            if (!deleted)
                keptKeys.append(keys.at(i));
        }
        QCOMPARE(MS::entryKeys(machine.key(), MS::Entry::Control), keptKeys);
        // Every element held is read: none stays behind the new size.
        QSettings raw;
        // Looks at the array as QSettings lays it out: a size entry and elements counted from 1.
        // Each row deletes at least one of three, so element 3 must be gone even when two remain.
        raw.beginGroup(machine.group());
        QCOMPARE(raw.value("controlList/size").toInt(), int(kept.size()));
        QVERIFY(!raw.contains("controlList/3/key"));
        QVERIFY(!child<QPushButton>(&page, "deleteControl")->isEnabled());
    }

    void rebindingRebuildsTheList_data()
    {
        QTest::addColumn<int>("kindIndex");
        QTest::newRow("controls") << 0;
        QTest::newRow("ranges") << 1;
        QTest::newRow("series colours") << 2;
    }
    void rebindingRebuildsTheList()
    {
        QFETCH(int, kindIndex);
        const ListKind kind = std::vector<ListKind>{controlKind(), rangeKind(), seriesKind()}.at(kindIndex);
        TestMachine a("A");
        TestMachine b("B");
        kind.addStored(a, "of A");
        std::unique_ptr<QWidget> page(kind.makePage());
        auto *list = child<QListView>(page.get(), kind.listName);
        // A page that has no machine yet shows an empty list.
        QCOMPARE(rowTexts(list), QStringList{});
        kind.bind(page.get(), a.key());
        QCOMPARE(rowTexts(list), QStringList{"of A"});
        kind.bind(page.get(), b.key());
        QCOMPARE(rowTexts(list), QStringList{});
        kind.addStored(b, "of B");
        kind.bind(page.get(), b.key()); // the same machine again rebuilds the list
        QCOMPARE(rowTexts(list), QStringList{"of B"});
        // Binding the page to B and back to B again leaves what is stored for A alone.
        QCOMPARE(kind.listed(a.key()), QStringList{"of A"});
    }

    // --- ranges ---

    void newRangeShowsDefaults()
    {
        TestMachine machine;
        // Two stored ranges, to fill the choice of reference range and to show that the new one is
        // appended.
        machine.addRange("Drying");
        machine.addRange("Development");
        RangeConfigPage page;
        page.setKey(machine.key());
        page.show();
        QTest::mouseClick(child<QPushButton>(&page, "newRange"), Qt::LeftButton);
        RangeSettingsDialog *dialog = OpenDialogs::of<RangeSettingsDialog>().value(0);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Range Configuration"));
        QCOMPARE(child<QLineEdit>(dialog, "name")->text(), QStringLiteral("New Range"));
        QCOMPARE(child<QLineEdit>(dialog, "channel")->text(), QString());
        QCOMPARE(child<QComboBox>(dialog, "startCondition")->currentText(), QStringLiteral("Batch Start"));
        QCOMPARE(child<QComboBox>(dialog, "endCondition")->currentText(), QStringLiteral("Batch End"));
        QCOMPARE(child<QSpinBox>(dialog, "minDuration")->value(), 0);
        QCOMPARE(child<QSpinBox>(dialog, "minDuration")->maximum(), 99);
        QCOMPARE(child<QSpinBox>(dialog, "skip")->value(), 90);
        QVERIFY(child<QCheckBox>(dialog, "showRate")->isChecked());
        QVERIFY(!child<QCheckBox>(dialog, "showPercent")->isChecked());
        QVERIFY(!child<QCheckBox>(dialog, "showModifiedPercent")->isChecked());
        QCOMPARE(child<QComboBox>(dialog, "mpMode")->currentText(), QStringLiteral("Substitute"));
        auto *reference = child<QComboBox>(dialog, "mpRange");
        // Entry 0 is blank and means no reference. It is present in addition to the stored ranges.
        QCOMPARE(reference->currentIndex(), 0);
        QStringList references;
        for (int i = 0; i < reference->count(); ++i)
            references.append(reference->itemText(i));
        // The new range is not offered as its own reference, since it is not stored before Ok.
        QCOMPARE(references, QStringList({"", "Drying", "Development"}));
        // Both conditions are at their first choice, which needs neither a value nor a note, so
        // all five dependent rows are hidden.
        for (const char *row : {"startValue", "skip", "startNote", "endValue", "endNote"})
            QVERIFY2(!dialog->findChild<QFormLayout *>()->isRowVisible(child<QWidget>(dialog, row)), row);

        // Ok unchanged writes every key.
        const QString group = dialog->settingsGroup();
        OpenDialogs::answer(dialog, QDialogButtonBox::Ok);
        // Conditions and mode are stored as the index in their combo box, and the values of hidden
        // rows are written as well. The snapshot compares everything as text, so true and 90
        // appear as strings.
        QCOMPARE(StoreSnapshot::below(group),
                 (Texts{{"name", "New Range"}, {"channel", ""}, {"startCondition", "0"}, {"startValue", "0"},
                        {"skip", "90"}, {"startNote", ""}, {"endCondition", "0"}, {"endValue", "0"},
                        {"endNote", ""}, {"minDuration", "0"}, {"showRate", "true"}, {"showPercent", "false"},
                        {"showModifiedPercent", "false"}, {"mpMode", "0"}, {"mpRange", ""}}));
        QCOMPARE(rangeNames(machine.key()), QStringList({"Drying", "Development", "New Range"}));
        QCOMPARE(rowTexts(child<QListView>(&page, "rangeList")), QStringList({"Drying", "Development", "New Range"}));
    }

    void conditionsShowTheirRows()
    {
        TestMachine machine;
        RangeSettingsDialog dialog;
        // A fresh key with nothing stored under it, so the dialog starts from its defaults.
        dialog.setSettingsGroup(MS::rangeGroup(machine.key(), MS::newKey()));
        dialog.show();
        auto *form = dialog.findChild<QFormLayout *>();
        auto visible = [&](const char *name) { return form->isRowVisible(child<QWidget>(&dialog, name)); };
        auto *start = child<QComboBox>(&dialog, "startCondition");
        auto *end = child<QComboBox>(&dialog, "endCondition");
        // Choice 1 is the threshold, which brings up value and skip; choice 2 is the note. The end
        // condition works alike but has no skip row.
        choose(start, 1);
        QVERIFY(visible("startValue") && visible("skip") && !visible("startNote"));
        choose(start, 2);
        QVERIFY(!visible("startValue") && !visible("skip") && visible("startNote"));
        choose(end, 1);
        QVERIFY(visible("endValue") && !visible("endNote"));
        choose(end, 2);
        QVERIFY(!visible("endValue") && visible("endNote"));
        // Going back to the first choice must hide the rows again, whichever were shown last.
        choose(start, 0);
        choose(end, 0);
        for (const char *row : {"startValue", "skip", "startNote", "endValue", "endNote"})
            QVERIFY2(!visible(row), row);
        // These rows do not depend on either condition.
        for (const char *row : {"name", "channel", "startCondition", "endCondition", "minDuration"})
            QVERIFY2(visible(row), row);
    }

    void rangeDialogLoadsAndSaves_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<Texts>("saved");
        // The start is on a threshold and the end on a note, so startNote and endValue belong to
        // hidden rows. Their stored values must survive loading and saving all the same.
        const Texts all{{"name", "Dry"}, {"channel", "Bean"}, {"startCondition", "1"}, {"startValue", "300"},
                        {"skip", "60"}, {"startNote", "Charge"}, {"endCondition", "2"}, {"endValue", "400"},
                        {"endNote", "FC"}, {"minDuration", "30"}, {"showRate", "false"},
                        {"showPercent", "true"}, {"showModifiedPercent", "true"}, {"mpMode", "1"},
                        {"mpRange", ""}};
        QVariantMap stored;
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            stored.insert(it.key(), it.value());
        QTest::newRow("every key kept, hidden rows too") << stored << all;
        QVariantMap wild = stored;
        // Inserting a map replaces the values of keys already present, so these six differ and the
        // rest stay as stored.
        wild.insert({{"startValue", 5000}, {"skip", 1200}, {"minDuration", 150}, {"endValue", -3},
                     {"startCondition", 7}, {"mpMode", 4}});
        Texts clamped = all;
        // Numbers are brought to the nearest limit of their spin box: 5000 and 1200 become 999,
        // 150 becomes 99, -3 becomes 0. Choices 7 and 4 have no entry, so the combo box has none
        // selected and its index -1 is saved.
        clamped.insert({{"startValue", "999"}, {"skip", "999"}, {"minDuration", "99"}, {"endValue", "0"},
                        {"startCondition", "-1"}, {"mpMode", "-1"}});
        QTest::newRow("out of range: clamped, unknown choices as -1") << wild << clamped;
        QVariantMap empty;
        QTest::newRow("empty group: the defaults")
            << empty
            << Texts{{"name", "New Range"}, {"channel", ""}, {"startCondition", "0"}, {"startValue", "0"},
                     {"skip", "90"}, {"startNote", ""}, {"endCondition", "0"}, {"endValue", "0"},
                     {"endNote", ""}, {"minDuration", "0"}, {"showRate", "true"}, {"showPercent", "false"},
                     {"showModifiedPercent", "false"}, {"mpMode", "0"}, {"mpRange", ""}};
    }
    void rangeDialogLoadsAndSaves()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(Texts, saved);
        TestMachine machine;
        const QString group = machine.addRange("placeholder");
        TestMachine::set(group, "name", QVariant()); // overwritten below, or absent
        QSettings().remove(group + "/name");
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            TestMachine::set(group, it.key(), it.value());
        RangeSettingsDialog *dialog = new RangeSettingsDialog;
        dialog->setSettingsGroup(group);
        // open() returns at once, unlike exec(), so the test can go on and press Ok.
        dialog->open();
        OpenDialogs::answer(dialog, QDialogButtonBox::Ok);
        QCOMPARE(StoreSnapshot::below(group), saved);
        // What the session reads back.
        const RangeSettings range = RangeSettings::read(group);
        QCOMPARE(range.name, saved.value("name"));
        // For the out-of-range row the saved condition is -1, which has to be read as no
        // threshold.
        QCOMPARE(range.startOnThreshold, saved.value("startCondition") == "1");
        QCOMPARE(range.endOnNote, saved.value("endCondition") == "2");
        QCOMPARE(range.showRate, saved.value("showRate") == "true");
    }

    void referenceRanges()
    {
        TestMachine machine;
        const QString dry = machine.addRange("Dry");
        const QString dev = machine.addRange("Dev");
        // A reference is stored as the key of the other range, the last part of its group path,
        // and not as its name.
        const QString devKey = dev.section('/', -1);
        TestMachine::set(dry, "mpRange", dry.section('/', -1)); // names itself
        TestMachine::set(dev, "mpRange", devKey);
        RangeConfigPage page;
        page.setKey(machine.key());
        page.show();
        auto *list = child<QListView>(&page, "rangeList");
        activateRow(list, 0);
        RangeSettingsDialog *dialog = OpenDialogs::of<RangeSettingsDialog>().value(0);
        // A stored range is offered in its own list and shown there by name, unlike a new one,
        // which is not stored yet.
        QCOMPARE(child<QComboBox>(dialog, "mpRange")->currentText(), QStringLiteral("Dry"));
        OpenDialogs::answer(dialog, QDialogButtonBox::Cancel);

        // A reference to a deleted range: no current item, saved as empty.
        TestMachine::set(dry, "mpRange", devKey);
        // Activating row 0 left the selection there, so it is replaced by row 1; otherwise the
        // wrong range would be deleted.
        list->selectionModel()->select(list->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
        QTest::mouseClick(child<QPushButton>(&page, "deleteRange"), Qt::LeftButton);
        QCOMPARE(rowTexts(list), QStringList{"Dry"});
        QCOMPARE(StoreSnapshot::own(dry).value("mpRange"), devKey); // left as it was
        activateRow(list, 0);
        dialog = OpenDialogs::of<RangeSettingsDialog>().value(0);
        // No selection at all, which differs from index 0, the blank entry for having no
        // reference.
        QCOMPARE(child<QComboBox>(dialog, "mpRange")->currentIndex(), -1);
        OpenDialogs::answer(dialog, QDialogButtonBox::Ok);
        // Pressing Ok without touching the box is enough to clear the lost reference.
        QCOMPARE(StoreSnapshot::own(dry).value("mpRange"), QString());
        QVERIFY(RangeSettings::read(dry).mpRange.isEmpty());
    }

    void deletingRanges_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("one of three") << QList<int>{1} << QStringList{"R1", "R3"};
        QTest::newRow("two of three") << QList<int>{0, 2} << QStringList{"R2"};
    }
    void deletingRanges()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, kept);
        TestMachine machine;
        // The elements of a braced list are evaluated from left to right, so the ranges are stored
        // in the order R1, R2, R3 and groups follow the row numbers.
        const QStringList groups{machine.addRange("R1"), machine.addRange("R2"), machine.addRange("R3")};
        RangeConfigPage page;
        page.setKey(machine.key());
        page.show();
        auto *list = child<QListView>(&page, "rangeList");
        QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
        clickRows(list, {selected.first()});
        // The selection model does not enforce the view's selection mode, so several rows can be
        // selected this way. Deletion must then handle all of them and not just the clicked one.
        for (int row : selected) // beyond what a single-selection list lets a click do
            list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select);
        QTest::mouseClick(child<QPushButton>(&page, "deleteRange"), Qt::LeftButton);
        QCOMPARE(rowTexts(list), kept);
        QCOMPARE(rangeNames(machine.key()), kept);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(StoreSnapshot::below(groups.at(i)).isEmpty(), selected.contains(i));
        QVERIFY(!child<QPushButton>(&page, "editRange")->isEnabled());
    }

    // --- series colours ---

    void seriesAreStoredSortedByName()
    {
        TestMachine machine;
        GraphConfigPage page;
        page.setKey(machine.key());
        page.show();
        // Added in an order that is not sorted, with two names that differ only in case. Plain
        // QString order puts capitals first, which gives A, a, b.
        const QList<QPair<QString, QColor>> added{{"b", Qt::green}, {"A", Qt::blue}, {"a", Qt::yellow}};
        for (const auto &[name, color] : added) {
            QTest::mouseClick(child<QPushButton>(&page, "newSeries"), Qt::LeftButton);
            // Each dialog is answered before the next one opens, so the first in the list is the
            // one just opened.
            SeriesColorDialog *dialog = OpenDialogs::of<SeriesColorDialog>().value(0);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Quirel - Series Color Settings"));
            QCOMPARE(child<QLineEdit>(dialog, "seriesName")->text(), QStringLiteral("Name"));
            QCOMPARE(child<ColorButton>(dialog, "seriesColor")->color(), QColor(Qt::red));
            retype(child<QLineEdit>(dialog, "seriesName"), name);
            child<ColorButton>(dialog, "seriesColor")->setColor(color);
            OpenDialogs::answer(dialog, QDialogButtonBox::Ok);
        }
        const QList<MS::SeriesColor> stored = MS::seriesColors(MS::referenceColorsPath(machine.key()));
        QStringList names;
        for (const MS::SeriesColor &entry : stored)
            names.append(entry.series);
        QCOMPARE(names, QStringList({"A", "a", "b"}));
        QCOMPARE(stored.at(0).color, QColor(Qt::blue));
        QCOMPARE(stored.at(2).color, QColor(Qt::green));
        auto *list = child<QListView>(&page, "seriesList");
        QCOMPARE(rowTexts(list), names);
        // The decoration role of a row holds the colour itself, here that of "a".
        QCOMPARE(list->model()->index(1, 0).data(Qt::DecorationRole).value<QColor>(), QColor(Qt::yellow));

        // Twice a new entry left unchanged: one "Name" in red.
        for (int i = 0; i < 2; ++i) {
            QTest::mouseClick(child<QPushButton>(&page, "newSeries"), Qt::LeftButton);
            OpenDialogs::answer(OpenDialogs::of<SeriesColorDialog>().value(0), QDialogButtonBox::Ok);
        }
        // The second "Name" replaces the first instead of adding a row. It sorts between "A" and
        // "a" because its capital N comes before the small letters.
        QCOMPARE(rowTexts(list), QStringList({"A", "Name", "a", "b"}));
        QCOMPARE(MS::seriesColorMap(MS::referenceColorsPath(machine.key())).value("Name"), QColor(Qt::red));
    }

    void renamingASeriesOntoAnExistingName_data()
    {
        QTest::addColumn<bool>("recolour");
        QTest::newRow("colour kept") << false;
        QTest::newRow("colour changed too") << true;
    }
    void renamingASeriesOntoAnExistingName()
    {
        QFETCH(bool, recolour);
        TestMachine machine;
        // A is blue and b is green; the colour found under b afterwards shows which of the two
        // entries won.
        machine.setReferenceColors({{"A", Qt::blue}, {"b", Qt::green}, {"c", Qt::black}});
        GraphConfigPage page;
        page.setKey(machine.key());
        page.show();
        auto *list = child<QListView>(&page, "seriesList");
        clickRows(list, {0});
        QTest::mouseClick(child<QPushButton>(&page, "editSeries"), Qt::LeftButton);
        SeriesColorDialog *dialog = OpenDialogs::of<SeriesColorDialog>().value(0);
        QCOMPARE(child<QLineEdit>(dialog, "seriesName")->text(), QStringLiteral("A"));
        QCOMPARE(child<ColorButton>(dialog, "seriesColor")->color(), QColor(Qt::blue));
        retype(child<QLineEdit>(dialog, "seriesName"), "b");
        if (recolour)
            child<ColorButton>(dialog, "seriesColor")->setColor(Qt::magenta);
        OpenDialogs::answer(dialog, QDialogButtonBox::Ok);
        const QMap<QString, QColor> colors = MS::seriesColorMap(MS::referenceColorsPath(machine.key()));
        // The renamed entry takes the place of the one already called b, and the old name A is
        // gone, so three entries become two.
        QCOMPARE(colors.keys(), QStringList({"b", "c"}));
        // Without a new colour b ends up blue, the colour that came along from A, and the former
        // green is lost.
        QCOMPARE(colors.value("b"), recolour ? QColor(Qt::magenta) : QColor(Qt::blue));
        QCOMPARE(rowTexts(list), QStringList({"b", "c"}));
    }

    void deletingSeveralSeries()
    {
        TestMachine machine;
        // Stored out of order with a repeated name, as another writer may leave it.
        QSettings raw;
        // No size is given, so QSettings records it in endArray() from the highest index used,
        // here 5.
        raw.beginWriteArray(MS::referenceColorsPath(machine.key()));
        const QList<QPair<QString, QColor>> entries{
            {"d", Qt::red}, {"B", Qt::blue}, {"a", Qt::green}, {"d", Qt::black}, {"C", Qt::gray}};
        for (int i = 0; i < entries.size(); ++i) {
            raw.setArrayIndex(i);
            raw.setValue("Series", entries.at(i).first);
            raw.setValue("Color", entries.at(i).second);
        }
        raw.endArray();
        raw.sync();
        GraphConfigPage page;
        page.setKey(machine.key());
        page.show();
        auto *list = child<QListView>(&page, "seriesList");
        QCOMPARE(rowTexts(list), QStringList({"d", "B", "a", "d", "C"})); // as stored
        // Rows 1 and 2 are B and a. Neither is the repeated name, so what happens to the two d
        // entries comes from saving the rest.
        clickRows(list, {1, 2});
        QTest::mouseClick(child<QPushButton>(&page, "deleteSeries"), Qt::LeftButton);
        // Until the first change the page shows the array as it was found. After the deletion the
        // list is sorted and each name occurs once.
        QCOMPARE(rowTexts(list), QStringList({"C", "d"}));
        const QList<MS::SeriesColor> stored = MS::seriesColors(MS::referenceColorsPath(machine.key()));
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(1).color, QColor(Qt::black)); // the later "d"
        QCOMPARE(StoreSnapshot::below(MS::referenceColorsPath(machine.key())).value("size"), QStringLiteral("2"));
        // Elements 3 to 5 of the old array must not remain behind the new size of 2.
        QVERIFY(!StoreSnapshot::below(MS::referenceColorsPath(machine.key())).contains("3/Series"));
    }

    void seriesDialogKeepsItsMachine()
    {
        TestMachine a("A");
        TestMachine b("B");
        a.setReferenceColors({{"Bean", Qt::blue}});
        b.setReferenceColors({{"Env", Qt::green}});
        GraphConfigPage page;
        page.setKey(a.key());
        page.show();
        clickRows(child<QListView>(&page, "seriesList"), {0});
        QTest::mouseClick(child<QPushButton>(&page, "editSeries"), Qt::LeftButton);
        SeriesColorDialog *dialog = OpenDialogs::of<SeriesColorDialog>().value(0);
        // The page moves to B while the dialog for an entry of A is still open.
        page.setKey(b.key());
        retype(child<QLineEdit>(dialog, "seriesName"), "Bean2");
        OpenDialogs::answer(dialog, QDialogButtonBox::Ok);
        // Renaming removes Bean and adds Bean2 in the dialog's own machine, and B keeps just what
        // it had.
        QCOMPARE(MS::seriesColorMap(MS::referenceColorsPath(a.key())).keys(), QStringList{"Bean2"});
        QCOMPARE(MS::seriesColorMap(MS::referenceColorsPath(b.key())).keys(), QStringList{"Env"});
        QCOMPARE(rowTexts(child<QListView>(&page, "seriesList")), QStringList{"Env"});
    }

    // --- what the session reads ---

    void aMachineConfiguredThroughThePagesIsWhatTheSessionReads()
    {
        // Created by the same call that makes a real machine, not by the TestMachine helper, so
        // its starting content is part of what is read at the end.
        const QString key = MS::createMachine("Configured");
        RoasterConfigWindow window;
        window.show();
        auto *tabs = window.findChild<QTabWidget *>("machinePages");
        // Looks a tab up by title and returns its page. With an unknown title the current tab
        // stays and its page is returned.
        auto showTab = [tabs](const QString &title) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == title)
                    tabs->setCurrentIndex(i);
            return tabs->currentWidget();
        };

        QWidget *graphs = showTab("Graphs");
        auto *duration = child<QSpinBox>(graphs, "graphDuration");
        // This field has no Ok to confirm it. The typed 15 must reach the store from the page
        // itself, as the check on the graph's duration shows later.
        duration->setFocus();
        duration->selectAll();
        QTest::keyClicks(duration, "15");

        QWidget *controls = showTab("Controls");
        controls->findChild<QAction *>("newButton")->trigger();
        ButtonDialog *button = OpenDialogs::of<ButtonDialog>().value(0);
        retype(child<QLineEdit>(button, "buttonText"), "Charge");
        retype(child<QLineEdit>(button, "noteText"), "Charge %B");
        OpenDialogs::answer(button, QDialogButtonBox::Ok);

        QWidget *ranges = showTab("Ranges");
        QTest::mouseClick(child<QPushButton>(ranges, "newRange"), Qt::LeftButton);
        RangeSettingsDialog *range = OpenDialogs::of<RangeSettingsDialog>().value(0);
        retype(child<QLineEdit>(range, "name"), "Dry");
        retype(child<QLineEdit>(range, "channel"), "Bean");
        // The condition is chosen before the value is typed because the row for startValue is only
        // shown for this choice. The same goes for endNote below.
        choose(child<QComboBox>(range, "startCondition"), 1);
        auto *startValue = child<QSpinBox>(range, "startValue");
        startValue->selectAll();
        QTest::keyClicks(startValue, "300");
        choose(child<QComboBox>(range, "endCondition"), 2);
        retype(child<QLineEdit>(range, "endNote"), "Drop");
        OpenDialogs::answer(range, QDialogButtonBox::Ok);

        QWidget *translation = showTab("Translation");
        QTest::keyClicks(child<QLineEdit>(translation, "translationColumn"), "Bean");
        auto *automatic = child<QCheckBox>(translation, "automaticTranslation");
        // Aimed at the box near the left edge. The default position is the middle of the widget,
        // which can lie beyond the label, where a click does not toggle it.
        QTest::mouseClick(automatic, Qt::LeftButton, {}, QPoint(4, automatic->height() / 2));

        // Built from the key alone while the window is still open, so it sees only what the pages
        // have already stored.
        Roaster roaster(key);
        // createDisplay() hands over a new widget, which the unique_ptr deletes; the same applies
        // to the control displays below.
        std::unique_ptr<GraphWidget> graph(qobject_cast<GraphWidget *>(roaster.graphs().first()->createDisplay()));
        // The page takes minutes and the graph works in seconds: 15 becomes 900.
        QCOMPARE(graph->scale().duration, 15 * 60);
        QCOMPARE(graph->scale().valueMax, 500); // every graph value stored by the first bind
        QStringList captions;
        for (ComponentModel *control : roaster.controls()) {
            std::unique_ptr<QWidget> display(control->createDisplay());
            captions.append(qobject_cast<QPushButton *>(display.get())->text());
        }
        // One button was added through the page, but three controls are present. The added one
        // comes last.
        QCOMPARE(captions.size(), 3);
        QCOMPARE(captions.last(), QStringLiteral("Charge"));
        QCOMPARE(roaster.rangeTimers().size(), 1);
        const RangeSettings read =
            RangeSettings::read(MS::rangeGroup(key, MS::entryKeys(key, MS::Entry::Range).first()));
        QCOMPARE(read.name, QStringLiteral("Dry"));
        QCOMPARE(read.channel, QStringLiteral("Bean"));
        QVERIFY(read.startOnThreshold);
        QCOMPARE(read.startValue, 300.0);
        // The skip was never edited, so its default of 90 was saved with Ok. It is read back
        // multiplied by 1000, as 90000.
        QCOMPARE(read.skip, qint64(90000));
        QVERIFY(read.endOnNote);
        QCOMPARE(read.endNote, QStringLiteral("Drop"));
        const QString group = MS::translationGroup(key);
        QCOMPARE(MS::read(group, MS::TranslationColumn, MS::Default::AtRoast), QStringLiteral("Bean"));
        QVERIFY(MS::read(group, MS::TranslationAutoEnabled, MS::Default::AtRoast));
        // Never touched in the window: 300 comes from a default, whereas the column and the tick
        // above were entered by hand.
        QCOMPARE(MS::read(group, MS::TranslationThreshold, MS::Default::AtRoast), 300);
    }
};

QUIREL_APPLICATION_TEST_MAIN(ConfigListsTest)
#include "tst_configlists.moc"
