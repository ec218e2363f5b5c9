/*
 * Tests the Application object directly and, for termination signals, through child processes
 * started from this same executable. Environment variables tell main() whether to run the tests, a
 * program that keeps editing a setting, or one that roasts a batch. Children report progress on
 * standard output, and the parent waits for that before it sends a signal. Afterwards it checks
 * the exit, the output and the files left in temporary folders.
 */
#include "Application.h"
#include "Batch.h"
#include "DialogDriver.h"
#include "LaunchWindow.h"
#include "MachineSettings.h"
#include "NewBatchWindow.h"
#include "Roaster.h"
#include "RoastingWindow.h"
#include "TerminationSignals.h"
#include "TestEnvironment.h"
#include "TestMachine.h"

#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>

namespace {
// Holds the folder of the child's settings store. Its mere presence also makes main() run a child
// program instead of the tests.
const char *const ChildSettingsVariable = "QUIREL_TEST_SIGNAL_CHILD_SETTINGS";
// Shared by both sides: the child edits a value in this group and the parent reads it back from
// the settings file.
const QString EditedGroup = MachineSettings::machineGroup(QStringLiteral("m"));

// The program as main() builds it, editing a setting every 50 ms (the edits
// never pause, so they are held until the longest wait), printing each value
// set; it runs until a signal ends it.
int runEditingProgram(int argc, char **argv)
{
    // Comes before the Application is built, so that its start-up already sees the parent's folder
    // and not the user's settings.
    TestEnvironment::placeSettingsIn(qEnvironmentVariable(ChildSettingsVariable));
    Application app(argc, argv);
    TerminationSignals signalHandling(&app);
    auto *window = new LaunchWindow;
    window->show();
    int value = 0;
    QTimer edits;
    QObject::connect(&edits, &QTimer::timeout, [&value] {
        MachineSettings::update(EditedGroup, MachineSettings::GraphDuration, ++value);
        std::printf("edited %d\n", value);
        // Standard output is a pipe here and therefore buffered in blocks; without the flush the
        // parent would wait in vain for lines already printed.
        std::fflush(stdout);
    });
    // Reports the last value set when the signal arrived, which is the value the parent expects in
    // the settings file.
    QObject::connect(&signalHandling, &TerminationSignals::received, [&value] {
        std::printf("quitting at %d\n", value);
        std::fflush(stdout);
    });
    edits.start(50);
    return app.exec();
}

// What the roasting program holds when the signal comes.
const char *const ChildBatchVariable = "QUIREL_TEST_SIGNAL_CHILD_BATCH";
// Slashes, dots and a blank are there to show that a machine name cannot lead the log's file name
// out of its folder; the test expects the name to end in "_Roaster_A_x.xml".
const QString MachineName = QStringLiteral("Roaster A/../x");
// The text the "Mark" button is set up with, searched for later in the written log to show that
// the batch's notes were kept.
const QString ButtonNote = QStringLiteral("First crack");

// Does not return null: a missing button aborts the child through qFatal(), which the parent sees
// as a failed exit.
QPushButton *buttonNamed(QWidget *window, const QString &text)
{
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    qFatal("no button %s", qPrintable(text));
}

// The program as main() builds it, roasting on one machine: "roasting" runs
// a batch, "ended" ends one that goes nowhere, "recorded" ends one into a
// record window that has not saved it, "idle" roasts nothing; each prints
// "ready" and runs until a signal ends it.
// "start" only starts, prints the launch window's notice and quits.
int runRoastingProgram(int argc, char **argv)
{
    TestEnvironment::placeSettingsIn(qEnvironmentVariable(ChildSettingsVariable));
    const QString batch = qEnvironmentVariable(ChildBatchVariable);
    Application app(argc, argv);
    TerminationSignals signalHandling(&app);
    // "start" runs over the settings an earlier child left behind, so it must not add a second
    // machine to them.
    if (batch != QLatin1String("start")) {
        TestMachine machine(MachineName);
        machine.addControl(QLatin1String(MachineSettings::ButtonControlType), QStringLiteral("Mark"), ButtonNote);
    }
    auto *launch = new LaunchWindow;
    launch->show();
    if (batch == QLatin1String("start")) {
        const auto *notice = launch->findChild<QLabel *>(QStringLiteral("rescueNotice"));
        // A hidden notice prints as empty text, so the parent sees just "notice:" after trimming.
        std::printf("notice: %s\n", notice->isVisible() ? qPrintable(notice->text()) : "");
        return 0;
    }
    launch->findChild<QPushButton *>(QStringLiteral("roastCoffee"))->click();
    auto *roasting = DialogDriver::shown<RoastingWindow>();
    // The record window has to be open before the batch starts, so that the ended batch goes to it
    // rather than nowhere.
    if (batch == QLatin1String("recorded")) {
        for (QAction *action : roasting->menuBar()->actions()) {
            if (action->text() == QLatin1String("&Batch"))
                action->menu()->actions().first()->trigger(); // New Batch
        }
        DialogDriver::shown<NewBatchWindow>()->findChild<QPushButton *>(QStringLiteral("noProfile"))->click();
    }
    if (batch != QLatin1String("idle")) {
        roasting->roaster()->startBatch();
        // Pressed between start and end, so the note falls within the running batch.
        buttonNamed(roasting, QStringLiteral("Mark"))->click();
        if (batch != QLatin1String("roasting"))
            roasting->roaster()->endBatch();
    }
    // Printed only after the wanted state is reached; a signal sent earlier could find no batch at
    // all.
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

struct ChildRun
{
    // Stays -1 when the child did not start, and is set to -1 when it crashed or was killed, so
    // comparing with 0 covers those cases as well.
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// Runs the roasting program over the settings and data folders; with a
// signal, sends it once the program is ready.
ChildRun runChild(const QString &settings, const QString &data, const QString &batch, int signalNumber = 0)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both variables are set here, and main() looks at the batch variable first, so the child
    // becomes the roasting program.
    environment.insert(ChildSettingsVariable, settings);
    environment.insert(ChildBatchVariable, batch);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationFilePath(), {});
    ChildRun run;
    if (!program.waitForStarted())
        return run;
    if (signalNumber != 0) {
        // Ends when "ready" has arrived, when the child exits, or after 30 seconds without new
        // output.
        while (!run.output.contains("ready") && program.waitForReadyRead(30000))
            run.output += program.readAllStandardOutput();
        // A child that never got ready, or could not be signalled, is killed. It would otherwise
        // run on, and the kill shows up as exit code -1.
        if (!run.output.contains("ready") || ::kill(pid_t(program.processId()), signalNumber) != 0)
            program.kill();
    }
    program.waitForFinished(30000);
    // Picks up what was printed after the last read, such as the lines written while quitting.
    run.output += program.readAllStandardOutput();
    run.errors = program.readAllStandardError();
    run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    return run;
}
} // namespace

