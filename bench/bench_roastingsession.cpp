// The GUI-thread cost of one sample tick of a whole roasting session: eight
// DI-145 channels (two units, scan lines parsed on the GUI thread), every
// channel's processing chain, indicators, graphs, range timers, the table,
// and two roasting windows open, with the live batch already long.
#include "Batch.h"
#include "DI145Interface.h"
#include "GraphWidget.h"
#include "MachineSettings.h"
#include "MultiBatchModel.h"
#include "OffscreenScreen.h"
#include "PaintCounter.h"
#include "Roaster.h"
#include "RoastingWindow.h"
#include "TestEnvironment.h"
#include "TestMachine.h"
#include "TestSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPaintEvent>
#include <QTableView>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

// Under callgrind ("valgrind --tool=callgrind --instr-atstart=no") only the
// measured ticks are counted, so instruction counts per tick can be compared
// where wall time is too noisy; elsewhere the marks do nothing.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

namespace {

using M = MachineSettings;

// A graph span of the configuration's own default (20 minutes), or longer
// for a longer batch: the live curve and the recording marker stay on the
// graph, so a tick measures their repaint.
int graphMinutesFor(int batchMinutes)
{
    return std::max(20, batchMinutes + 2);
}

QString eightChannelMachine(int batchMinutes)
{
    TestMachine machine(QStringLiteral("Bench"));
    const int graphMinutes = graphMinutesFor(batchMinutes);
    TestMachine::set(machine.group(), {{M::GraphDuration.name, graphMinutes},
                                       {M::GraphDurationTickInterval.name, std::max(2, graphMinutes / 10)},
                                       {M::GraphMaxTempF.name, 500},
                                       {M::GraphTempFTickInterval.name, 100},
                                       {M::GraphMaxRateF.name, 30},
                                       {M::GraphRateTickF.name, 10},
                                       {M::GraphUnitlessMax.name, 100},
                                       {M::GraphUnitlessTick.name, 50}});
    for (int unit = 0; unit < 2; ++unit) {
        const QString device = machine.addDevice(QLatin1String(M::DI145Driver));
        for (int input = 1; input <= 4; ++input) {
            const QString channel = machine.enableDI145Input(device, input,
                                                             QStringLiteral("T%1").arg(unit * 4 + input));
            TestMachine::set(channel, {{M::SmoothingWindow.name, 2}, {M::RateScale.name, 60}});
        }
    }
    machine.addControl(QLatin1String(M::ButtonControlType), QStringLiteral("Mark"), QStringLiteral("%N"));
    const QString drying = machine.addRange(QStringLiteral("Drying"));
    TestMachine::set(drying, {{M::RangeChannel.name, QStringLiteral("T1")},
                              {M::EndCondition.name, M::ThresholdValue},
                              {M::EndValue.name, 300}});
    machine.addRange(QStringLiteral("Whole"));
    return machine.key();
}

QByteArray scanLine(qint64 ms, int unit)
{
    QByteArray line("s");
    for (int input = 0; input < 4; ++input) {
        const double value = 200.0 + 50.0 * std::sin(double(ms) / 60000.0 + unit * 4 + input);
        line += ' ' + QByteArray::number(value, 'f', 2);
    }
    return line + ' ' + QByteArray::number(ms / 10 % 100000);
}

// The share of a widget's area its paints covered, summed over the paints.
class PaintedArea : public QObject
{
public:
    explicit PaintedArea(QWidget *widget) : m_widget(widget) { widget->installEventFilter(this); }

    double share = 0.0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        double area = 0.0;
        for (const QRect &rect : static_cast<QPaintEvent *>(event)->region())
            area += double(rect.width()) * rect.height();
        share += area / (double(m_widget->width()) * m_widget->height());
        return false;
    }

private:
    QWidget *m_widget;
};

struct Session
{
    TestSession session;
    QList<DI145Interface *> units;
    std::vector<std::unique_ptr<RoastingWindow>> windows;
    std::vector<std::unique_ptr<PaintCounter>> graphPaints;
    std::vector<std::unique_ptr<PaintedArea>> graphAreas;
    std::vector<std::unique_ptr<PaintedArea>> tableAreas;
    qint64 now = 0;
    qint64 interval;

