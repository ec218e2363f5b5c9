/*
 * Tests the Application object in this process, and its end by a signal in a second process. For
 * the signal test the program starts itself again with an environment variable set, which makes
 * main() run an editing loop instead of the tests. The two sides share a settings folder and talk
 * through the child's output: the child prints each value it sets, and the parent compares the
 * last one with the settings file left behind.
 */
#include "Application.h"
#include "LaunchWindow.h"
#include "MachineSettings.h"
#include "TerminationSignals.h"
#include "TestEnvironment.h"

#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>

namespace {
const char *const ChildSettingsVariable = "QUIREL_TEST_SIGNAL_CHILD_SETTINGS";
// The child writes to this group and the parent reads it back, so both must build the same path.
const QString EditedGroup = MachineSettings::machineGroup(QStringLiteral("m"));

// The program as main() builds it, editing a setting every 50 ms (the edits
// never pause, so they are held until the longest wait), printing each value
// set; it runs until a signal ends it.
int runEditingProgram(int argc, char **argv)
{
    // Comes before the Application is built, so that the store lies in the parent's folder from
    // the start.
    TestEnvironment::placeSettingsIn(qEnvironmentVariable(ChildSettingsVariable));
    Application app(argc, argv);
    TerminationSignals signalHandling(&app);
    auto *window = new LaunchWindow;
    window->show();
    int value = 0;
    QTimer edits;
    QObject::connect(&edits, &QTimer::timeout, [&value] {
        // The value is raised before it is handed over, so the number printed next is the one just
        // set.
        MachineSettings::update(EditedGroup, MachineSettings::GraphDuration, ++value);
        std::printf("edited %d\n", value);
        // Output to a pipe is buffered in blocks; without the flush the parent would wait for
        // lines that are still held here.
        std::fflush(stdout);
    });
    QObject::connect(&signalHandling, &TerminationSignals::received, [&value] {
        std::printf("quitting at %d\n", value);
        std::fflush(stdout);
    });
    edits.start(50);
    return app.exec();
}
} // namespace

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
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Quirel"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Quirel"));
        QVERIFY(!QCoreApplication::organizationDomain().isEmpty());
        QVERIFY(!QApplication::windowIcon().isNull());
    }

    void emptyOperatorIsNeverStored()
    {
        auto *app = Application::instance();
        QVERIFY(app);
        // Written past the Application, whose own name is still empty. Setting an empty name must
        // therefore send the signal without a change of name, and must leave "Ana" in the store.
        QSettings().setValue("currentOperator", "Ana");
        QSignalSpy spy(app, &Application::userNameChanged);
        app->setUserName(QString());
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
        // Starts this same test program without arguments; the variable set above sends its main()
        // into runEditingProgram().
        program.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(program.waitForStarted());
        QByteArray output;
        // Three edits show that the event loop runs and that edits are under way when the signal
        // arrives. The loop also ends when no output comes for 30 seconds, which the next check
        // reports.
        while (output.count("edited") < 3 && program.waitForReadyRead(30000))
            output += program.readAllStandardOutput();
        QVERIFY2(output.count("edited") >= 3, program.readAllStandardError().constData());
        QCOMPARE(::kill(pid_t(program.processId()), signalNumber), 0);
        QVERIFY(program.waitForFinished(30000));
        output += program.readAllStandardOutput();
        const QByteArray errors = program.readAllStandardError();
        // A process ended by the signal's default action would count as CrashExit, so this tells
        // an orderly quit from a plain kill.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, errors.constData());
        QVERIFY(errors.contains("received; quitting"));

        const QList<QByteArray> lines = output.trimmed().split('\n');
        QVERIFY(lines.last().startsWith("quitting at "));
        // "quitting at 7" gives 7. Text that is no number gives 0, which the check for at least 3
        // rejects.
        const int last = lines.last().mid(int(qstrlen("quitting at "))).toInt();
        QVERIFY(last >= 3);
        // Opened by its path, because the default store of this process lies in another folder.
        // The value must equal the last one set, so an edit still held back at the signal has to
        // be in the file.
        QSettings written(folder.filePath("Quirel/Quirel.ini"), QSettings::IniFormat);
        QCOMPARE(written.value(EditedGroup + "/graphDuration").toInt(), last);
    }

    void roasterListNotificationDefaultsToRowZero()
    {
        auto *app = Application::instance();
        QSignalSpy spy(app, &Application::roasterListChanged);
        app->notifyRoasterListChanged();
        app->notifyRoasterListChanged(3);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toInt(), 0);
        QCOMPARE(spy.at(1).at(0).toInt(), 3);
    }
};

int main(int argc, char **argv)
{
    // Decided before a TestEnvironment exists, as the child must use the parent's folder and not a
    // temporary one of its own.
    if (qEnvironmentVariableIsSet(ChildSettingsVariable))
        return runEditingProgram(argc, argv);
    // Declared before the Application, so the store is placed before it starts and the temporary
    // folder is removed only after it is gone.
    TestEnvironment environment;
    Application app(argc, argv);
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_application.moc"
