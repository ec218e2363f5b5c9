#pragma once

#include <QString>

class QBoxLayout;
class QDialog;
class QPushButton;

// What every configuration dialog shares: Ok and Cancel below its editors, a
// title, an opening size that shows both whole, and release once it has
// closed (whether accepted or not).
class ConfigDialogFrame
{
public:
    // Returns the OK button.
    static QPushButton *finish(QDialog *dialog, QBoxLayout *layout, const QString &title);
};
