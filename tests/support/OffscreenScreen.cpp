/*
 * Writes a one-screen JSON configuration to a temporary file and names it in QT_QPA_PLATFORM,
 * unless another platform is already chosen there.
 */
#include "OffscreenScreen.h"

OffscreenScreen::OffscreenScreen(int width, int height)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("offscreen")) {
        m_valid = true;
        return;
    }
    if (!m_configuration.open())
        return;
    m_configuration.write(QStringLiteral(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": %1, "height": %2,
                      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                              .arg(width)
                              .arg(height)
                              .toUtf8());
    // The platform opens the file by its name, so the text must have left the write buffer by
    // then.
    m_configuration.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + m_configuration.fileName().toLocal8Bit());
    m_valid = true;
}
