// The DI-145 line path: what one scan line costs the GUI thread (splitting
// it and feeding four channels and their processing chains), what cutting
// lines costs the reader thread, and the GUI thread's CPU per line with a
// simulated unit at its top rate of 240 lines a second and far beyond.
#include "Channel.h"
#include "DI145Interface.h"
#include "DI145LineBuffer.h"
#include "Di145Simulator.h"
#include "MachineSettings.h"
#include "OffsetClock.h"
#include "Transformer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>
#include <thread>
#include <memory>
#include <vector>

namespace {

const QString MachineKey = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString DeviceKey = QStringLiteral("fedcba9876543210fedcba9876543210");
const QByteArray ScanLine = QByteArrayLiteral("s 350.25 301.50 1.50 0.00 123");

QString deviceGroup()
{
    return MachineSettings::deviceGroup(MachineKey, DeviceKey);
}

void configureFourInputs(const QString &port)
{
    QSettings().clear();
    for (int input = 1; input <= MachineSettings::DI145ChannelCount; ++input)
        MachineSettings::write(MachineSettings::channelGroup(deviceGroup(), input), MachineSettings::ChannelEnabled,
                               true);
    MachineSettings::write(deviceGroup(), MachineSettings::Port, port);
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A DI-145 device with four inputs on a port, each channel feeding a
// processing chain with its default settings, as the roasting session wires
// them, and a count of the scans that reached the first channel.
struct WiredDevice
{
    explicit WiredDevice(const QString &port)
    {
        configureFourInputs(port);
        timer.start();
        clock = std::make_unique<OffsetClock>(&timer);
        device = std::make_unique<DI145Interface>(clock.get(), deviceGroup());
        for (int i = 0; i < device->channelCount(); ++i) {
            transformers.push_back(std::make_unique<Transformer>(MachineSettings::channelGroup(deviceGroup(), i + 1)));
            QObject::connect(device->channel(i), &Channel::newData, transformers.back().get(), &Transformer::input);
        }
        QObject::connect(device->channel(0), &Channel::newData, [this](Measurement) { ++received; });
    }

    QElapsedTimer timer;
    std::unique_ptr<OffsetClock> clock;
    std::unique_ptr<DI145Interface> device;
    std::vector<std::unique_ptr<Transformer>> transformers;
    qint64 received = 0;
};

void silence(QtMsgType, const QMessageLogContext &, const QString &) {}

// Stands for the reader thread's worker: its signal, emitted on another
// thread, reaches the device as a queued call.
class ScanSource : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void scanLine(qlonglong timestamp, QByteArray scanline);
};

} // namespace

// GUI thread: one scan line into four channels and their chains.
static void BM_ReceiveScanline(benchmark::State &state)
{
    WiredDevice wired{QString()};
    qlonglong time = 0;
    for (auto _ : state) {
        time += 4;  // 240 lines a second
        wired.device->receiveScanline(time, ScanLine);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReceiveScanline);

// Reader thread: cutting lines, state.range(0) complete scans per read.
static void BM_LineBuffer(benchmark::State &state)
{
    QByteArray read;
    for (int i = 0; i < state.range(0); ++i)
        read.append(ScanLine).append('\r');
    DI145LineBuffer buffer;
    for (auto _ : state)
        benchmark::DoNotOptimize(buffer.takeNewestScanLine(read));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LineBuffer)->Arg(1)->Arg(10)->Arg(100);

// Lines far beyond any unit's rate, handed over queued from another thread
// as fast as it can emit them: the GUI thread's CPU per line when its event
// loop is kept busy, so no wake-up is paid per line.
static void BM_QueuedHandOver(benchmark::State &state)
{
    const qint64 lines = state.range(0);
    for (auto _ : state) {
        WiredDevice wired{QString()};
        ScanSource source;
        QObject::connect(&source, &ScanSource::scanLine, wired.device.get(), &DI145Interface::receiveScanline);

        const double cpuBefore = threadCpuSeconds();
        std::thread emitter([&source, lines] {
            for (qint64 i = 0; i < lines; ++i)
                Q_EMIT source.scanLine(i * 4, ScanLine);
        });
        while (wired.received < lines)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double cpu = threadCpuSeconds() - cpuBefore;
        emitter.join();
        state.counters["gui_us_per_line"] = cpu * 1e6 / double(lines);
    }
}
BENCHMARK(BM_QueuedHandOver)->Arg(200000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A simulated unit sending state.range(0) lines a second for two seconds:
// the GUI thread's CPU time per line it received, the queued hand-over from
// the reader thread included.
static void BM_SimulatedUnit(benchmark::State &state)
{
    const double rate = double(state.range(0));
    for (auto _ : state) {
        Di145Simulator unit;
        unit.setInputValues({350.25, 301.5, 1.5, 0});
        unit.setRate(rate);
        if (!unit.start()) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        WiredDevice wired(unit.portName());
        unit.waitForScanCount(1);
        QCoreApplication::processEvents();
        wired.received = 0;
        const qint64 sentBefore = unit.scanCount();

        const double cpuBefore = threadCpuSeconds();
        QTimer::singleShot(2000, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
        const double cpu = threadCpuSeconds() - cpuBefore;

        state.counters["sent_per_s"] = double(unit.scanCount() - sentBefore) / 2.0;
        state.counters["received_per_s"] = double(wired.received) / 2.0;
        state.counters["gui_us_per_line"] = wired.received ? cpu * 1e6 / double(wired.received) : 0.0;
        state.counters["gui_cpu_percent"] = cpu / 2.0 * 100.0;
    }
}
BENCHMARK(BM_SimulatedUnit)->Arg(240)->Arg(2400)->Arg(24000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QTemporaryDir settingsFolder;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    QCoreApplication app(argc, argv);
    // The port-less device of the first benchmark reports a failing open every
    // second; that is not what is measured.
    qInstallMessageHandler(silence);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "bench_di145.moc"
