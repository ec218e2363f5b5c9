#pragma once

#include "StorageDrain.h"
#include "TestDatabase.h"

#include <QString>
#include <QtDebug>

#include <memory>

class QWidget;

// The setting of the inventory window tests: a fresh database that the
// application's storage thread serves, and "Ana" as the operator.
class InventoryFixture
{
public:
    // For init(): skips the test when the test server is missing and fails it
    // when the database cannot be made; false then, and the rest of init()
    // must not run.
    bool start();
    // Closes every window, waits for the storage thread and drops the database.
    void finish();

    TestDatabase &database() { return *m_database; }

    // Shows a new window and waits until what it asked the storage for arrived.
    template <typename Window> static Window *openWindow()
    {
        auto *window = new Window;
        window->show();
        if (!StorageDrain::drain())
            qWarning() << "The storage did not answer the window";
        return window;
    }
    // What the window's status line tells.
    static QString statusText(QWidget *window);

private:
    std::unique_ptr<TestDatabase> m_database;
};
