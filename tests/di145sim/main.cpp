// di145sim: a DI-145 unit on a pseudo-terminal, for trying the program
// without hardware. Prints the port name to configure, then serves it until
// interrupted, reporting what the host writes.
#include "Di145Simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {
// A signal handler may do little more than set such a flag. The report timer polls it every 100 ms
// and leaves the event loop.
volatile std::sig_atomic_t interrupted = 0;
void onSignal(int) { interrupted = 1; }
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("A DI-145 unit on a pseudo-terminal.");
    parser.addHelpOption();
    const QCommandLineOption rate("rate", "Scan lines per second (default 10).", "lines", "10");
    const QCommandLineOption values("values", "Readings of inputs 1 to 4, comma separated.",
                                    "list", "350,300,1.5,0");
    const QCommandLineOption garbage("garbage", "Send a garbage line every N seconds.", "seconds");
    const QCommandLineOption vanish("vanish", "Unplug every N seconds, for one second.", "seconds");
    parser.addOptions({rate, values, garbage, vanish});
    parser.process(app);

    Di145Simulator simulator;
    // Text that is no number becomes 0, and at a rate of 0 or below no scans are sent.
    simulator.setRate(parser.value(rate).toDouble());
    // The readings stay text and are not checked, so words can be sent as well as numbers.
    QList<QByteArray> tokens = parser.value(values).toLatin1().split(',');
    simulator.setInputTokens(tokens);
    if (!simulator.start()) {
        std::fprintf(stderr, "No pseudo-terminal available.\n");
        return 1;
    }
    std::printf("%s\n", qPrintable(simulator.portName()));
    // Output to a pipe is buffered; flushing lets a reader see the port name at once.
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    // The session being printed, by position, and how many of its bytes are already out, so each
    // report prints only what is new.
    int reportedSessions = 0;
    int reportedBytes = 0;
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, [&] {
        if (interrupted)
            app.quit();
        const QList<QByteArray> sessions = simulator.sessions();
        while (reportedSessions < sessions.size()) {
            const QByteArray &bytes = sessions.at(reportedSessions);
            if (bytes.size() > reportedBytes) {
                // Control bytes show as codes, a carriage return as %0D, while spaces stay
                // readable.
                std::printf("host wrote: %s\n", bytes.mid(reportedBytes).toPercentEncoding(" ").constData());
                reportedBytes = int(bytes.size());
            }
            // The newest session may still grow, so the position stays on it. An earlier one is
            // finished and is left for the next.
            if (reportedSessions + 1 == sessions.size())
                break;
            ++reportedSessions;
            reportedBytes = 0;
            std::printf("host closed the port\n");
        }
        std::fflush(stdout);
    });
    report.start(100);

    QTimer garbageTimer;
    // Goes out even when scanning is off, but is dropped while no host has the port open.
    QObject::connect(&garbageTimer, &QTimer::timeout, [&] { simulator.sendRaw("\x01zz#\x7f\r"); });
    if (parser.isSet(garbage))
        garbageTimer.start(int(parser.value(garbage).toDouble() * 1000));

    QTimer vanishTimer;
    QObject::connect(&vanishTimer, &QTimer::timeout, [&] {
        std::printf("unplugged\n");
        simulator.vanish();
        // Waiting through the event loop keeps the other timers running during the unplugged
        // second.
        QTimer::singleShot(1000, [&] {
            simulator.comeBack();
            std::printf("plugged in\n");
        });
    });
    if (parser.isSet(vanish))
        vanishTimer.start(int(parser.value(vanish).toDouble() * 1000));

    return app.exec();
}
