#pragma once

#include <QTemporaryFile>

// A screen of the given size for the offscreen platform, whose own screen
// is 800 x 600: set up before the application object is made, it holds for
// as long as this object lives. Another platform chosen in QT_QPA_PLATFORM
// is left as it is.
class OffscreenScreen
{
public:
    OffscreenScreen(int width, int height);

    bool isValid() const { return m_valid; }

private:
    QTemporaryFile m_configuration;
    bool m_valid = false;
};
