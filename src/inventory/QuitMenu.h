#pragma once

class QAction;
class QMainWindow;
class QMenu;
class QString;

// The "&File" menu with its one action "&Quit", which ends the program.
class QuitMenu
{
public:
    static void addTo(QMainWindow *window);
    // Appends the action that ends the whole program, not only the menu's
    // window, on the Quit shortcut. `text` comes translated by the caller.
    static QAction *addQuitAction(QMenu *menu, const QString &text);
};
