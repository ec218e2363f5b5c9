// The pages that edit one channel's display, rate, smoothing and calibration,
// and the actions form that keeps nothing: what they show for a group, what
// saving writes back, and what a second load leaves behind.
#include "Application.h"
#include "CalibrationConfigPage.h"
#include "ChannelActionConfigPage.h"
#include "ColorButton.h"
#include "DisplayConfigPage.h"
#include "MachineSettings.h"
#include "RateConfigPage.h"
#include "SettingsSnapshot.h"
#include "SmoothingConfigPage.h"
#include "TestEnvironment.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QtTest>

using MS = MachineSettings;
using Contents = QMap<QString, QString>;

namespace {

// The two groups differ in both device and channel, so a page that mixes them up reads or writes
// visibly wrong keys.
const QString GroupA = QStringLiteral("machines/0123456789abcdef0123456789abcdef/devices/aaaa/channel1");
const QString GroupB = QStringLiteral("machines/0123456789abcdef0123456789abcdef/devices/bbbb/channel2");

// A slash in a key nests it further, so ControlPoints/1/Input ends up below the group as part of a
// settings array. An empty map writes nothing, which is how rows start from an empty group.
void store(const QString &group, const QVariantMap &values)
{
    QSettings settings;
    settings.beginGroup(group);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.setValue(it.key(), it.value());
}

// Matches the exact caption and returns null if no button has it. Callers hand the result straight
// to a mouse click, so a changed caption has to be changed in the tests too.
QPushButton *buttonOf(QWidget *page, const QString &text)
{
    for (QPushButton *button : page->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

void typeInto(QWidget *editor, const QString &text)
{
    editor->setFocus();
    // Selecting and deleting first makes the typed text replace what the page loaded; otherwise
    // the digits would be added to the old value.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, text);
}

// Drives the editor named after a key the way a user would; the colour
// dialog is the one thing set directly.
void edit(QWidget *page, const QString &name, const QVariant &value)
{
    // A pseudo key, not a widget name: each entry such as "300=305" is split at the equals sign
    // into input and output and added with its own click.
    if (name == QLatin1String("addPoints")) {
        for (const QString &point : value.toStringList()) {
            typeInto(page->findChild<QWidget *>(QStringLiteral("pointInput")), point.section('=', 0, 0));
            typeInto(page->findChild<QWidget *>(QStringLiteral("pointOutput")), point.section('=', 1, 1));
            QTest::mouseClick(buttonOf(page, QStringLiteral("Add Point")), Qt::LeftButton);
        }
        return;
    }
    if (name == QLatin1String("removeRows")) {
        auto *list = page->findChild<QListView *>(QStringLiteral("pointList"));
        // All rows are selected before the single click. Removing them one by one would shift the
        // rest: with rows 0 and 2 of three, row 2 would no longer exist after the first removal.
        for (const QVariant &row : value.toList())
            list->selectionModel()->select(list->model()->index(row.toInt(), 0), QItemSelectionModel::Select);
        QTest::mouseClick(buttonOf(page, QStringLiteral("Remove Point")), Qt::LeftButton);
        return;
    }
    QWidget *editor = page->findChild<QWidget *>(name);
    // A failed check here marks the test as failed but by default returns from this helper only,
    // so the caller carries on with its next edit.
    QVERIFY2(editor, qPrintable(name));
    if (auto *box = qobject_cast<QCheckBox *>(editor)) {
        // Space toggles the box, so it is pressed only when the state differs; an unconditional
        // press would undo a value that is already right.
        if (box->isChecked() != value.toBool()) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Space);
        }
    } else if (auto *color = qobject_cast<ColorButton *>(editor)) {
        color->setColor(QColor::fromString(value.toString()));
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        combo->setCurrentIndex(value.toInt());
    } else {
        // What remains must take typed text, so a new kind of editor on a page needs its own
        // branch above.
        QVERIFY(qobject_cast<QAbstractSpinBox *>(editor) || qobject_cast<QLineEdit *>(editor));
        typeInto(editor, value.toString());
    }
}

} // namespace

// Each page has a data slot that lists rows and a test slot that only calls run() with the page
// type. A new page follows the same pattern, provided its editors carry the settings keys as
// object names.
class ChannelPagesTest : public QObject
{
    Q_OBJECT

