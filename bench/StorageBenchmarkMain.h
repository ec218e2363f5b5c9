#pragma once

#include "CredentialStore.h"
#include "InMemoryCredentialStore.h"

#include <QLoggingCategory>
#include <QString>

#include <benchmark/benchmark.h>

#include <memory>

// The rest of the main() of a benchmark against the test server, once its
// application object stands: passwords in memory, never in a keyring, and
// debug lines kept out of the figures.
inline int runStorageBenchmarks(int argc, char **argv)
{
    CredentialStore::install(std::make_shared<InMemoryCredentialStore>());
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
