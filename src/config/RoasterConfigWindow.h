#pragma once

#include "QuirelWindow.h"

class QPushButton;
class RoasterConfigWidget;
class RoasterSelector;

// The machine configuration window: creates and deletes machines and edits
// the selected one.
class RoasterConfigWindow : public QuirelWindow
{
    Q_OBJECT

public:
    RoasterConfigWindow();

public Q_SLOTS:
    void handleNewMachine();
    void handleDeleteMachine();
    void handleIndexChange();
    void handleNameChange(const QString &name);

protected:
    // Writes the edits still held back before the window goes.
    void closeEvent(QCloseEvent *event) override;

private:
    RoasterSelector *m_selector = nullptr;
    RoasterConfigWidget *m_editor = nullptr;
};