    void addColumns()
    {
        QTest::addColumn<QString>("binding");  // once, rebind, again
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QVariantMap>("edits");
        QTest::addColumn<Contents>("expected");
    }

    // "once": load A, edit, save. "rebind": load B, edit, load A, save.
    // "again": load A, edit, load A again, save. A must then hold exactly
    // the expected keys; B is never written.
    template <typename Page>
    void run()
    {
        QFETCH(QString, binding);
        QFETCH(QVariantMap, stored);
        QFETCH(QVariantMap, edits);
        QFETCH(Contents, expected);
        store(GroupA, stored);
        // B holds non-default values for each of the four pages that use run(). In a rebind, a
        // value left over from B, such as 7 decimals or the point 500→510, therefore shows up in
        // A's saved keys.
        store(GroupB, {{QStringLiteral("RateName"), "B rate"},
                       {QStringLiteral("decimalPlaces"), 7},
                       {QStringLiteral("EWMAalpha"), 0.25},
                       {QStringLiteral("ControlPoints/1/Input"), 500},
                       {QStringLiteral("ControlPoints/1/Output"), 510},
                       {QStringLiteral("ControlPoints/size"), 1}});
        // Taken after both groups are stored, so later comparisons show only what the page itself
        // wrote.
        const Contents before = SettingsSnapshot::of(GroupA);
        const Contents otherBefore = SettingsSnapshot::of(GroupB);

        Page page;
        page.show();
        page.setSettingsGroup(binding == QLatin1String("rebind") ? GroupB : GroupA);
        QCOMPARE(SettingsSnapshot::of(GroupA), before); // loading writes nothing
        // The map iterates in key order, not in the order a row lists its edits. Uppercase sorts
        // first, so LinearWeight is typed before addPoints is handled.
        for (auto it = edits.cbegin(); it != edits.cend(); ++it)
            edit(&page, it.key(), it.value());
        QCOMPARE(SettingsSnapshot::of(GroupA), before); // nor does editing
        // This second load must discard everything typed so far, whether it switches from B to A
        // or loads A again.
        if (binding != QLatin1String("once"))
            page.setSettingsGroup(GroupA);
        page.saveSettings();
        QCOMPARE(SettingsSnapshot::of(GroupA), expected);
        QCOMPARE(SettingsSnapshot::of(GroupB), otherBefore);
    }

private Q_SLOTS:
    // Numbers such as "102.5" are typed with a dot, which the C locale accepts whatever the system
    // setting; it must be in force before a page is created.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    // Qt Test runs this before every data row, not just every slot, so no row sees keys left by
    // the one before.
    void init() { TestEnvironment::clearSettings(); }

    void displayPage_data()
    {
        addColumns();
        // Snapshots compare as text, so booleans and numbers are written as strings. The colour
        // includes its alpha first: opaque red is #ffff0000.
        const Contents defaults{{"color", "#ffff0000"},
                                {"showIndicator", "true"},
                                {"logChannel", "true"},
                                {"limitPrecision", "false"},
                                {"decimalPlaces", "0"}};
        QTest::newRow("empty group: defaults written") << "once" << QVariantMap() << QVariantMap() << defaults;
        Contents clamped = defaults;
        // 150 decimals is cut to the upper limit 99. A stored text that is no colour does not fall
        // back to red but is saved as "invalid".
        clamped["decimalPlaces"] = "99";
        clamped["color"] = "invalid";
        QTest::newRow("out of range: clamped")
            << "once" << QVariantMap{{"decimalPlaces", 150}, {"color", "no colour"}} << QVariantMap() << clamped;
        Contents negative = defaults;
        // The lower limit equals the default, so the expected contents are simply the defaults.
        QTest::newRow("negative decimals: 0") << "once" << QVariantMap{{"decimalPlaces", -3}} << QVariantMap()
                                              << negative;
        const Contents edited{{"color", "#ff00ff00"},
                              {"showIndicator", "false"},
                              {"logChannel", "false"},
                              {"limitPrecision", "true"},
                              {"decimalPlaces", "2"}};
        // In key order decimalPlaces comes before limitPrecision, so the decimals editor has to
        // accept typing while the limit is still off.
        QTest::newRow("edit and save")
            << "once" << QVariantMap()
            << QVariantMap{{"color", "#00ff00"}, {"showIndicator", false}, {"logChannel", false},
                           {"limitPrecision", true}, {"decimalPlaces", "2"}}
            << edited;
        // The page first shows B's 7 decimals, then the typed 5. After binding to the empty group
        // A it must save 0, neither of the two.
        QTest::newRow("rebind: the other group's edits stay behind")
            << "rebind" << QVariantMap() << QVariantMap{{"showIndicator", false}, {"decimalPlaces", "5"}}
            << defaults;
        // The box is unticked by the edit, and the second load ticks it again from the stored
        // true, which is then what gets saved.
        QTest::newRow("same group again: shows the store")
            << "again" << QVariantMap{{"limitPrecision", true}} << QVariantMap{{"limitPrecision", false}}
            << Contents{{"color", "#ffff0000"}, {"showIndicator", "true"}, {"logChannel", "true"},
                        {"limitPrecision", "true"}, {"decimalPlaces", "0"}};
    }
    void displayPage() { run<DisplayConfigPage>(); }

