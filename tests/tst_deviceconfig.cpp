// The Devices page and the two device dialogs: the device list, what each
// dialog writes on OK and nothing on Cancel, the attached Phidget22 channels
// it offers, and dialogs outliving their page or machine.
#include "Application.h"
#include "DI145ChannelConfigPage.h"
#include "DI145ConfigDialog.h"
#include "DeviceConfigPage.h"
#include "DialogDriver.h"
#include "MachineSettings.h"
#include "Phidget22ChannelSelector.h"
#include "Phidget22StubControl.h"
#include "Phidget22TemperatureDialog.h"
#include "Phidget22Wrapper.h"
#include "SettingsSnapshot.h"
#include "TestEnvironment.h"
#include "TestMachine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QSettings>
#include <QSpinBox>
#include <QTextDocument>
#include <QtTest>

#include <memory>

using MS = MachineSettings;
using Contents = QMap<QString, QString>;
namespace Drive = DialogDriver;

namespace {

// Both kinds of device write these 13 keys: each DI-145 input under its own channel prefix, a
// Phidget22 device directly in its group. A key added to what both write belongs here, or each
// test that compares whole key lists fails. The last one is the length entry of a settings array,
// which is written even when the array has no elements.
const QStringList ChannelPageKeys{"color",     "showIndicator", "logChannel",     "limitPrecision",
                                  "decimalPlaces", "RateName",  "RateScale",      "LogRate",
                                  "RateColor", "EWMAalpha",     "SmoothingWindow", "LinearWeight",
                                  "ControlPoints/size"};
// The nine keys a DI-145 input has besides the shared ones. The write test also walks this list to
// pick an input's own values out of its group, so a key missing here would go unchecked there.
const QStringList DI145ChannelKeys{"enabled",      "name",          "unit",          "GrossCalibration",
                                   "MeasuredLower", "MappedLower",  "MeasuredUpper", "MappedUpper",
                                   "Clamp"};

// Snapshots are maps, and QMap::keys() comes in ascending order, so an expected list has to be
// sorted the same way before the two can be equal. The list is taken by value because it is sorted
// in place.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The complete key list of one saved DI-145 device: 3 device keys and 4 inputs with 9 + 13 keys
// each, 3 + 4 * 22 = 91. Comparing with it finds a key left out as well as one too many.
QStringList di145Keys()
{
    QStringList keys{"driver", "name", "port"};
    for (int input = 1; input <= 4; ++input) {
        for (const QString &key : DI145ChannelKeys + ChannelPageKeys)
            keys.append(QStringLiteral("channel%1/%2").arg(input).arg(key));
    }
    return sorted(keys);
}

// The complete key list of one saved Phidget22 device, 9 + 13 = 22 keys. One device is one channel
// here, so the shared keys carry no channel prefix.
QStringList phidget22Keys()
{
    return sorted(QStringList{"driver", "name", "serialNumber", "hubPort", "channelIndex", "subclass",
                              "thermocoupleType", "rtdType", "rtdWiring"}
                  + ChannelPageKeys);
}

// Reads the rows through the model set on the view, so a test sees the list as the page presents
// it and not what the settings store holds.
QStringList rowTexts(DeviceConfigPage *page)
{
    auto *list = page->findChild<QListView *>(QStringLiteral("deviceList"));
    QStringList texts;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        texts.append(list->model()->index(row, 0).data().toString());
    return texts;
}

// The index holds only until the model next changes, so callers fetch it anew for each use instead
// of keeping it across a delete or a rebind.
QModelIndex rowOf(DeviceConfigPage *page, int row)
{
    return page->findChild<QListView *>(QStringLiteral("deviceList"))->model()->index(row, 0);
}

// Replaces the selection. The rows are added one by one after clearing, so rows that are not
// neighbours, such as 0 and 2, can be selected together.
void select(DeviceConfigPage *page, const QList<int> &rows)
{
    auto *list = page->findChild<QListView *>(QStringLiteral("deviceList"));
    list->selectionModel()->clearSelection();
    for (int row : rows)
        list->selectionModel()->select(rowOf(page, row), QItemSelectionModel::Select);
}

// Finds an entry in the menu of the add button by its exact text, and gives null if there is none.
// A changed menu text therefore shows up here first.
QAction *addAction(DeviceConfigPage *page, const QString &text)
{
    for (QAction *action : page->findChild<QPushButton *>(QStringLiteral("addDevice"))->menu()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The dialog a menu action of the page opens.
template <typename Dialog>
Dialog *addDevice(DeviceConfigPage *page)
{
    // The dialog type alone decides which menu entry is triggered. Types other than the Phidget22
    // dialog fall to the DI-145 entry, so a third kind of device needs its own case here.
    const bool phidget = std::is_same_v<Dialog, Phidget22TemperatureDialog>;
    QAction *action =
        addAction(page, phidget ? QStringLiteral("Phidget 22 Temperature Channel") : QStringLiteral("DATAQ DI-145"));
    return Drive::openedBy<Dialog>([action] { action->trigger(); });
}

// Calls the page's edit entry point for the row directly, so neither a selection nor an enabled
// edit button is needed. The button's own path is covered by the renaming test.
template <typename Dialog>
Dialog *editRow(DeviceConfigPage *page, int row)
{
    return Drive::openedBy<Dialog>([page, row] { page->editDevice(rowOf(page, row)); });
}

// A DI-145 device added through its dialog, with a name typed in.
void addNamedDI145(DeviceConfigPage *page, const QString &name)
{
    // A failing QVERIFY in a helper returns from the helper alone, and the calling test runs on.
    // The closed dialog is released before returning, so that a later search for an opened dialog
    // does not meet it.
    auto *dialog = addDevice<DI145ConfigDialog>(page);
    QVERIFY(dialog);
    Drive::typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("deviceName")), name);
    Drive::clickOk(dialog);
    Drive::releaseClosed();
}

// Inputs count from 1 to 4, and the page's object name is the same text as the prefix of its keys
// in the store.
DI145ChannelConfigPage *channelPage(QWidget *dialog, int input)
{
    return dialog->findChild<DI145ChannelConfigPage *>(QStringLiteral("channel%1").arg(input));
}

// Editors carry the name of the settings key they edit, the DI-145 device name ("deviceName" for
// the key "name") being an exception. The four channel pages repeat the same names, so pass the
// channel page as parent for those: a search from the whole dialog could return another input's
// editor.
template <typename Editor>
Editor *editor(QWidget *parent, const char *keyName)
{
    return parent->findChild<Editor *>(QLatin1String(keyName));
}

} // namespace

