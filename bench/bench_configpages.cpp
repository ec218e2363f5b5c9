// The machine editor in a full settings store (20 machines, each with four
// DI-145 devices of four configured channels, controls, ranges and colours):
// binding a machine, which reloads every page and writes all graph values, and
// keystrokes in a spin box and in the machine's name: the keystroke itself,
// whose value reaches the file later, and the file write that carries a burst
// of them.
#include "DeferredStoreWrite.h"
#include "MachineSettings.h"
#include "PrivateSettingsBenchmarkMain.h"
#include "RoasterConfigWidget.h"
#include "RoasterSelector.h"

#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QtTest>

namespace {

using MS = MachineSettings;

constexpr int MachineCount = 20;
constexpr int DevicesPerMachine = 4;

void writeChannel(QSettings &store, const QString &group, int number)
{
    store.beginGroup(group);
    store.setValue(MS::ChannelEnabled.name, true);
    store.setValue(MS::ChannelName.name, QStringLiteral("Channel %1").arg(number));
    store.setValue(MS::ChannelUnit.name, 0);
    store.setValue(MS::GrossCalibration.name, true);
    for (const MS::IntKey &key : {MS::MeasuredLower, MS::MappedLower, MS::MeasuredUpper, MS::MappedUpper})
        store.setValue(key.name, key.shown);
    store.setValue(MS::Clamp.name, false);
    store.setValue(MS::DI145ChannelColor.name, QColor(Qt::red));
    store.setValue(MS::ShowIndicator.name, true);
    store.setValue(MS::LogChannel.name, true);
    store.setValue(MS::LimitPrecision.name, false);
    store.setValue(MS::DecimalPlaces.name, 1);
    store.setValue(MS::RateScale.name, 60);
    store.setValue(MS::RateName.name, QStringLiteral("Rate %1").arg(number));
    store.setValue(MS::LogRate.name, true);
    store.setValue(MS::RateColor.name, QColor(Qt::blue));
    store.setValue(MS::EwmaAlpha.name, 0.5);
    store.setValue(MS::SmoothingWindow.name, 10);
    store.setValue(MS::LinearWeight.name, 1.0);
    store.beginWriteArray(MS::ControlPoints, 3);
    for (int i = 0; i < 3; ++i) {
        store.setArrayIndex(i);
        store.setValue(QStringLiteral("Input"), 100.0 * i);
        store.setValue(QStringLiteral("Output"), 100.0 * i + 3);
    }
    store.endArray();
    store.endGroup();
}

// Fills the store once, through one store object.
QStringList fillStore()
{
    QSettings store;
    store.clear();
    QStringList machines;
    for (int m = 0; m < MachineCount; ++m) {
        const QString machine = MS::newKey();
        machines.append(machine);
        store.beginGroup(MS::machineGroup(machine));
        store.setValue(MS::MachineName.name, QStringLiteral("Roaster %1").arg(m));
        store.setValue(MS::DatabaseId.name, m);
        store.setValue(MS::MeasurementInterval.name, 200 + m); // the pages differ between machines
        store.endGroup();
        QStringList devices;
        for (int d = 0; d < DevicesPerMachine; ++d) {
            const QString device = MS::newKey();
            devices.append(device);
            const QString group = MS::deviceGroup(machine, device);
            store.setValue(group + "/" + MS::Driver.name, QLatin1String(MS::DI145Driver));
            store.setValue(group + "/" + MS::Port.name, QStringLiteral("/dev/ttyUSB%1").arg(d));
            for (int c = 1; c <= MS::DI145ChannelCount; ++c)
                writeChannel(store, MS::channelGroup(group, c), c);
        }
        QStringList controls;
        QStringList ranges;
        for (int i = 0; i < 3; ++i) {
            controls.append(MS::newKey());
            const QString control = MS::controlGroup(machine, controls.last());
            store.setValue(control + "/" + MS::ControlType.name, QLatin1String(MS::ButtonControlType));
            store.setValue(control + "/" + MS::ControlName.name, QStringLiteral("Button %1").arg(i));
            ranges.append(MS::newKey());
            store.setValue(MS::rangeGroup(machine, ranges.last()) + "/" + MS::RangeName.name,
                           QStringLiteral("Range %1").arg(i));
        }
        for (const auto &[list, keys] : {std::pair{MS::DeviceList, devices}, std::pair{MS::ControlList, controls},
                                         std::pair{MS::RangeList, ranges}}) {
            store.beginWriteArray(MS::machineGroup(machine) + "/" + list, int(keys.size()));
            for (int i = 0; i < keys.size(); ++i) {
                store.setArrayIndex(i);
                store.setValue(QStringLiteral("key"), keys.at(i));
            }
            store.endArray();
        }
        store.beginWriteArray(MS::referenceColorsPath(machine), 4);
        for (int i = 0; i < 4; ++i) {
            store.setArrayIndex(i);
            store.setValue(QStringLiteral("Series"), QStringLiteral("Series %1").arg(i));
            store.setValue(QStringLiteral("Color"), QColor(Qt::darkGreen));
        }
        store.endArray();
    }
    store.beginWriteArray(MS::MachineList, int(machines.size()));
    for (int i = 0; i < machines.size(); ++i) {
        store.setArrayIndex(i);
        store.setValue(QStringLiteral("key"), machines.at(i));
    }
    store.endArray();
    store.sync();
    return machines;
}

// Every page of the editor rebinds, to machines never shown before (no graph
// or translation values stored): each bind writes them. The store is refilled
// when every machine has been shown.
void BM_BindMachine(benchmark::State &state)
{
    const QStringList machines = fillStore();
    RoasterConfigWidget editor(machines.first());
    editor.show();
    QCoreApplication::processEvents();
    QStringList machinesLeft = machines.mid(1);
    for (auto _ : state) {
        if (machinesLeft.isEmpty()) {
            state.PauseTiming();
            machinesLeft = fillStore();
            state.ResumeTiming();
        }
        editor.setKey(machinesLeft.takeFirst());
    }
    state.counters["store keys"] = double(QSettings().allKeys().size());
}
BENCHMARK(BM_BindMachine)->Unit(benchmark::kMillisecond);

// Keys pressed in a graph spin box of the editor; each changes the value.
class KeystrokeFixture
{
public:
    KeystrokeFixture() : m_editor(fillStore().at(3))
    {
        m_editor.show();
        QCoreApplication::processEvents();
        m_box = m_editor.findChild<QSpinBox *>(QLatin1String(MS::GraphMaxTempF.name));
        m_box->setFocus();
    }
    void press()
    {
        QTest::keyClick(m_box, m_up ? Qt::Key_Up : Qt::Key_Down);
        m_up = !m_up;
    }

private:
    RoasterConfigWidget m_editor;
    QSpinBox *m_box = nullptr;
    bool m_up = true;
};

// The keystroke's own cost: the value is set in the store, the file waits.
void BM_SpinBoxKeystroke(benchmark::State &state)
{
    KeystrokeFixture keys;
    for (auto _ : state)
        keys.press();
}
BENCHMARK(BM_SpinBoxKeystroke)->Unit(benchmark::kMillisecond);

// A keystroke whose value is written to the file before the next: what every
// keystroke cost while each edit wrote the store at once.
void BM_SpinBoxKeystrokeWrittenAtOnce(benchmark::State &state)
{
    KeystrokeFixture keys;
    for (auto _ : state) {
        keys.press();
        DeferredStoreWrite::flushPending();
    }
}
BENCHMARK(BM_SpinBoxKeystrokeWrittenAtOnce)->Unit(benchmark::kMillisecond);

// A letter typed into the machine's name, and a machine selector rereading
// every name, as each selector of the program does on the change.
void BM_NameKeystroke(benchmark::State &state)
{
    const QStringList machines = fillStore();
    RoasterConfigWidget editor(machines.at(3));
    RoasterSelector selector;
    editor.show();
    QCoreApplication::processEvents();
    auto *name = editor.findChild<QLineEdit *>(QStringLiteral("machineName"));
    name->setFocus();
    bool type = true;
    for (auto _ : state) {
        QTest::keyClick(name, type ? Qt::Key_A : Qt::Key_Backspace);
        selector.loadFromSettings(3);
        type = !type;
    }
}
BENCHMARK(BM_NameKeystroke)->Unit(benchmark::kMillisecond);

// A burst of ten keystrokes and the one file write that follows it.
void BM_KeystrokeBurstAndItsWrite(benchmark::State &state)
{
    constexpr int BurstLength = 10;
    KeystrokeFixture keys;
    for (auto _ : state) {
        for (int i = 0; i < BurstLength; ++i)
            keys.press();
        DeferredStoreWrite::flushPending();
    }
    state.counters["keystrokes"] = BurstLength;
}
BENCHMARK(BM_KeystrokeBurstAndItsWrite)->Unit(benchmark::kMillisecond);

// The floor under both: one value written through a store object of its own,
// as every page writes; a file-backed store rewrites its whole file.
void BM_OneStoreWrite(benchmark::State &state)
{
    const QStringList machines = fillStore();
    const QSettings storeInUse; // as the editor keeps it: no parse in the figure
    const QString group = MS::machineGroup(machines.at(3));
    int value = 0;
    for (auto _ : state)
        MS::write(group, MS::GraphMaxTempF, 400 + (++value % 2));
}
BENCHMARK(BM_OneStoreWrite)->Unit(benchmark::kMillisecond);

// Binding machines the window has shown before: their values are all stored.
void BM_BindShownMachine(benchmark::State &state)
{
    const QStringList machines = fillStore();
    RoasterConfigWidget editor(machines.first());
    editor.show();
    QCoreApplication::processEvents();
    for (const QString &machine : machines)
        editor.setKey(machine);
    int next = 1;
    for (auto _ : state) {
        editor.setKey(machines.at(next));
        next = (next + 1) % int(machines.size());
    }
}
BENCHMARK(BM_BindShownMachine)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarksInPrivateSettings(argc, argv);
}