    void ratePage_data()
    {
        addColumns();
        // Unlike the display page, an unset colour here is written as "invalid" instead of a real
        // colour.
        const Contents defaults{{"RateName", "Rate"}, {"RateScale", "1"}, {"LogRate", "true"},
                                {"RateColor", "invalid"}};
        QTest::newRow("empty group: defaults written") << "once" << QVariantMap() << QVariantMap() << defaults;
        Contents clamped = defaults;
        clamped["RateScale"] = "60";
        QTest::newRow("out of range: clamped") << "once" << QVariantMap{{"RateScale", 600}} << QVariantMap()
                                               << clamped;
        // The row above already holds its own copy of the map, so changing it here affects only
        // the next row. The scale runs from 1 to 60: 600 becomes 60 and 0 becomes 1.
        clamped["RateScale"] = "1";
        QTest::newRow("zero scale: 1") << "once" << QVariantMap{{"RateScale", 0}} << QVariantMap() << clamped;
        QTest::newRow("edit and save")
            << "once" << QVariantMap()
            << QVariantMap{{"RateName", "Bean RoR"}, {"RateScale", "30"}, {"LogRate", false},
                           {"RateColor", "#0000ff"}}
            << Contents{{"RateName", "Bean RoR"}, {"RateScale", "30"}, {"LogRate", "false"},
                        {"RateColor", "#ff0000ff"}};
        // B's stored "B rate" must give way to the default "Rate", and the typed scale of 9 to 1.
        QTest::newRow("rebind: the other group's name stays behind")
            << "rebind" << QVariantMap() << QVariantMap{{"RateScale", "9"}} << defaults;
        QTest::newRow("same group again: shows the store")
            << "again" << QVariantMap{{"RateName", "Stored"}} << QVariantMap{{"RateName", "Typed"}}
            << Contents{{"RateName", "Stored"}, {"RateScale", "1"}, {"LogRate", "true"},
                        {"RateColor", "invalid"}};
    }
    void ratePage() { run<RateConfigPage>(); }

    void smoothingPage_data()
    {
        addColumns();
        const Contents defaults{{"EWMAalpha", "1"}, {"SmoothingWindow", "0"}};
        QTest::newRow("empty group: defaults written") << "once" << QVariantMap() << QVariantMap() << defaults;
        // Both limits are exercised at once: the weight is raised from 0.001 to 0.01, and the
        // window is cut from 90 to 60.
        QTest::newRow("out of range: clamped")
            << "once" << QVariantMap{{"EWMAalpha", 0.001}, {"SmoothingWindow", 90}} << QVariantMap()
            << Contents{{"EWMAalpha", "0.01"}, {"SmoothingWindow", "60"}};
        // The stored value itself changes by loading and saving: 0.456 comes back as 0.46 even
        // though nobody edited it.
        QTest::newRow("rounded to two decimals")
            << "once" << QVariantMap{{"EWMAalpha", 0.456}} << QVariantMap()
            << Contents{{"EWMAalpha", "0.46"}, {"SmoothingWindow", "0"}};
        // An infinite window gives the default 0, not the upper limit 60, so non-finite values
        // must be caught before clamping. NaN needs the same care, as comparisons with it are
        // false.
        QTest::newRow("not a finite number: the default")
            << "once" << QVariantMap{{"EWMAalpha", "nan"}, {"SmoothingWindow", "inf"}} << QVariantMap()
            << defaults;
        QTest::newRow("edit and save") << "once" << QVariantMap()
                                       << QVariantMap{{"EWMAalpha", "0.5"}, {"SmoothingWindow", "12"}}
                                       << Contents{{"EWMAalpha", "0.5"}, {"SmoothingWindow", "12"}};
        // The weight is never edited here; the 0.25 that must vanish comes from B's stored
        // settings.
        QTest::newRow("rebind: the other group's weight stays behind")
            << "rebind" << QVariantMap() << QVariantMap{{"SmoothingWindow", "4"}} << defaults;
        QTest::newRow("same group again: shows the store")
            << "again" << QVariantMap{{"SmoothingWindow", 3}} << QVariantMap{{"SmoothingWindow", "40"}}
            << Contents{{"EWMAalpha", "1"}, {"SmoothingWindow", "3"}};
    }
    void smoothingPage() { run<SmoothingConfigPage>(); }

