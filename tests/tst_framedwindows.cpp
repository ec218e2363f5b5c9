// Under a window manager that frames a window only after it first shows, as
// X11 window managers do, every window and dialog opens with its frame
// within the screen: at laptop screen sizes and at larger scale factors
// too, where contents that cannot shrink that far scroll. Each screen is a
// virtual X server with a window manager of its own; the windows are opened
// on it by a second run of this program.
#include "Application.h"
#include "CredentialStore.h"
#include "InMemoryCredentialStore.h"
#include "ProgramWindows.h"
#include "Roaster.h"
#include "RoastingWindow.h"
#include "ServerFrame.h"
#include "TestEnvironment.h"
#include "TestSession.h"
#include "VirtualScreen.h"

#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QtTest>

#include <memory>

namespace {

// Set in the environment of the run that opens the windows.
const char *const OnScreenMarker = "QUIREL_FRAMED_WINDOWS_ON_SCREEN";

// Whether the window knows the frame the window manager made around it.
bool hasFrame(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    return frame != window->geometry() && frame.contains(window->geometry());
}

// Where the window's frame is, on the screen whose work area is given: in
// device pixels as the X server has them, and in the logical pixels the
// program reckons in, which a fractional scale rounds.
QString placement(const QWidget *window, const QRect &area)
{
    return QStringLiteral("frame %1 on %2 in device pixels; %3 on %4 logical (%5 x %6 within)")
        .arg(QDebug::toString(ServerFrame::of(window)), QDebug::toString(area),
             QDebug::toString(window->frameGeometry()), QDebug::toString(window->screen()->availableGeometry()))
        .arg(window->width())
        .arg(window->height());
}

} // namespace

// The windows, opened on the screen the run was given.
class WindowsOnScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProgramWindows> m_windows;

    // The window, shown, once its frame is known; null when none came.
    QWidget *framed(QWidget *window)
    {
        if (auto *roasting = qobject_cast<RoastingWindow *>(window)) {
            // The status bar holds notices: they must be on the screen too.
            m_windows->session().roaster()->startBatch();
            roasting->showMessage(QStringLiteral("The batch was not saved to /home/roaster/batches/today.xml: "
                                                 "No space left on device"));
        }
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            return nullptr;
        if (!QTest::qWaitFor([window] { return hasFrame(window); }, 10000))
            return nullptr;
        return window;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_windows = std::make_unique<ProgramWindows>();
        QVERIFY(m_windows->isValid());
    }
    void cleanup() { m_windows->closeAll(); }
    void cleanupTestCase() { m_windows.reset(); }

    void opensWithinTheScreen_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString &kind : ProgramWindows::names())
            QTest::newRow(qPrintable(kind)) << kind;
    }

    void opensWithinTheScreen()
    {
        QFETCH(QString, kind);
        // The window manager frames a window after it showed. Now and then
        // the frame is not told to the window at all on a busy machine: a
        // window of the kind opened again gets one.
        QWidget *window = nullptr;
        for (int attempt = 0; attempt < 2 && !window; ++attempt) {
            window = framed(m_windows->open(kind));
            if (!window)
                m_windows->closeAll();
        }
        QVERIFY2(window, "the window manager framed no window of the kind");
        // The window manager may still place the window anew as it learns
        // its size, and the program brings it back: the frame comes within
        // the screen where the operator sees it, in the X server's device
        // pixels, and so in the logical ones the program reckons in.
        const QRect area = ServerFrame::workArea();
        QVERIFY(area.isValid());
        const QRect logicalArea = window->screen()->availableGeometry();
        QTRY_VERIFY2_WITH_TIMEOUT(area.contains(ServerFrame::of(window))
                                      && logicalArea.contains(window->frameGeometry()),
                                  qPrintable(placement(window, area)), 5000);
        if (auto *main = qobject_cast<QMainWindow *>(window)) {
            const QRect bar(main->statusBar()->mapToGlobal(QPoint(0, 0)), main->statusBar()->size());
            QVERIFY2(logicalArea.contains(bar), qPrintable(QDebug::toString(bar)));
        }
    }
};

// One run of the windows per screen size and scale factor.
class FramedWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (VirtualScreen::serverProgram().isEmpty())
            QSKIP("Xvfb is not installed (scripts/install-deps installs it): no X screen to open windows on.");
        QVERIFY2(!VirtualScreen::windowManagerProgram().isEmpty(),
                 "openbox is not installed; scripts/install-deps installs it.");
    }

    void everyWindowOpensWithinTheScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("scale");
        for (const QSize &screen : {QSize(1024, 768), QSize(1366, 768)}) {
            for (const char *scale : {"1", "1.5", "2"}) {
                QTest::addRow("%dx%d at scale %s", screen.width(), screen.height(), scale)
                    << screen << QString::fromLatin1(scale);
            }
        }
    }

    void everyWindowOpensWithinTheScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, scale);
        VirtualScreen display(screen);
        QVERIFY2(display.isRunning(), qPrintable(display.problem()));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(OnScreenMarker), QStringLiteral("1"));
        environment.insert(QStringLiteral("DISPLAY"), display.display());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        for (const char *name : {"XAUTHORITY", "WAYLAND_DISPLAY", "QT_SCREEN_SCALE_FACTORS",
                                 "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING"})
            environment.remove(QLatin1String(name));
        QProcess run;
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(run.waitForStarted());
        const bool finished = run.waitForFinished(240000);
        const QString output = QString::fromLocal8Bit(run.readAll());
        if (!finished)
            run.kill();
        if (finished && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0)
            return;
        QStringList failures;
        for (const QString &line : output.split(u'\n')) {
            if (line.startsWith(QLatin1String("FAIL!")))
                failures.append(line);
        }
        qInfo().noquote() << output;
        QFAIL(qPrintable(finished ? failures.join(u'\n') : QStringLiteral("The windows did not close in time")));
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(OnScreenMarker)) {
        TestEnvironment environment;
        CredentialStore::install(std::make_shared<InMemoryCredentialStore>());
        Application app(argc, argv);
        WindowsOnScreen test;
        return QTest::qExec(&test, argc, argv);
    }
    QCoreApplication app(argc, argv);
    FramedWindowsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_framedwindows.moc"
