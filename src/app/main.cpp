/*
 * Sets up the application, its termination handling and its first window, then returns the event
 * loop's exit code.
 */
#include "Application.h"
#include "LaunchWindow.h"
#include "TerminationSignals.h"

#include <QIcon>
#include <QSurfaceFormat>

int main(int argc, char **argv)
{
    // Set before the application object exists, so contexts made later inherit it.
    QSurfaceFormat format;
    format.setSamples(8);
    QSurfaceFormat::setDefaultFormat(format);

    auto *app = new Application(argc, argv);
    app->setWindowIcon(QIcon(QStringLiteral(":/appicons/logo.svg")));

    // A kill or a logout quits as "Quit" does.
    new TerminationSignals(app);

    auto *window = new LaunchWindow;
    window->show();

    const int exitCode = app->exec();
    delete app;
    return exitCode;
}