    void calibrationPage_data()
    {
        addColumns();
        // An empty list is still saved with an explicit size of 0, and with no numbered entries.
        QTest::newRow("empty group: weight and an empty list written")
            << "once" << QVariantMap() << QVariantMap()
            << Contents{{"LinearWeight", "1"}, {"ControlPoints/size", "0"}};
        QTest::newRow("out of range weight: clamped")
            << "once" << QVariantMap{{"LinearWeight", 4.5}} << QVariantMap()
            << Contents{{"LinearWeight", "1"}, {"ControlPoints/size", "0"}};
        // Input 10 is entered twice. The list keeps one point per input, and the later output 25
        // wins over 20.
        QTest::newRow("an equal input replaces the output")
            << "once" << QVariantMap() << QVariantMap{{"addPoints", QStringList{"10=20", "10=25"}}}
            << Contents{{"LinearWeight", "1"},
                        {"ControlPoints/size", "1"},
                        {"ControlPoints/1/Input", "10"},
                        {"ControlPoints/1/Output", "25"}};
        // Entries are numbered from 1 in order of input, not of entry: 300 is typed first but
        // saved as the third.
        QTest::newRow("points saved in ascending input")
            << "once" << QVariantMap()
            << QVariantMap{{"addPoints", QStringList{"300=305", "100=102.5", "200=199"}},
                           {"LinearWeight", "0.75"}}
            << Contents{{"LinearWeight", "0.75"},
                        {"ControlPoints/size", "3"},
                        {"ControlPoints/1/Input", "100"},
                        {"ControlPoints/1/Output", "102.5"},
                        {"ControlPoints/2/Input", "200"},
                        {"ControlPoints/2/Output", "199"},
                        {"ControlPoints/3/Input", "300"},
                        {"ControlPoints/3/Output", "305"}};
        // The layout of a QSettings array: a size key beside entries numbered from 1.
        const QVariantMap threeStored{{"ControlPoints/size", 3},
                                      {"ControlPoints/1/Input", 100}, {"ControlPoints/1/Output", 101},
                                      {"ControlPoints/2/Input", 200}, {"ControlPoints/2/Output", 202},
                                      {"ControlPoints/3/Input", 300}, {"ControlPoints/3/Output", 303}};
        // The surviving 200 moves from entry 2 to entry 1. Lowering the size alone would leave the
        // keys of entries 2 and 3 behind, and the exact comparison in run() would find them.
        QTest::newRow("removing two of three: no old entry survives")
            << "once" << threeStored << QVariantMap{{"removeRows", QVariantList{0, 2}}}
            << Contents{{"LinearWeight", "1"},
                        {"ControlPoints/size", "1"},
                        {"ControlPoints/1/Input", "200"},
                        {"ControlPoints/1/Output", "202"}};
        QTest::newRow("removing every point")
            << "once" << threeStored << QVariantMap{{"removeRows", QVariantList{0, 1, 2}}}
            << Contents{{"LinearWeight", "1"}, {"ControlPoints/size", "0"}};
        // The NaN entry is dropped on loading, so the size falls to 1 and the point 50→55 is
        // renumbered from 2 to 1.
        QTest::newRow("a point that is no number is left out")
            << "once"
            << QVariantMap{{"ControlPoints/size", 2}, {"ControlPoints/1/Input", "nan"},
                           {"ControlPoints/1/Output", 1}, {"ControlPoints/2/Input", 50},
                           {"ControlPoints/2/Output", 55}}
            << QVariantMap()
            << Contents{{"LinearWeight", "1"},
                        {"ControlPoints/size", "1"},
                        {"ControlPoints/1/Input", "50"},
                        {"ControlPoints/1/Output", "55"}};
        // Two points must disappear on the switch to A: B's stored 500→510 and the typed 1→2.
        QTest::newRow("rebind: the other group's points stay behind")
            << "rebind" << QVariantMap() << QVariantMap{{"addPoints", QStringList{"1=2"}}}
            << Contents{{"LinearWeight", "1"}, {"ControlPoints/size", "0"}};
        // The second load has to replace the list, not extend it. Appending would save more than
        // three points, and keeping the edit would save 150→151.
        QTest::newRow("same group again: the points once")
            << "again" << threeStored << QVariantMap{{"addPoints", QStringList{"150=151"}}}
            << Contents{{"LinearWeight", "1"},
                        {"ControlPoints/size", "3"},
                        {"ControlPoints/1/Input", "100"},
                        {"ControlPoints/1/Output", "101"},
                        {"ControlPoints/2/Input", "200"},
                        {"ControlPoints/2/Output", "202"},
                        {"ControlPoints/3/Input", "300"},
                        {"ControlPoints/3/Output", "303"}};
    }
    void calibrationPage() { run<CalibrationConfigPage>(); }