// Qt Test runs the slots in the order they are declared, and those that run in this process share
// one Application and one settings store. A test that stores something must therefore stay behind
// the one that expects an empty store.
class ApplicationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs first: the application started on an empty settings store.
    void startupWithoutOperatorWritesNothing()
    {
        auto *app = Application::instance();
        QCOMPARE(app->userName(), QString());
        QVERIFY(QSettings().allKeys().isEmpty());
    }

    void placesTheSettingsStore()
    {
        // A QSettings object built without arguments finds its file through these two names, so
        // changing one would move the store. The signal tests below also spell them out in their
        // paths.
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Quirel"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Quirel"));
        QVERIFY(!QCoreApplication::organizationDomain().isEmpty());
        QVERIFY(!QApplication::windowIcon().isNull());
    }

    void emptyOperatorIsNeverStored()
    {
        auto *app = Application::instance();
        QVERIFY(app);
        // A name is stored first, so that writing the empty one would show as the loss of "Ana".
        QSettings().setValue("currentOperator", "Ana");
        QSignalSpy spy(app, &Application::userNameChanged);
        app->setUserName(QString());
        // The empty name does take effect and is announced; only the stored name stays as it was.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QString());
        QCOMPARE(app->userName(), QString());
        QCOMPARE(QSettings().value("currentOperator").toString(), QStringLiteral("Ana"));
        app->setUserName("Ben");
        QCOMPARE(QSettings().value("currentOperator").toString(), QStringLiteral("Ben"));
    }

    // A kill, Ctrl+C or a logout quits the program as "Quit" does: the edits
    // held for the settings file are written and the process ends cleanly.
    void terminationSignalsQuitAsQuitDoes_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void terminationSignalsQuitAsQuitDoes()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(ChildSettingsVariable, folder.path());
        program.setProcessEnvironment(environment);
        program.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(program.waitForStarted());
        QByteArray output;
        // Three edits show that the child's event loop and timer are running, so the signal meets
        // a program in the middle of its work.
        while (output.count("edited") < 3 && program.waitForReadyRead(30000))
            output += program.readAllStandardOutput();
        QVERIFY2(output.count("edited") >= 3, program.readAllStandardError().constData());
        QCOMPARE(::kill(pid_t(program.processId()), signalNumber), 0);
        QVERIFY(program.waitForFinished(30000));
        output += program.readAllStandardOutput();
        const QByteArray errors = program.readAllStandardError();
        // Left to their default action, these signals would kill the process, which QProcess
        // reports as a crash. A normal exit means the program handled the signal itself.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, errors.constData());
        QVERIFY(errors.contains("received; quitting"));

        // The quitting line has to be the last one, as an edit after it would change the value
        // once more. If it reads "quitting at 7", the file must hold 7.
        const QList<QByteArray> lines = output.trimmed().split('\n');
        QVERIFY(lines.last().startsWith("quitting at "));
        const int last = lines.last().mid(int(qstrlen("quitting at "))).toInt();
        // Also catches a line without a readable number, for which toInt() returns 0.
        QVERIFY(last >= 3);
        // Opened by its full path, because a plain QSettings would read the test process's own
        // store.
        QSettings written(folder.filePath("Quirel/Quirel.ini"), QSettings::IniFormat);
        QCOMPARE(written.value(EditedGroup + "/graphDuration").toInt(), last);
    }

    // A signal cannot ask: the batch being roasted, or ended and kept
    // nowhere, goes into the data folder as a roast log, the log says where,
    // and the next start says so once.
    void terminationSignalWritesTheUnkeptBatch_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QString>("batch");
        QTest::addColumn<bool>("written");
        // Each row pairs a signal with a state of the batch; the last column says whether a log
        // file must be left behind.
        QTest::newRow("SIGTERM while roasting") << int(SIGTERM) << "roasting" << true;
        QTest::newRow("SIGINT after an unkept end") << int(SIGINT) << "ended" << true;
        QTest::newRow("SIGHUP with the batch unsaved in its record window") << int(SIGHUP) << "recorded" << true;
        QTest::newRow("SIGTERM with no batch") << int(SIGTERM) << "idle" << false;
    }
    void terminationSignalWritesTheUnkeptBatch()
    {
        QFETCH(int, signalNumber);
        QFETCH(QString, batch);
        QFETCH(bool, written);
        // Both folders serve all the child runs of this test, so a later start finds what the
        // signalled program left.
        QTemporaryDir settings;
        QTemporaryDir data;
        QVERIFY(settings.isValid() && data.isValid());
        const ChildRun ended = runChild(settings.path(), data.path(), batch, signalNumber);
        QVERIFY2(ended.exitCode == 0, ended.errors.constData());
        QVERIFY(ended.output.contains("ready"));

        // Qt appends the organization and the application name to XDG_DATA_HOME, hence "Quirel"
        // twice. The child does not turn on the test mode of the standard paths, so the variable
        // decides.
        const QDir folder(data.filePath(QStringLiteral("Quirel/Quirel/unkept-batches")));
        const QStringList files = folder.entryList(QDir::Files);
        QCOMPARE(files.size(), written ? 1 : 0);
        const ChildRun next = runChild(settings.path(), data.path(), QStringLiteral("start"));
        QCOMPARE(next.exitCode, 0);
        // With nothing to keep, neither the log nor the next start may speak of a written batch.
        if (!written) {
            QVERIFY2(!ended.errors.contains("written to"), ended.errors.constData());
            QCOMPARE(next.output.trimmed(), QByteArray("notice:"));
            return;
        }
        // The machine's name is no path: the file lies in the folder itself.
        QVERIFY2(files.first().endsWith(QLatin1String("_Roaster_A_x.xml")), qPrintable(files.first()));
        const QString path = folder.filePath(files.first());
        QVERIFY2(ended.errors.contains("was written to " + path.toLocal8Bit()), ended.errors.constData());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray document = file.readAll();
        QVERIFY(document.contains(">" + ButtonNote.toUtf8() + "</annotation>"));
        // An "End" note is expected only for the batch that was ended without a record window. The
        // one still roasting has not ended, and the one in the record window is expected without
        // it too.
        QCOMPARE(document.contains(">End</annotation>"), batch == QLatin1String("ended"));
        // Goes through the program's own loader, since a file can contain the right note and still
        // not load as a roast log.
        QBuffer whole;
        whole.setData(document);
        whole.open(QIODevice::ReadOnly);
        Batch log;
        log.loadBatch(&whole);
        QCOMPARE(log.loadProblem(), QString());

        QVERIFY2(next.output.contains(path.toLocal8Bit()), next.output.constData());
        // The start before this one has already shown the notice, so a second start over the same
        // folders must stay silent.
        const ChildRun later = runChild(settings.path(), data.path(), QStringLiteral("start"));
        QCOMPARE(later.output.trimmed(), QByteArray("notice:"));
    }

    void roasterListNotificationDefaultsToRowZero()
    {
        auto *app = Application::instance();
        QSignalSpy spy(app, &Application::roasterListChanged);
        // Listeners always get a row: the call without an argument must arrive as 0, and the one
        // with 3 unchanged.
        app->notifyRoasterListChanged();
        app->notifyRoasterListChanged(3);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toInt(), 0);
        QCOMPARE(spy.at(1).at(0).toInt(), 3);
    }
};

int main(int argc, char **argv)
{
    // The batch variable is checked first because runChild() sets both, while the editing child
    // gets only the settings folder. Both branches return before a TestEnvironment exists, which
    // would move the child's store away from the parent's folder.
    if (qEnvironmentVariableIsSet(ChildBatchVariable))
        return runRoastingProgram(argc, argv);
    if (qEnvironmentVariableIsSet(ChildSettingsVariable))
        return runEditingProgram(argc, argv);
    // Built before the Application, so that it starts on the private store, and destroyed after
    // it, so that the folder is still there while the Application shuts down.
    TestEnvironment environment;
    Application app(argc, argv);
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_application.moc"