// Each test starts with an emptied store, one new machine without devices and a visible page bound
// to it. The attached channels are the exception: the stub lives as long as the test object, so a
// test has to detach the temperature channels it attached, or the item counts of the next one are
// off.
class DeviceConfigTest : public QObject
{
    Q_OBJECT

    Phidget22StubControl stub;
    // The key of the machine made in init(), not its name "Probat". Group paths and device lists
    // are derived from it.
    QString machine;
    // Owned through a pointer so that a test can destroy the page halfway, while dialogs opened
    // from it are still up. cleanup() copes with a page that is already gone.
    std::unique_ptr<DeviceConfigPage> page;

    // The count includes the blank first item, so one listed channel means 2. Waiting for the stub
    // alone is not enough: the selector learns of a channel through the event loop, which qWaitFor
    // keeps running until the count fits or five seconds are over.
    void waitForChannels(Phidget22ChannelSelector *selector, int items)
    {
        stub.waitIdle();
        QVERIFY(QTest::qWaitFor([&] { return selector->count() == items; }, 5000));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Spin boxes format and parse numbers by locale. With the C locale set before the first
        // page or dialog is made, the texts typed and compared here mean the same on every
        // computer.
        QLocale::setDefault(QLocale::c());
        QVERIFY(stub.isLoaded());
        // The stub control and the application's wrapper are checked separately, because a channel
        // attached through the one has to appear in the other. Without this check the channel
        // tests would only run into their timeouts.
        QVERIFY2(Application::instance()->phidget22Wrapper()->isLoaded(),
                 "the test runs with the stand-in library on its search path");
    }
    void init()
    {
        // The store is emptied before the machine is created, since clearing afterwards would take
        // the machine away again. The page is bound last, when there is a machine to show.
        TestEnvironment::clearSettings();
        machine = MS::createMachine(QStringLiteral("Probat"));
        page = std::make_unique<DeviceConfigPage>();
        page->show();
        page->setKey(machine);
    }
    void cleanup()
    {
        // The page goes first, then the dialogs a test left open. Those have no parent, so
        // destroying the page does not take them along, and one left over could be mistaken for a
        // dialog of the next test.
        page.reset();
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog *>(widget))
                widget->close();
        }
        // Closing a dialog does not destroy it on the spot; this lets the pending deletions happen
        // before the next test starts.
        Drive::releaseClosed();
    }

    // ---- the device list ----

    void aMachineWithoutDevices()
    {
        // With no rows there is nothing to select, so editing and deleting are off while adding
        // stays possible.
        QVERIFY(rowTexts(page.get()).isEmpty());
        QVERIFY(!page->findChild<QPushButton *>(QStringLiteral("editDevice"))->isEnabled());
        QVERIFY(!page->findChild<QPushButton *>(QStringLiteral("deleteDevice"))->isEnabled());
        QVERIFY(addAction(page.get(), QStringLiteral("Phidget 22 Temperature Channel")));
    }

    void cancelledNewDevicesWriteNothing_data()
    {
        QTest::addColumn<bool>("phidget");
        QTest::newRow("DI-145") << false;
        QTest::newRow("Phidget22") << true;
    }
    void cancelledNewDevicesWriteNothing()
    {
        // Both kinds run through the same steps. The snapshot covers the whole store and not just
        // the device's group, so a stray entry in the machine's device list would be found too.
        QFETCH(bool, phidget);
        const Contents before = SettingsSnapshot::of();
        // The two branches have different pointer types. Casting one to the common base is enough
        // for the conditional expression to have a type.
        QPointer<QDialog> dialog = phidget ? static_cast<QDialog *>(addDevice<Phidget22TemperatureDialog>(page.get()))
                                           : addDevice<DI145ConfigDialog>(page.get());
        QVERIFY(dialog);
        // No parent means that the dialog does not die with the page. The tests further down,
        // which press OK after the page is gone, depend on it.
        QVERIFY(!dialog->parentWidget());
        QCOMPARE(SettingsSnapshot::of(), before); // nothing while open
        Drive::clickCancel(dialog);
        Drive::releaseClosed();
        // The QPointer turns null when the dialog is destroyed, which shows that a cancelled
        // dialog is not left behind hidden.
        QVERIFY(!dialog);
        QCOMPARE(SettingsSnapshot::of(), before);
        QVERIFY(rowTexts(page.get()).isEmpty());
    }

    void newDI145WithItsDefaults()
    {
        // OK without a single edit still makes a complete device: one list entry with a
        // well-formed key, and all 91 keys in the group. Defaults are thus written out and not
        // left to be filled in by readers.
        auto *dialog = addDevice<DI145ConfigDialog>(page.get());
        Drive::clickOk(dialog);
        const QStringList keys = MS::entryKeys(machine, MS::Entry::Device);
        QCOMPARE(keys.size(), 1);
        QVERIFY(MS::isKey(keys.first()));
        QCOMPARE(rowTexts(page.get()), QStringList{"DI-145"});
        // The row shows the device name, while the tool tip starts with the driver. Nothing
        // follows the colon for a device left at its defaults.
        QCOMPARE(rowOf(page.get(), 0).data(Qt::ToolTipRole).toString(), QStringLiteral("DI145: "));
        QCOMPARE(rowOf(page.get(), 0).data(DeviceConfigPage::DeviceKeyRole).toString(), keys.first());
        QCOMPARE(SettingsSnapshot::of(MS::deviceGroup(machine, keys.first())).keys(), di145Keys());
    }

    void devicesListedInCreationOrderAndRenamedOntoAnother()
    {
        // The names are chosen so that creation order differs from alphabetical order, which would
        // be Burner, Drum, Exhaust. A list sorted by name would fail the comparison below.
        for (const char *name : {"Drum", "Exhaust", "Burner"})
            addNamedDI145(page.get(), QLatin1String(name));
        QCOMPARE(rowTexts(page.get()), QStringList({"Drum", "Exhaust", "Burner"}));
        const QStringList keys = MS::entryKeys(machine, MS::Entry::Device);

        // This time the dialog is opened with the button, which needs a selected row first. Row 2
        // is the last device, so an edit that reached the first row by mistake would show a
        // different name.
        select(page.get(), {2});
        QVERIFY(page->findChild<QPushButton *>(QStringLiteral("editDevice"))->isEnabled());
        auto *dialog = Drive::openedBy<DI145ConfigDialog>([this] {
            QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("editDevice")), Qt::LeftButton);
        });
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("deviceName"))->text(), QStringLiteral("Burner"));
        // The new name is already taken by the first device. Names need not be unique, because a
        // device is identified by its key: both rows then read "Drum", and the list of keys is the
        // same as before.
        Drive::typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("deviceName")), QStringLiteral("Drum"));
        Drive::clickOk(dialog);
        QCOMPARE(rowTexts(page.get()), QStringList({"Drum", "Exhaust", "Drum"}));
        QCOMPARE(MS::entryKeys(machine, MS::Entry::Device), keys); // same devices, same order
    }

    void deletingSeveralDevices()
    {
        for (const char *name : {"One", "Two", "Three"})
            addNamedDI145(page.get(), QLatin1String(name));
        const QStringList keys = MS::entryKeys(machine, MS::Entry::Device);
        // The gap between the rows matters. Removing row 0 first moves the third device up to row
        // 1, so a deletion that went on with the old row numbers would miss it. Only "Two", the
        // key at position 1, may remain.
        select(page.get(), {0, 2});
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("deleteDevice")), Qt::LeftButton);
        QCOMPARE(rowTexts(page.get()), QStringList{"Two"});
        QCOMPARE(MS::entryKeys(machine, MS::Entry::Device), QStringList{keys.at(1)});
        QVERIFY(SettingsSnapshot::of(MS::deviceGroup(machine, keys.at(0))).isEmpty());
        QVERIFY(SettingsSnapshot::of(MS::deviceGroup(machine, keys.at(2))).isEmpty());
        QCOMPARE(SettingsSnapshot::of(MS::deviceGroup(machine, keys.at(1))).keys(), di145Keys());
        // Every element held is read: none stays behind the new size.
        const Contents list = SettingsSnapshot::of(MS::entryListPath(machine, MS::Entry::Device));
        QCOMPARE(list.value("size"), QStringLiteral("1"));
        QVERIFY(!list.contains("2/key"));
        QVERIFY(!list.contains("3/key"));
        // The selected rows are gone and no other row has taken over the selection, so a second
        // click cannot delete the device that is left.
        QVERIFY(!page->findChild<QPushButton *>(QStringLiteral("deleteDevice"))->isEnabled());

        // Deleting the last device leaves an explicit size of 0 in the store, not a missing entry.
        select(page.get(), {0});
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("deleteDevice")), Qt::LeftButton);
        QVERIFY(rowTexts(page.get()).isEmpty());
        QCOMPARE(SettingsSnapshot::of(MS::entryListPath(machine, MS::Entry::Device)).value("size"),
                 QStringLiteral("0"));
    }

    void unknownDriversAreListedButNotEdited()
    {
        // Driver names are compared with regard to case: "di145" is not the driver "DI145". Such a
        // device still gets a row with its name, so it stays visible to the user. The second key
        // in the list has no group at all.
        const QString deviceKey = MS::newKey();
        const QString lower = MS::deviceGroup(machine, deviceKey);
        MS::write(lower, MS::Driver, QStringLiteral("di145"));
        MS::write(lower, MS::DI145DeviceName, QStringLiteral("Lower case"));
        MS::writeKeyList(MS::entryListPath(machine, MS::Entry::Device), {deviceKey, MS::newKey()});
        page->setKey(machine);
        QCOMPARE(rowTexts(page.get()), QStringList({"Lower case", ""})); // a key without a group: empty row
        QCOMPARE(rowOf(page.get(), 0).data(Qt::ToolTipRole).toString(), QStringLiteral("di145: "));
        // Both edits must leave the number of visible dialogs unchanged. Comparing with the count
        // taken before keeps the check independent of what else is open.
        const int dialogs = Drive::visibleDialogCount();
        page->editDevice(rowOf(page.get(), 0));
        page->editDevice(rowOf(page.get(), 1));
        QCOMPARE(Drive::visibleDialogCount(), dialogs);
    }

    // The tool tip reads what the store holds, so markup in it shows as typed.
    void toolTipShowsTheStoredTextAsTyped()
    {
        // The driver text holds tags, an ampersand and a "%1". The last would be swallowed or
        // replaced if the stored text were used as a format for a further arg() call.
        const QString deviceKey = MS::newKey();
        const QString group = MS::deviceGroup(machine, deviceKey);
        MS::write(group, MS::Driver, QStringLiteral("<b>Bold</b> & %1"));
        MS::writeKeyList(MS::entryListPath(machine, MS::Entry::Device), {deviceKey});
        page->setKey(machine);
        const QString tip = rowOf(page.get(), 0).data(Qt::ToolTipRole).toString();
        QTextDocument shown;
        // A tool tip decides between rich and plain text with the same function, so the document
        // shows what the user would see. Escaped markup comes back as typed, whereas unescaped
        // tags would be lost from the plain text.
        if (Qt::mightBeRichText(tip))
            shown.setHtml(tip);
        else
            shown.setPlainText(tip);
        QCOMPARE(shown.toPlainText(), QStringLiteral("<b>Bold</b> & %1: "));
    }

    void rebindingShowsTheOtherMachine()
    {
        // Each machine gets a device of its own, so a row left over from the previous binding
        // would show up as a second entry or a wrong name.
        addNamedDI145(page.get(), QStringLiteral("First's"));
        const QString other = MS::createMachine(QStringLiteral("Diedrich"));
        page->setKey(other);
        QVERIFY(rowTexts(page.get()).isEmpty());
        addNamedDI145(page.get(), QStringLiteral("Other's"));
        page->setKey(machine);
        QCOMPARE(rowTexts(page.get()), QStringList{"First's"});
        page->setKey(machine); // the same machine again: listed once
        QCOMPARE(rowTexts(page.get()), QStringList{"First's"});
    }

    // ---- dialogs that outlive what opened them ----

    void aNewDeviceJoinsTheMachineItWasOpenedFor()
    {
        // The dialog keeps the machine it was opened for. The page is moved to another machine
        // before OK, and the device must still land in the first one, without appearing in the
        // list now shown.
        auto *dialog = addDevice<DI145ConfigDialog>(page.get());
        const QString other = MS::createMachine(QStringLiteral("Diedrich"));
        page->setKey(other);
        Drive::clickOk(dialog);
        QCOMPARE(MS::entryKeys(machine, MS::Entry::Device).size(), 1);
        QVERIFY(MS::entryKeys(other, MS::Entry::Device).isEmpty());
        QVERIFY(rowTexts(page.get()).isEmpty()); // the page stays on the machine it shows
        page->setKey(machine);
        QCOMPARE(rowTexts(page.get()), QStringList{"DI-145"});
    }

    void aDeletedMachineGetsNothingFromAnOpenDialog_data()
    {
        // A new device would bring the machine back through its group and a list entry, an edited
        // one through the group it already had. Hence the rows for both cases.
        QTest::addColumn<bool>("phidget");
        QTest::addColumn<bool>("existing");
        QTest::newRow("new DI-145") << false << false;
        QTest::newRow("new Phidget22") << true << false;
        QTest::newRow("edited DI-145") << false << true;
    }
    void aDeletedMachineGetsNothingFromAnOpenDialog()
    {
        QFETCH(bool, phidget);
        QFETCH(bool, existing);
        QDialog *dialog = nullptr;
        if (existing) {
            addNamedDI145(page.get(), QStringLiteral("Drum"));
            dialog = editRow<DI145ConfigDialog>(page.get(), 0);
        } else if (phidget) {
            dialog = addDevice<Phidget22TemperatureDialog>(page.get());
        } else {
            dialog = addDevice<DI145ConfigDialog>(page.get());
        }
        QVERIFY(dialog);
        // The machine is removed while the dialog still holds a path into its group. Writing there
        // on OK would create the group afresh, since settings groups come into being with their
        // first key, so the dialog has to notice that its machine is gone.
        QVERIFY(MS::removeMachine(machine));
        page.reset(); // its window went with the machine
        Drive::clickOk(dialog);
        Drive::releaseClosed();
        QVERIFY(SettingsSnapshot::of(MS::machineGroup(machine)).isEmpty());
        // The removed machine was the only one, so an empty list shows that it has not been
        // entered again either.
        QVERIFY(MS::machineKeys().isEmpty());
    }

    // The same rule as for a deleted machine, one level down: OK must neither refill the deleted
    // device's group nor return its key to the list. The second device is there to show that the
    // list is otherwise left alone.
    void aDeviceDeletedWhileItsDialogIsOpenStaysDeleted()
    {
        addNamedDI145(page.get(), QStringLiteral("Drum"));
        addNamedDI145(page.get(), QStringLiteral("Exhaust"));
        const QStringList keys = MS::entryKeys(machine, MS::Entry::Device);
        auto *dialog = editRow<DI145ConfigDialog>(page.get(), 0);
        QVERIFY(dialog);
        select(page.get(), {0});
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("deleteDevice")), Qt::LeftButton);
        Drive::typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("deviceName")), QStringLiteral("Drum 2"));
        Drive::clickOk(dialog);
        QVERIFY(SettingsSnapshot::of(MS::deviceGroup(machine, keys.at(0))).isEmpty());
        QCOMPARE(MS::entryKeys(machine, MS::Entry::Device), QStringList{keys.at(1)});
        QCOMPARE(rowTexts(page.get()), QStringList{"Exhaust"});
    }

    void aClosedPageStillGetsItsNewDevice()
    {
        // This dialog is opened first but confirmed last. A device enters the list on OK and not
        // when its dialog opens, so "Drum" is at position 0 and the new device at position 1 in
        // the checks below.
        auto *added = addDevice<DI145ConfigDialog>(page.get());
        addNamedDI145(page.get(), QStringLiteral("Drum"));
        auto *edited = editRow<DI145ConfigDialog>(page.get(), 0);
        // Two dialogs of the same type are open now. The second must be a new one, or the edits
        // below would go to the unsaved device.
        QVERIFY(edited && edited != added);
        // From here on there is no page to store anything on the dialogs' behalf, and both the
        // edit and the new list entry still have to arrive.
        page.reset();
        Drive::typeInto(edited->findChild<QLineEdit *>(QStringLiteral("deviceName")), QStringLiteral("Drum 2"));
        Drive::clickOk(edited);
        Drive::clickOk(added);
        Drive::releaseClosed();
        const QStringList keys = MS::entryKeys(machine, MS::Entry::Device);
        QCOMPARE(keys.size(), 2);
        QCOMPARE(MS::read(MS::deviceGroup(machine, keys.at(0)), MS::DI145DeviceName, MS::Default::Shown),
                 QStringLiteral("Drum 2"));
        QCOMPARE(MS::read(MS::deviceGroup(machine, keys.at(1)), MS::DI145DeviceName, MS::Default::Shown),
                 QStringLiteral("DI-145"));
    }

    // ---- the DI-145 dialog ----

    void di145DialogShowsItsDefaults()
    {
        // The key is fresh, so the group is empty and each editor falls back to its default. The
        // dialog is not shown and has no owner here; cleanup() finds it among the top-level
        // widgets, which include hidden ones.
        auto *dialog = new DI145ConfigDialog;
        dialog->setSettingsGroup(MS::deviceGroup(machine, MS::newKey()));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("DATAQ DI-145 Configuration"));
        QCOMPARE(editor<QLineEdit>(dialog, "deviceName")->text(), QStringLiteral("DI-145"));
        QCOMPARE(editor<QLineEdit>(dialog, "port")->text(), QString());
        for (int input = 1; input <= 4; ++input) {
            DI145ChannelConfigPage *channel = channelPage(dialog, input);
            QVERIFY(!editor<QCheckBox>(channel, "enabled")->isChecked());
            QCOMPARE(editor<QLineEdit>(channel, "name")->text(), QStringLiteral("Channel Name"));
            QCOMPARE(editor<QComboBox>(channel, "unit")->currentText(), QStringLiteral("Temperature"));
            QCOMPARE(editor<QSpinBox>(channel, "MeasuredLower")->value(), 0);
            QCOMPARE(editor<QSpinBox>(channel, "MappedLower")->value(), 0);
            QCOMPARE(editor<QSpinBox>(channel, "MeasuredUpper")->value(), 100);
            QCOMPARE(editor<QSpinBox>(channel, "MappedUpper")->value(), 100);
            QVERIFY(!editor<QCheckBox>(channel, "Clamp")->isChecked());
        }
    }

    void di145DialogWritesEveryKeyOnOk_data()
    {
        QTest::addColumn<QVariantMap>("stored");   // channel 2's group before
        QTest::addColumn<QVariantMap>("edits");    // channel 2's editors
        QTest::addColumn<Contents>("expected");    // channel 2's own keys after OK
        // Values appear as snapshot text. The unit is stored as a number, not as its label: 0 is
        // what the default test sees as "Temperature".
        const Contents defaults{{"enabled", "false"},     {"name", "Channel Name"}, {"unit", "0"},
                                {"GrossCalibration", "true"}, {"MeasuredLower", "0"}, {"MappedLower", "0"},
                                {"MeasuredUpper", "100"}, {"MappedUpper", "100"}, {"Clamp", "false"}};
        QTest::newRow("empty group") << QVariantMap() << QVariantMap() << defaults;
        Contents clamped = defaults;
        // The editors limit stored values on loading, and OK writes back what they hold: -50000
        // becomes -16384 and 20000 becomes 16384. Unit 5 matches no entry, so nothing is selected
        // and the index -1 is written.
        clamped["MeasuredLower"] = "-16384";
        clamped["MappedUpper"] = "16384";
        clamped["unit"] = "-1";
        QTest::newRow("out of range: clamped, unknown kind -1")
            << QVariantMap{{"MeasuredLower", -50000}, {"MappedUpper", 20000}, {"unit", 5}} << QVariantMap()
            << clamped;
        // Numbers for the spin boxes are given as text because they are typed, while the unit is
        // an index set on the combo box. A negative value is included to cover typing the sign.
        QTest::newRow("edited")
            << QVariantMap()
            << QVariantMap{{"enabled", true}, {"name", "Air"}, {"unit", 1}, {"MeasuredLower", "10"},
                           {"MappedLower", "-5"}, {"MeasuredUpper", "4000"}, {"MappedUpper", "500"},
                           {"Clamp", true}}
            << Contents{{"enabled", "true"},      {"name", "Air"},        {"unit", "1"},
                        {"GrossCalibration", "true"}, {"MeasuredLower", "10"}, {"MappedLower", "-5"},
                        {"MeasuredUpper", "4000"}, {"MappedUpper", "500"}, {"Clamp", "true"}};
    }
    void di145DialogWritesEveryKeyOnOk()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QVariantMap, edits);
        QFETCH(Contents, expected);
        // The group's key is in no device list. The dialog needs just a group to read and write,
        // so it can be tested without the page.
        const QString group = MS::deviceGroup(machine, MS::newKey());
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            TestMachine::set(MS::channelGroup(group, 2), it.key(), it.value());
        auto *dialog = new DI145ConfigDialog;
        dialog->setSettingsGroup(group);
        dialog->open();
        Drive::typeInto(editor<QLineEdit>(dialog, "port"), QStringLiteral("/dev/ttyUSB3"));
        DI145ChannelConfigPage *channel = channelPage(dialog, 2);
        for (auto it = edits.cbegin(); it != edits.cend(); ++it) {
            QWidget *field = channel->findChild<QWidget *>(it.key());
            // Space toggles the box and the value in the table is not looked at. A table entry
            // therefore means "changed from its default": the boxes start unchecked, and an entry
            // with false would check them all the same.
            if (auto *box = qobject_cast<QCheckBox *>(field)) {
                // A widget on a hidden tab cannot take the focus, so its tab is brought to the
                // front before the key is sent.
                Drive::showTabOf(box);
                box->setFocus();
                QTest::keyClick(box, Qt::Key_Space);
            } else if (auto *combo = qobject_cast<QComboBox *>(field)) {
                combo->setCurrentIndex(it.value().toInt());
            } else {
                Drive::typeInto(field, it.value().toString());
            }
        }
        Drive::clickOk(dialog);
        // Just channel 2 was edited, yet the keys of the other three inputs have to be there as
        // well.
        QCOMPARE(SettingsSnapshot::of(group).keys(), di145Keys());
        const Contents device = SettingsSnapshot::of(group);
        QCOMPARE(device.value("driver"), QStringLiteral("DI145"));
        QCOMPARE(device.value("name"), QStringLiteral("DI-145"));
        QCOMPARE(device.value("port"), QStringLiteral("/dev/ttyUSB3"));
        Contents own;
        const Contents channel2 = SettingsSnapshot::of(MS::channelGroup(group, 2));
        // Copies channel 2's own nine keys and leaves out the shared ones, which the expected
        // tables do not mention. Their presence is already covered by the key comparison above.
        for (const QString &key : DI145ChannelKeys)
            own.insert(key, channel2.value(key));
        QCOMPARE(own, expected);
        // Disabled channels are written whole too.
        QCOMPARE(SettingsSnapshot::of(MS::channelGroup(group, 4)).value("GrossCalibration"), QStringLiteral("true"));
        QCOMPARE(SettingsSnapshot::of(MS::channelGroup(group, 4)).value("enabled"), QStringLiteral("false"));
    }

    void di145DialogCancelWritesNothing()
    {
        // One value is stored beforehand, so that the test would notice an overwritten key as well
        // as an added one. Edits are made on the device level and on a channel page, because both
        // must be dropped.
        const QString group = MS::deviceGroup(machine, MS::newKey());
        TestMachine::set(group, QStringLiteral("port"), QStringLiteral("/dev/ttyS9"));
        const Contents before = SettingsSnapshot::of();
        auto *dialog = new DI145ConfigDialog;
        dialog->setSettingsGroup(group);
        dialog->open();
        Drive::typeInto(editor<QLineEdit>(dialog, "port"), QStringLiteral("/dev/other"));
        Drive::typeInto(editor<QLineEdit>(channelPage(dialog, 1), "name"), QStringLiteral("Bean"));
        Drive::clickCancel(dialog);
        QCOMPARE(SettingsSnapshot::of(), before);
    }

    // Low Input equal to High Input maps nothing: OK is off, with the
    // reason, whether the mapping was typed or stored, until the inputs
    // differ.
    void di145DialogRefusesAMappingWithoutSpan_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("typed") << false;
        QTest::newRow("stored") << true;
    }
    void di145DialogRefusesAMappingWithoutSpan()
    {
        QFETCH(bool, stored);
        const QString group = MS::deviceGroup(machine, MS::newKey());
        // The stored row starts out with equal inputs, so the dialog has to check when it loads
        // and not just when something is edited.
        if (stored)
            TestMachine::set(MS::channelGroup(group, 2), {{"MeasuredLower", 50}, {"MeasuredUpper", 50}});
        // Taken after the stored values are set, so that it describes the store the refused dialog
        // must leave unchanged.
        const Contents before = SettingsSnapshot::of();
        auto *dialog = new DI145ConfigDialog;
        dialog->setSettingsGroup(group);
        dialog->open();
        DI145ChannelConfigPage *channel = channelPage(dialog, 2);
        if (!stored) {
            // After this first edit the mapping is still valid, 50 to the default 100. It loses
            // its span with the second edit, 50 to 50.
            Drive::typeInto(editor<QSpinBox>(channel, "MeasuredLower"), QStringLiteral("50"));
            Drive::typeInto(editor<QSpinBox>(channel, "MeasuredUpper"), QStringLiteral("50"));
        }
        QPushButton *ok = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        auto *problems = dialog->findChild<QLabel *>(QStringLiteral("mappingProblems"));
        QVERIFY(problems);
        QVERIFY(!ok->isEnabled());
        QVERIFY(problems->isVisible());
        QCOMPARE(problems->text(), QStringLiteral("Channel 2: Low Input and High Input are equal: the mapping has no span."));
        // The click falls on a disabled button and must have no effect.
        Drive::clickOk(dialog);
        dialog->accept(); // nor does an accept from elsewhere store it
        QVERIFY(dialog->isVisible());
        QCOMPARE(SettingsSnapshot::of(), before);

        // One edit is enough to recover: 50 to 4000 has a span again, the message disappears, and
        // the same dialog can be confirmed without being reopened.
        Drive::typeInto(editor<QSpinBox>(channel, "MeasuredUpper"), QStringLiteral("4000"));
        QVERIFY(ok->isEnabled());
        QVERIFY(!problems->isVisible());
        Drive::clickOk(dialog);
        QVERIFY(!dialog->isVisible());
        const Contents written = SettingsSnapshot::of(MS::channelGroup(group, 2));
        QCOMPARE(written.value("MeasuredLower"), QStringLiteral("50"));
        QCOMPARE(written.value("MeasuredUpper"), QStringLiteral("4000"));
    }

    void detectedPortsFillTheSerialPort()
    {
        auto *dialog = new DI145ConfigDialog;
        dialog->setSettingsGroup(MS::deviceGroup(machine, MS::newKey()));
        auto *ports = dialog->findChild<QComboBox *>(QStringLiteral("detectedPorts"));
        // The expected ports are those of the computer the test runs on. Without any, the box
        // holds just its blank item and the count is 0 + 1; otherwise port i is found at item i +
        // 1.
        const QList<QSerialPortInfo> available = QSerialPortInfo::availablePorts();
        QCOMPARE(ports->count(), available.size() + 1);
        QCOMPARE(ports->itemText(0), QString());
        for (int i = 0; i < available.size(); ++i)
            QCOMPARE(ports->itemText(i + 1), available.at(i).portName());
        auto *port = editor<QLineEdit>(dialog, "port");
        // Gives the field a text of its own first, so that the choices below are seen to replace
        // what was typed.
        Drive::typeInto(port, QStringLiteral("typed"));
        if (!available.isEmpty()) {
            ports->setCurrentIndex(1);
            QCOMPARE(port->text(), available.first().portName());
            // Choosing the blank item empties the field; it does not bring back the typed text.
            ports->setCurrentIndex(0);
            QCOMPARE(port->text(), QString());
        }
    }

    // ---- the Phidget22 temperature dialog ----

    void attachedChannelsAreListedOnce()
    {
        // The last three numbers are the serial number, hub port and channel that appear in the
        // item text. The third argument is what the dialog later stores as the subclass, and the
        // second is what the wrapper's channels() selects by.
        const int thermocouple = stub.attachChannel("Thermocouple Input", 28, 33, 512, 2, 0);
        stub.attachChannel("Voltage Input", 29, 1, 512, 2, 1); // not a temperature sensor
        auto *dialog = new Phidget22TemperatureDialog;
        auto *selector = dialog->findChild<Phidget22ChannelSelector *>();
        // Two items are the blank one and the thermocouple. The voltage input is attached as well
        // but must not be listed.
        waitForChannels(selector, 2);
        QCOMPARE(selector->itemText(0), QString());
        QCOMPARE(selector->itemText(1), QStringLiteral("Thermocouple Input SN: 512 Port: 2 Channel: 0"));
        // The identity of a channel joins serial number, port, channel and the two type numbers.
        // It is the same after detaching and attaching again, which is how a returning channel can
        // be recognised.
        QCOMPARE(selector->itemData(1, Qt::UserRole).toString(), QStringLiteral("512:2:0:28:33"));
        QCOMPARE(selector->itemData(1, Qt::UserRole + 2).toInt(), 512);
        QCOMPARE(selector->itemData(1, Qt::UserRole + 3).toInt(), 2);
        QCOMPARE(selector->itemData(1, Qt::UserRole + 4).toInt(), 0);
        QCOMPARE(selector->itemData(1, Qt::UserRole + 6).toInt(), 33);

        // Attached while the dialog is open: added. Detached and back: still once.
        const int rtd = stub.attachChannel("RTD Input", 28, 32, 600, 0, 3);
        waitForChannels(selector, 3);
        // The event loop runs after the detach, so that the dialog has had the chance to react
        // before the channel returns. If both changes arrived together, the case would not be
        // tested.
        stub.detachChannel(thermocouple);
        stub.waitIdle();
        QCoreApplication::processEvents();
        const int again = stub.attachChannel("Thermocouple Input", 28, 33, 512, 2, 0);
        stub.waitIdle();
        // The selector's count may already read 3 before the return has been handled, so waiting
        // for it would prove nothing. The wrapper is asked instead, until it has both temperature
        // channels again; only then is the selector checked for a duplicate.
        QVERIFY(QTest::qWaitFor([&] {
            return Application::instance()->phidget22Wrapper()->channels(28).size() == 2;
        }, 5000));
        QCoreApplication::processEvents();
        QCOMPARE(selector->count(), 3);
        // The RTD input is still at item 2, so the returning thermocouple has not been moved
        // behind it.
        QCOMPARE(selector->itemData(2, Qt::UserRole).toString(), QStringLiteral("600:0:3:28:32"));
        stub.detachChannel(rtd);
        stub.detachChannel(again);
        stub.waitIdle();
        // With -1 the wrapper does not filter by type. The one channel left is the voltage input,
        // which stays attached and does not disturb later tests, as the selector passes it over.
        QVERIFY(QTest::qWaitFor([] { return Application::instance()->phidget22Wrapper()->channels(-1).size() == 1; },
                                5000));
    }
    // Qt Test calls this once after the last test, wherever it stands in the class. It clears the
    // channels that are still attached.
    void cleanupTestCase()
    {
        stub.reset();
    }

    void sensorPagesFollowTheSubclass()
    {
        // Elements of a braced list are evaluated from left to right, so the channels are attached
        // in the order written. Items 1, 2 and 3 below rely on it.
        const QList<int> ids{stub.attachChannel("Thermocouple Input", 28, 33, 700, 1, 2),
                             stub.attachChannel("RTD Input", 28, 32, 701, 0, 0),
                             stub.attachChannel("Temperature Sensor", 28, 30, 702, 0, 1)}; // neither
        const QString group = MS::deviceGroup(machine, MS::newKey());
        auto *dialog = new Phidget22TemperatureDialog;
        dialog->setSettingsGroup(group);
        dialog->open();
        auto *selector = dialog->findChild<Phidget22ChannelSelector *>();
        waitForChannels(selector, 4);
        auto *thermocouple = editor<QComboBox>(dialog, "thermocoupleType");
        auto *rtd = editor<QComboBox>(dialog, "rtdType");
        auto *wiring = editor<QComboBox>(dialog, "rtdWiring");
        // isVisibleTo() asks whether the editor would show if the dialog did, which tells the
        // current page from the hidden ones. The RTD page counts only if both of its boxes are
        // there.
        auto pageShown = [&] {
            if (thermocouple->isVisibleTo(dialog))
                return QStringLiteral("thermocouple");
            if (rtd->isVisibleTo(dialog) && wiring->isVisibleTo(dialog))
                return QStringLiteral("rtd");
            return QStringLiteral("blank");
        };
        // A new device has no subclass yet, so no sensor page is shown and no type is preselected.
        // Index -1 differs from the first entry, which would look like a choice made by the user.
        QCOMPARE(pageShown(), QStringLiteral("blank"));
        QCOMPARE(thermocouple->currentIndex(), -1);
        QCOMPARE(rtd->currentIndex(), -1);
        QCOMPARE(wiring->currentIndex(), -1);

        // Typed before any channel is chosen, to check further down that changing the channel
        // replaces the three address fields but not the name.
        Drive::typeInto(editor<QLineEdit>(dialog, "name"), QStringLiteral("Bean"));
        selector->setCurrentIndex(1);
        QCOMPARE(pageShown(), QStringLiteral("thermocouple"));
        QCOMPARE(editor<QLineEdit>(dialog, "serialNumber")->text(), QStringLiteral("700"));
        QCOMPARE(editor<QLineEdit>(dialog, "hubPort")->text(), QStringLiteral("1"));
        QCOMPARE(editor<QLineEdit>(dialog, "channelIndex")->text(), QStringLiteral("2"));
        selector->setCurrentIndex(2);
        QCOMPARE(pageShown(), QStringLiteral("rtd"));
        selector->setCurrentIndex(3);
        QCOMPARE(pageShown(), QStringLiteral("blank"));
        // The blank item withdraws the choice: the sensor page goes and serial number, port and
        // channel are emptied, so none of the previous channel's address can be saved.
        selector->setCurrentIndex(0);
        QCOMPARE(pageShown(), QStringLiteral("blank"));
        QCOMPARE(editor<QLineEdit>(dialog, "serialNumber")->text(), QString());
        QCOMPARE(editor<QLineEdit>(dialog, "hubPort")->text(), QString());
        QCOMPARE(editor<QLineEdit>(dialog, "channelIndex")->text(), QString());
        QCOMPARE(editor<QLineEdit>(dialog, "name")->text(), QStringLiteral("Bean"));

        selector->setCurrentIndex(2);
        // findText() gives -1 for a label that does not exist. That would clear the selection, and
        // the written numbers checked below would be missing.
        rtd->setCurrentIndex(rtd->findText(QStringLiteral("PT1000 3920")));
        wiring->setCurrentIndex(wiring->findText(QStringLiteral("3 Wire")));
        Drive::clickOk(dialog);
        const Contents written = SettingsSnapshot::of(group);
        QCOMPARE(written.keys(), phidget22Keys());
        QCOMPARE(written.value("driver"), QStringLiteral("Phidget22Temperature"));
        QCOMPARE(written.value("name"), QStringLiteral("Bean"));
        QCOMPARE(written.value("serialNumber"), QStringLiteral("701"));
        QCOMPARE(written.value("hubPort"), QStringLiteral("0"));
        QCOMPARE(written.value("channelIndex"), QStringLiteral("0"));
        QCOMPARE(written.value("subclass"), QStringLiteral("32"));
        QCOMPARE(written.value("rtdType"), QStringLiteral("4"));
        QCOMPARE(written.value("rtdWiring"), QStringLiteral("2"));
        // The thermocouple box was left without a selection, so its key is written with an empty
        // value and not dropped. Readers can tell this from a real type number.
        QCOMPARE(written.value("thermocoupleType"), QStringLiteral("(empty)"));
        QCOMPARE(written.value("color"), QStringLiteral("#ffff0000"));
        // Detached here so that later dialogs do not start with these channels in their selector.
        for (int id : ids)
            stub.detachChannel(id);
        stub.waitIdle();
    }

    void aNewPhidget22DeviceSavedUntouched()
    {
        const QString group = MS::deviceGroup(machine, MS::newKey());
        auto *dialog = new Phidget22TemperatureDialog;
        dialog->setSettingsGroup(group);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Phidget22 Temperature Channel Configuration"));
        QCOMPARE(editor<QLineEdit>(dialog, "name")->placeholderText(), QStringLiteral("Series label"));
        dialog->open();
        Drive::clickOk(dialog);
        const Contents written = SettingsSnapshot::of(group);
        // This comparison has to come before the empty texts below: looking up a missing key in
        // the map also gives an empty string, so those checks alone could not tell an empty value
        // from an unwritten key.
        QCOMPARE(written.keys(), phidget22Keys());
        for (const char *key : {"name", "serialNumber", "hubPort", "channelIndex"})
            QCOMPARE(written.value(key), QString());
        QCOMPARE(written.value("subclass"), QStringLiteral("0"));
        for (const char *key : {"thermocoupleType", "rtdType", "rtdWiring"}) {
            QCOMPARE(written.value(key), QStringLiteral("(empty)"));
            // An unselected type must read back as an invalid variant. A number in its place, even
            // 0 or -1, would pass for a stored choice.
            QVERIFY(!MS::contains(group, key) || !QSettings().value(group + '/' + key).isValid());
        }
    }

    void storedSensorTypesAreSelected_data()
    {
        // The number 3 and the text "3" must select the same entry, since some settings formats
        // return numbers as text. A number without an entry, an empty value and a text that is no
        // number all leave the box unselected, and its current text is then empty.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("number") << QVariant(3) << "E-Type";
        QTest::newRow("text") << QVariant(QStringLiteral("3")) << "E-Type";
        QTest::newRow("no such type") << QVariant(9) << "";
        QTest::newRow("empty") << QVariant() << "";
        QTest::newRow("no number") << QVariant(QStringLiteral("K")) << "";
    }
    void storedSensorTypesAreSelected()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        const QString group = MS::deviceGroup(machine, MS::newKey());
        TestMachine::set(group, {{"thermocoupleType", stored}, {"subclass", 33}, {"serialNumber", 512}});
        auto *dialog = new Phidget22TemperatureDialog;
        dialog->setSettingsGroup(group);
        QCOMPARE(editor<QComboBox>(dialog, "thermocoupleType")->currentText(), shown);
        QCOMPARE(editor<QLineEdit>(dialog, "serialNumber")->text(), QStringLiteral("512"));
        // The stored device does not move the selector off its blank item. Since choosing that
        // item empties the address fields, loading must not count as a choice: the serial number
        // 512 checked above has to survive.
        QCOMPARE(dialog->findChild<Phidget22ChannelSelector *>()->currentIndex(), 0); // not moved
        dialog->show();
        // The stored subclass 33 alone brings up the thermocouple page, even if the stored type is
        // unusable, so the user can choose a new one without the sensor being attached.
        QVERIFY(editor<QComboBox>(dialog, "thermocoupleType")->isVisibleTo(dialog));
    }

    void phidget22CancelWritesNothing()
    {
        const QString group = MS::deviceGroup(machine, MS::newKey());
        // The group holds only two of the 22 keys. Cancel must also refrain from filling in the
        // rest with defaults.
        TestMachine::set(group, {{"name", "Bean"}, {"subclass", 33}});
        const Contents before = SettingsSnapshot::of();
        auto *dialog = new Phidget22TemperatureDialog;
        dialog->setSettingsGroup(group);
        dialog->open();
        Drive::typeInto(editor<QLineEdit>(dialog, "name"), QStringLiteral("Changed"));
        editor<QComboBox>(dialog, "thermocoupleType")->setCurrentIndex(1);
        Drive::clickCancel(dialog);
        QCOMPARE(SettingsSnapshot::of(), before);
    }
};

// The test class is declared in a source file and not in a header, so the meta-object code for its
// Q_OBJECT has to be included here, after the class. Without it the test would not link.
QUIREL_APPLICATION_TEST_MAIN(DeviceConfigTest)
#include "tst_deviceconfig.moc"
