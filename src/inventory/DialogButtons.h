#pragma once

class QBoxLayout;
class QDialog;
class QPushButton;

// The OK and Cancel row of the inventory dialogs: OK accepts, Cancel rejects.
class DialogButtons
{
public:
    // Adds the row to the layout and returns the OK button. The dialog opens
    // at a size that shows its contents and title whole.
    static QPushButton *addOkCancel(QDialog *dialog, QBoxLayout *layout);
};
