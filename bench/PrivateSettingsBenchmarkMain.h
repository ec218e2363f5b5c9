#pragma once

#include "TestEnvironment.h"
#include "WidgetBenchmarkMain.h"

#include <QCoreApplication>

// The main() of a widget benchmark that fills a settings store of its own:
// the store is private, named before anything reads the names.
inline int runWidgetBenchmarksInPrivateSettings(int argc, char **argv)
{
    TestEnvironment environment;
    QCoreApplication::setOrganizationName(QStringLiteral("Quirel"));
    QCoreApplication::setApplicationName(QStringLiteral("QuirelBench"));
    return runWidgetBenchmarks(argc, argv);
}
