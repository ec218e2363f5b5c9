#pragma once

class QDialog;
class QWidget;

// The frame every configuration dialog shares: its content above an Ok and
// Cancel box that accepts or rejects the dialog.
class ConfigDialogLayout
{
public:
    static void arrange(QDialog *dialog, QWidget *content);
};
