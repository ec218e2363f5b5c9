// The device dialogs and the Devices page in a full settings store (20
// machines, each with four DI-145 devices of four enabled channels, written
// by the dialogs themselves): opening a DI-145 dialog, accepting it, accepting
// a Phidget22 dialog, and listing a machine's devices. Accepting writes about
// ninety keys; with one store object for the whole dialog a file-backed
// store is rewritten once, the floor that one channel page's own save shows.
#include "DI145ConfigDialog.h"
#include "DeviceConfigPage.h"
#include "DisplayConfigPage.h"
#include "MachineSettings.h"
#include "Phidget22TemperatureDialog.h"
#include "PrivateSettingsBenchmarkMain.h"

#include <QCheckBox>
#include <QSettings>

#include <memory>

namespace {

using MS = MachineSettings;

constexpr int MachineCount = 20;
constexpr int DevicesPerMachine = 4;

struct Store
{
    QStringList machines;
    QString device; // a DI-145 group of the fourth machine
};

// Fills the store through the dialogs, as an operator would leave it.
Store fillStore()
{
    QSettings().clear();
    Store store;
    for (int m = 0; m < MachineCount; ++m) {
        const QString machine = MS::createMachine(QStringLiteral("Roaster %1").arg(m));
        store.machines.append(machine);
        for (int d = 0; d < DevicesPerMachine; ++d) {
            const QString key = MS::newKey();
            DI145ConfigDialog dialog;
            dialog.setSettingsGroup(MS::deviceGroup(machine, key));
            for (QCheckBox *enable : dialog.findChildren<QCheckBox *>(QLatin1String(MS::ChannelEnabled.name)))
                enable->setChecked(true);
            dialog.saveSettings();
            MS::appendEntry(machine, MS::Entry::Device, key);
        }
    }
    store.device = MS::deviceGroup(store.machines.at(3), MS::entryKeys(store.machines.at(3), MS::Entry::Device).at(1));
    return store;
}

const Store &filledStore()
{
    static const Store store = fillStore();
    return store;
}

void BM_OpenDI145Dialog(benchmark::State &state)
{
    const Store &store = filledStore();
    for (auto _ : state) {
        DI145ConfigDialog dialog;
        dialog.setSettingsGroup(store.device);
        benchmark::DoNotOptimize(&dialog);
    }
}
BENCHMARK(BM_OpenDI145Dialog)->Unit(benchmark::kMillisecond);

// The dialog's own save on OK: the device group and four channel groups.
void BM_AcceptDI145Dialog(benchmark::State &state)
{
    const Store &store = filledStore();
    DI145ConfigDialog dialog;
    dialog.setSettingsGroup(store.device);
    auto *enable = dialog.findChildren<QCheckBox *>(QLatin1String(MS::ChannelEnabled.name)).value(1);
    for (auto _ : state) {
        enable->toggle(); // a changed value, so the store has something to write
        dialog.saveSettings();
    }
}
BENCHMARK(BM_AcceptDI145Dialog)->Unit(benchmark::kMillisecond);

// One channel page saved through a store object of its own: one rewrite.
void BM_SaveOneChannelPage(benchmark::State &state)
{
    const Store &store = filledStore();
    DisplayConfigPage page;
    page.setSettingsGroup(MS::channelGroup(store.device, 1));
    auto *limit = page.findChild<QCheckBox *>(QLatin1String(MS::LimitPrecision.name));
    for (auto _ : state) {
        limit->toggle();
        page.saveSettings();
    }
}
BENCHMARK(BM_SaveOneChannelPage)->Unit(benchmark::kMillisecond);

void BM_AcceptPhidget22Dialog(benchmark::State &state)
{
    const Store &store = filledStore();
    const QString group = MS::deviceGroup(store.machines.at(5), MS::newKey());
    Phidget22TemperatureDialog dialog;
    dialog.setSettingsGroup(group);
    auto *record = dialog.findChild<QCheckBox *>(QLatin1String(MS::LogChannel.name));
    for (auto _ : state) {
        record->toggle();
        dialog.saveSettings();
    }
}
BENCHMARK(BM_AcceptPhidget22Dialog)->Unit(benchmark::kMillisecond);

// Within every bind: the Devices page lists the machine's four devices.
void BM_ListDevices(benchmark::State &state)
{
    const Store &store = filledStore();
    QSettings editorsStore; // the machine editor keeps the store parsed meanwhile
    DeviceConfigPage page;
    int next = 0;
    for (auto _ : state) {
        page.setKey(store.machines.at(next));
        next = (next + 1) % MachineCount;
    }
}
BENCHMARK(BM_ListDevices)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarksInPrivateSettings(argc, argv);
}
