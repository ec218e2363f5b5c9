#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Points the program's data folder (QStandardPaths::AppDataLocation) at a
// temporary folder while it lives, instead of the test-mode folder in the
// home folder that TestEnvironment sets.
class TemporaryDataFolder
{
public:
    TemporaryDataFolder();
    ~TemporaryDataFolder();
    TemporaryDataFolder(const TemporaryDataFolder &) = delete;
    TemporaryDataFolder &operator=(const TemporaryDataFolder &) = delete;

    bool isValid() const { return m_folder.isValid(); }
    QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    QByteArray m_previous;
    bool m_hadPrevious = false;
    bool m_wasTestMode = false;
};
