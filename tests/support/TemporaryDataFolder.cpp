#include "TemporaryDataFolder.h"

#include <QStandardPaths>

TemporaryDataFolder::TemporaryDataFolder()
    : m_previous(qgetenv("XDG_DATA_HOME")),
      m_hadPrevious(qEnvironmentVariableIsSet("XDG_DATA_HOME")),
      m_wasTestMode(QStandardPaths::isTestModeEnabled())
{
    // Test mode would place the folder below the home folder, whatever the
    // variable says.
    QStandardPaths::setTestModeEnabled(false);
    qputenv("XDG_DATA_HOME", m_folder.path().toLocal8Bit());
}

TemporaryDataFolder::~TemporaryDataFolder()
{
    if (m_hadPrevious)
        qputenv("XDG_DATA_HOME", m_previous);
    else
        qunsetenv("XDG_DATA_HOME");
    QStandardPaths::setTestModeEnabled(m_wasTestMode);
}
