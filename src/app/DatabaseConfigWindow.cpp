/*
 * Builds a form for the connection settings, tries them on a throwaway connection and saves them.
 * Host, database and user go to QSettings at once, while the password is read and written through
 * callbacks from the credential store. Two flags, one set by the read and one by typing, decide
 * whether a save writes the password at all. A save resets the application's storage once its
 * outcome is settled, not while the store's answer is still out.
 */
#include "DatabaseConfigWindow.h"

#include "Application.h"
#include "CredentialStore.h"
#include "DatabasePassword.h"
#include "StorageWorker.h"
#include "TextWideLineEdit.h"

#include <QDebug>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QVBoxLayout>

#include <memory>

namespace {
// Adding a connection under a name already in use replaces it, so the test has a name of its own
// and leaves the default connection alone.
const char *const TestConnectionName = "testConnection";

// Created without a parent; the form layout hands the edit to the central widget at the end of the
// constructor.
QLineEdit *namedEdit(const char *name)
{
    auto *edit = new TextWideLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}
}

DatabaseConfigWindow::DatabaseConfigWindow() : QuirelWindow(QStringLiteral("DatabaseConfigWindow"))
{
    m_host = namedEdit("hostName");
    m_database = namedEdit("databaseName");
    m_user = namedEdit("userName");
    m_password = namedEdit("password");
    m_password->setEchoMode(QLineEdit::Password);

    QSettings settings;
    settings.beginGroup(QStringLiteral("database"));
    m_host->setText(settings.value(QStringLiteral("hostName")).toString());
    m_database->setText(settings.value(QStringLiteral("databaseName")).toString());
    m_user->setText(settings.value(QStringLiteral("userName")).toString());
    settings.endGroup();
    m_passwordStatus = new QLabel(tr("Reading the stored password..."));
    m_passwordStatus->setObjectName(QStringLiteral("passwordStatus"));
    m_passwordStatus->setWordWrap(true);
    // textEdited fires for the user's typing but not for setText(), so filling in the stored
    // password does not count as typed.
    connect(m_password, &QLineEdit::textEdited, this, [this] { m_passwordTyped = true; });
    // passwordRead() uses m_password and m_passwordStatus, so both are created before the read
    // starts. With the window as context, the answer is dropped if the window is destroyed first.
    DatabasePassword::readLater(CredentialStore::instance(), this,
                                [this](const CredentialStore::Reading &reading) { passwordRead(reading); });

    auto *form = new QFormLayout;
    form->addRow(tr("Host:"), m_host);
    form->addRow(tr("Database:"), m_database);
    form->addRow(tr("Database User:"), m_user);
    form->addRow(tr("Password:"), m_password);
    form->addRow(m_passwordStatus);

    // Plain text: the driver's message may hold anything.
    m_testOutcome = new QLabel;
    m_testOutcome->setObjectName(QStringLiteral("connectionTestOutcome"));
    m_testOutcome->setTextFormat(Qt::PlainText);
    m_testOutcome->setWordWrap(true);
    m_testOutcome->hide();

    auto *testButton = new QPushButton(tr("Test Settings"));
    testButton->setObjectName(QStringLiteral("testSettings"));
    m_saveButton = new QPushButton(tr("Save Settings"));
    m_saveButton->setObjectName(QStringLiteral("saveSettings"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(testButton);
    buttons->addWidget(m_saveButton);

    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->addLayout(form);
    layout->addWidget(m_testOutcome);
    layout->addLayout(buttons);
    setCentralWidget(central);

    connect(testButton, &QPushButton::clicked, this, &DatabaseConfigWindow::testSettings);
    connect(m_saveButton, &QPushButton::clicked, this, &DatabaseConfigWindow::saveSettings);
}

// Tries the values now in the fields, saved or not. The password field is empty, and is tested so,
// while the stored password is unread and nothing was typed.
void DatabaseConfigWindow::testSettings()
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"),
                                                    QString::fromLatin1(TestConnectionName));
        db.setHostName(m_host->text());
        db.setDatabaseName(m_database->text());
        db.setUserName(m_user->text());
        db.setPassword(m_password->text());
        // The test blocks the window; an unreachable server must not hold it long.
        db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(StorageWorker::ConnectTimeoutSeconds));
        if (db.open()) {
            qDebug() << "Connection Test Passed";
            m_testOutcome->setText(tr("Connection test passed."));
        } else {
            qDebug() << "Connection Test Failed";
            const QString reason = db.lastError().text().trimmed();
            m_testOutcome->setText(reason.isEmpty() ? tr("Connection test failed.")
                                                    : tr("Connection test failed: %1").arg(reason));
        }
        m_testOutcome->show();
        db.close();
    }
    // This must wait until the scope above has destroyed db: Qt warns that a connection is still
    // in use when it is removed while a handle refers to it.
    QSqlDatabase::removeDatabase(QString::fromLatin1(TestConnectionName));
}