    void calibrationListTexts()
    {
        CalibrationConfigPage page;
        page.setSettingsGroup(GroupA);
        // The inputs are chosen to tell numeric from text sorting: as text, "100" would come
        // before "12.5".
        edit(&page, QStringLiteral("addPoints"), QStringList{"300=305", "12.5=100", "100=98.25"});
        auto *list = page.findChild<QListView *>(QStringLiteral("pointList"));
        QStringList texts;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            texts.append(list->model()->index(row, 0).data().toString());
        QCOMPARE(texts, QStringList({QStringLiteral("12.5 \u21A6 100"), QStringLiteral("100 \u21A6 98.25"),
                                     QStringLiteral("300 \u21A6 305")}));
        // The user role carries the input as a number, independent of the text shown in the row.
        QCOMPARE(list->model()->index(1, 0).data(Qt::UserRole).toDouble(), 100.0);
        QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    void actionsPageKeepsNothing()
    {
        store(GroupA, {{QStringLiteral("name"), "Bean"}});
        const Contents before = SettingsSnapshot::of();
        ChannelActionConfigPage page;
        // The page has to be shown, because isVisible() below is false for every child of a hidden
        // window and nothing would be typed.
        page.show();
        page.setSettingsGroup(GroupA);
        auto *type = page.findChild<QComboBox *>();
        QCOMPARE(type->count(), 2);
        QCOMPARE(type->itemText(0), QStringLiteral("Timer"));
        QCOMPARE(type->itemText(1), QStringLiteral("Note"));
        for (QLineEdit *line : page.findChildren<QLineEdit *>()) {
            if (line->isVisible())
                typeInto(line, QStringLiteral("typed"));
        }
        // Switching to the second type can change which line edits are visible, so they are looked
        // up and filled again.
        type->setCurrentIndex(1);
        for (QLineEdit *line : page.findChildren<QLineEdit *>()) {
            if (line->isVisible())
                typeInto(line, QStringLiteral("typed too"));
        }
        // Both ways of finishing the form are tried, the button and saveSettings(), and neither
        // may change the stored settings.
        QTest::mouseClick(buttonOf(&page, QStringLiteral("Create Action")), Qt::LeftButton);
        page.saveSettings();
        QCOMPARE(SettingsSnapshot::of(), before);
    }

    // No page is given a group here, so saving must not put default values at the top level of the
    // settings. The final check covers all keys and relies on init() having cleared the store.
    void savingWithoutAGroupWritesNothing()
    {
        DisplayConfigPage display;
        RateConfigPage rate;
        SmoothingConfigPage smoothing;
        CalibrationConfigPage calibration;
        display.saveSettings();
        rate.saveSettings();
        smoothing.saveSettings();
        calibration.saveSettings();
        QVERIFY(QSettings().allKeys().isEmpty());
    }
};

QUIREL_APPLICATION_TEST_MAIN(ChannelPagesTest)
#include "tst_channelpages.moc"
