#pragma once

#include "TestMachine.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;
class Roaster;
class TestDatabase;
class TestSession;

// Every kind of window and dialog the program opens, each built over one
// machine as a roastery sets one up: a DI-145 with two inputs, a Phidget22
// channel, a button and a range, and over the seeded roastery when the test
// database server runs. For the tests that look at all of them.
class ProgramWindows
{
public:
    ProgramWindows();
    // Closes the windows it opened or was given, and deletes the dialogs.
    ~ProgramWindows();

    // False when the test database could not be seeded.
    bool isValid() const { return m_valid; }

    const TestMachine &machine() const { return m_machine; }
    QString di145() const { return m_di145; }

    // The kinds, by name ("roasting window", "DI-145 dialog", ...).
    static QStringList names();
    // A new window of the kind, not shown yet; closed at the end.
    QWidget *open(const QString &name);
    // Closes another window at the end too.
    QWidget *keep(QWidget *window);
    // Closes the windows now, and deletes the dialogs.
    void closeAll();

    // The session the roasting windows show, built on first use.
    TestSession &session();

private:
    struct Kind
    {
        QString name;
        std::function<QWidget *(ProgramWindows &)> open;
    };
    static const QList<Kind> &kinds();

    std::unique_ptr<TestDatabase> m_database;
    bool m_valid = true;
    TestMachine m_machine{QStringLiteral("Roaster A")};
    QString m_di145;
    QString m_phidget;
    QString m_button;
    QString m_range;
    std::unique_ptr<TestSession> m_session;
    std::unique_ptr<Roaster> m_recordRoaster;
    QList<QPointer<QWidget>> m_opened;
};