// The plain settings are kept even if the password write fails later. When a password has to be
// written, the save goes on in passwordWritten(), or in passwordWrittenWithoutWindow() if the
// window is gone.
void DatabaseConfigWindow::saveSettings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("database"));
    settings.setValue(QStringLiteral("hostName"), m_host->text());
    settings.setValue(QStringLiteral("databaseName"), m_database->text());
    settings.setValue(QStringLiteral("userName"), m_user->text());
    settings.endGroup();

    // This covers a failed read and one still under way. Typing something and clearing it again
    // counts as typed, so an empty password is written then.
    if (!m_passwordKnown && !m_passwordTyped) {
        // Never read, never typed: what the store holds stays.
        finishSaving();
        return;
    }
    // The store answers later; the storage thread must not reconnect with
    // the old password meanwhile. The application as context: a slow store's
    // answer is told even once the window is closed.
    m_saveButton->setEnabled(false);
    // The callback can outlive the window; the pointer turns null when the window is destroyed,
    // and that selects the static handler.
    QPointer<DatabaseConfigWindow> window(this);
    // Shared between the calls of this one save's callback, which may come twice: first
    // NotAnswered, then the real answer.
    auto noAnswerYet = std::make_shared<bool>(false);
    CredentialStore::instance().writePasswordLater(
        m_password->text(), qApp, [window, noAnswerYet](CredentialStore::WriteStatus status) {
            // Read before it is set: NotAnswered followed by Written passes false and then true,
            // while an answer in time passes false once.
            const bool afterNoAnswer = *noAnswerYet;
            if (status == CredentialStore::WriteStatus::NotAnswered)
                *noAnswerYet = true;
            if (window)
                window->passwordWritten(status, afterNoAnswer);
            else
                passwordWrittenWithoutWindow(status, afterNoAnswer);
        });
}

// Handles one step of a save. An answer, good or bad, turns Save on again and resets storage;
// NotAnswered does neither, because a second call may follow.
void DatabaseConfigWindow::passwordWritten(CredentialStore::WriteStatus status, bool afterNoAnswer)
{
    using WriteStatus = CredentialStore::WriteStatus;
    switch (status) {
    case WriteStatus::NotAnswered:
        // Neither stored nor refused: Save stays off while the write is out.
        qWarning() << "The credential store has not answered yet; the database password may still be stored.";
        showPasswordStatus(tr("The credential store has not answered yet, so the password may or may not "
                              "be stored. Its answer will be shown here when it comes."));
        // Storage is not reset yet, since a reconnect at this point could still read the old
        // password.
        return;
    case WriteStatus::Written:
        m_saveButton->setEnabled(true);
        // The key goes only after a confirmed write; removing it earlier could lose the last copy
        // of the password.
        DatabasePassword::forgetLegacyPassword();
        // An answer in time ends the save and closes the window. After NotAnswered the window
        // stays open, because its status text promised to show the outcome here.
        if (!afterNoAnswer) {
            finishSaving();
            return;
        }
        qInfo() << "The credential store has stored the database password after all.";
        showPasswordStatus(tr("The credential store has now stored the password."));
        Application::instance()->resetStorage();
        return;
    case WriteStatus::Failed:
        m_saveButton->setEnabled(true);
        qWarning() << "The database password could not be stored; the window stays open.";
        showPasswordStatus(tr("The database password could not be stored in the credential store. "
                              "Save again to retry."));
        // Host, database and user are already saved, so storage is reset for them even though the
        // password was not stored.
        Application::instance()->resetStorage();
        return;
    }
}

// Static because no window is left to use. Written in time stays silent, Written after NotAnswered
// shows an information box, and Failed shows a warning whether it came early or late.
void DatabaseConfigWindow::passwordWrittenWithoutWindow(CredentialStore::WriteStatus status, bool afterNoAnswer)
{
    using WriteStatus = CredentialStore::WriteStatus;
    if (status == WriteStatus::NotAnswered) {
        qWarning() << "The credential store has not answered yet; the database password may still be stored.";
        return;
    }
    const bool written = status == WriteStatus::Written;
    if (written)
        DatabasePassword::forgetLegacyPassword();
    else
        qWarning() << "The database password could not be stored.";
    Application::instance()->resetStorage();
    if (written && !afterNoAnswer)
        return; // the save went as the operator saw it
    auto *message = new QMessageBox(written ? QMessageBox::Information : QMessageBox::Warning,
                                    tr("Database Password"),
                                    written ? tr("The credential store has now stored the database password.")
                                            : tr("The database password could not be stored in the credential "
                                                 "store. Save it again under Settings > Databases."));
    message->setObjectName(QStringLiteral("passwordWriteOutcome"));
    message->setTextFormat(Qt::PlainText);
    // Nothing keeps a pointer to the box, so it deletes itself on closing; show() returns at once
    // and does not hold up the callback.
    message->setAttribute(Qt::WA_DeleteOnClose);
    message->show();
}

// passwordRead() may have hidden the label, so setting the text alone would not be enough.
void DatabaseConfigWindow::showPasswordStatus(const QString &text)
{
    m_passwordStatus->setText(text);
    m_passwordStatus->show();
}

// Reached when the password was stored in time or did not need to be written.
void DatabaseConfigWindow::finishSaving()
{
    Application::instance()->resetStorage();
    close();
}

// Found and Missing both make the password known, so a later save may write the field as it
// stands. Failed leaves m_passwordKnown false, and then only typed text is written.
void DatabaseConfigWindow::passwordRead(const CredentialStore::Reading &reading)
{
    if (reading.status == CredentialStore::ReadStatus::Failed) {
        qWarning() << "The database window could not read the stored password.";
        m_passwordStatus->setText(tr("The password could not be read from the credential store. "
                                     "It is kept unless you type a new one."));
        return;
    }
    m_passwordKnown = true;
    m_passwordStatus->hide();
    // The user may have typed before the answer came; the stored password must not replace that
    // text.
    if (!m_passwordTyped)
        m_password->setText(reading.password);
}
