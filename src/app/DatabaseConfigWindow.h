#pragma once

#include "CredentialStore.h"
#include "QuirelWindow.h"

class QLabel;
class QLineEdit;
class QPushButton;

// Edits, tries and saves the database connection settings; the password
// goes to the credential store only. The stored password is read without
// blocking; one that could not be read is never overwritten unless the user
// typed a new one. A store slow to answer a save is said to be so, and its
// answer is shown when it comes: here, or in a message once the window is
// gone.
class DatabaseConfigWindow : public QuirelWindow
{
    Q_OBJECT

public:
    DatabaseConfigWindow();

private:
    void testSettings();
    void saveSettings();
    void passwordWritten(CredentialStore::WriteStatus status, bool afterNoAnswer);
    // The store's answer to a save whose window was closed meanwhile.
    static void passwordWrittenWithoutWindow(CredentialStore::WriteStatus status, bool afterNoAnswer);
    void showPasswordStatus(const QString &text);
    void passwordRead(const CredentialStore::Reading &reading);
    void finishSaving();

    QLineEdit *m_host = nullptr;
    QLineEdit *m_database = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QLabel *m_passwordStatus = nullptr;
    QLabel *m_testOutcome = nullptr;
    QPushButton *m_saveButton = nullptr;
    bool m_passwordKnown = false;
    bool m_passwordTyped = false;
};
