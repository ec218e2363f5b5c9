#pragma once

#include "Application.h"
#include "CredentialStore.h"
#include "InMemoryCredentialStore.h"
#include "TestEnvironment.h"

#include <QtTest>

#include <memory>

// A main() for tests that run the real Application with its storage thread
// against the test server: private settings, and a credential store in
// memory so no keyring is touched. Each test points the "database" settings
// at its own TestDatabase and calls Application::resetStorage.
#define QUIREL_DATABASE_TEST_MAIN(TestClass)                                    \
    int main(int argc, char **argv)                                            \
    {                                                                          \
        TestEnvironment environment;                                           \
        CredentialStore::install(std::make_shared<InMemoryCredentialStore>()); \
        Application app(argc, argv);                                           \
        TestClass test;                                                        \
        return QTest::qExec(&test, argc, argv);                                \
    }
