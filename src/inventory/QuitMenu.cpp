/*
 * Adds a File menu whose Quit action, also reached by the platform's quit shortcut, calls the
 * application's quit; addQuitAction does the same for a menu the caller already has.
 */
#include "QuitMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

void QuitMenu::addTo(QMainWindow *window)
{
    QMenu *fileMenu = window->menuBar()->addMenu(QMainWindow::tr("&File"));
    addQuitAction(fileMenu, QMainWindow::tr("&Quit"));
}

QAction *QuitMenu::addQuitAction(QMenu *menu, const QString &text)
{
    QAction *quit = menu->addAction(text);
    quit->setShortcut(QKeySequence::Quit);
    QObject::connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);
    return quit;
}
