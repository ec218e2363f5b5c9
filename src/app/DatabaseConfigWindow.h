#pragma once

#include "QuirelWindow.h"

class QLineEdit;
class QPushButton;

// Edits, tries and saves the database connection settings; the password
// goes to the credential store only.
class DatabaseConfigWindow : public QuirelWindow
{
    Q_OBJECT

public:
    DatabaseConfigWindow();

private:
    void testSettings();
    void saveSettings();
    void passwordWritten(bool written);

    QLineEdit *m_host = nullptr;
    QLineEdit *m_database = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_saveButton = nullptr;
};
