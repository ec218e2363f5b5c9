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
    QAction *quit = fileMenu->addAction(QMainWindow::tr("&Quit"));
    quit->setShortcut(QKeySequence::Quit);
    QObject::connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);
}
