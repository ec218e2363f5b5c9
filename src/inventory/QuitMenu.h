#pragma once

class QMainWindow;

// The "&File" menu with its one action "&Quit", which ends the program.
class QuitMenu
{
public:
    static void addTo(QMainWindow *window);
};