    Session(qint64 sampleInterval, int minutes, int windowCount)
        : session(eightChannelMachine(minutes)), interval(sampleInterval)
    {
        for (Device *device : session.devices())
            units.append(qobject_cast<DI145Interface *>(device));
        session.setNow(0);
        session.roaster()->startBatch();
        // The batch so far, without windows: the model coalesces it all.
        const qint64 end = minutes * 60000LL;
        while (now < end)
            tick();
        QCoreApplication::processEvents();
        for (int i = 0; i < windowCount; ++i) {
            windows.push_back(std::make_unique<RoastingWindow>(session.shared()));
            windows.back()->resize(1600, 900);
            windows.back()->show();
            for (GraphWidget *graph : windows.back()->findChildren<GraphWidget *>()) {
                graphPaints.push_back(std::make_unique<PaintCounter>(graph));
                graphAreas.push_back(std::make_unique<PaintedArea>(graph));
            }
            for (QTableView *table : windows.back()->findChildren<QTableView *>())
                tableAreas.push_back(std::make_unique<PaintedArea>(table->viewport()));
        }
        settle();
    }

    void tick()
    {
        now += interval;
        for (int unit = 0; unit < units.size(); ++unit)
            units.at(unit)->receiveScanline(now, scanLine(now, unit));
        session.tickAt(now);
    }

    // Everything the tick set in motion: the table's rebuild and reset, the
    // scroll, the repaints of both windows.
    static void settle()
    {
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
    }

    // Runs the event loop, idle or not, until the next tick is due in real
    // time, as the sample timer would.
    void waitForNextTick()
    {
        if (!pace.isValid())
            pace.start();
        nextDue += interval;
        const qint64 remaining = nextDue - pace.elapsed();
        if (remaining > 0) {
            QEventLoop loop;
            QTimer::singleShot(int(remaining), Qt::PreciseTimer, &loop, &QEventLoop::quit);
            loop.exec();
        }
        settle();
    }

    QElapsedTimer pace;
    qint64 nextDue = 0;
};

// Arguments: sample interval (ms), batch length before measuring (minutes).
// Ticks come at the sample interval in real time; the CPU time is the
// work of one tick with everything it sets in motion, repaints included.
void sessionTick(benchmark::State &state)
{
    Session session(state.range(0), int(state.range(1)), 2);
    int paintsBefore = 0;
    for (const auto &counter : session.graphPaints)
        paintsBefore += counter->count;
    const auto sharePainted = [](const std::vector<std::unique_ptr<PaintedArea>> &areas) {
        double share = 0.0;
        for (const auto &area : areas)
            share += area->share;
        return share;
    };
    const double graphShareBefore = sharePainted(session.graphAreas);
    const double tableShareBefore = sharePainted(session.tableAreas);
    CALLGRIND_START_INSTRUMENTATION;
    for (auto _ : state) {
        session.tick();
        session.waitForNextTick();
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    int paints = -paintsBefore;
    for (const auto &counter : session.graphPaints)
        paints += counter->count;
    state.counters["graphPaintsPerTick"] = double(paints) / double(state.iterations());
    // A figure that measured no graph repaint would claim what it did not measure.
    if (paints == 0)
        state.SkipWithError("the ticks repainted no graph");
    // How much of the graphs and the tables a tick repaints, in whole widgets.
    state.counters["graphAreaPerTick"] =
        (sharePainted(session.graphAreas) - graphShareBefore) / double(state.iterations());
    state.counters["tableAreaPerTick"] =
        (sharePainted(session.tableAreas) - tableShareBefore) / double(state.iterations());
    state.counters["tableRows"] = double(session.session.roaster()->model()->rowCount());
    state.counters["liveColumns"] = double(session.session.liveBatch()->columns());
}
BENCHMARK(sessionTick)
    ->ArgNames({"intervalMs", "minutes"})
    ->Args({250, 10})
    ->Args({250, 60})
    ->Args({250, 120})
    ->Iterations(120)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(sessionTick)
    ->ArgNames({"intervalMs", "minutes"})
    ->Args({20, 10})
    ->Args({20, 60})
    ->Args({20, 120})
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

// The same tick with no window open: the session's own share.
void sessionTickWithoutWindows(benchmark::State &state)
{
    Session session(state.range(0), 60, 0);
    for (auto _ : state) {
        session.tick();
        Session::settle();
    }
}
BENCHMARK(sessionTickWithoutWindows)
    ->ArgName("intervalMs")
    ->Arg(250)
    ->Arg(20)
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int main(int argc, char **argv)
{
    // A screen that holds the 1600 x 900 windows the figures are for: the
    // offscreen platform's own 800 x 600 would shrink them to fit.
    OffscreenScreen screen(2560, 1440);
    TestEnvironment environment;
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quirel"));
    QCoreApplication::setApplicationName(QStringLiteral("QuirelBench"));
    // The units have no port here; their reconnect messages are not the subject.
    qInstallMessageHandler(quiet);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
