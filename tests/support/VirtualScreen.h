#pragma once

#include <QProcess>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

// A virtual X screen of a given size (Xvfb) with a window manager on it
// (openbox), which frames windows after they first show as desktop window
// managers do. Both run for as long as this object lives.
class VirtualScreen
{
public:
    explicit VirtualScreen(const QSize &size);
    ~VirtualScreen();

    // The X server and the window manager, or empty when not installed.
    static QString serverProgram();
    static QString windowManagerProgram();

    bool isRunning() const { return m_running; }
    // What kept the screen from running.
    QString problem() const { return m_problem; }
    // The DISPLAY value of the screen, ":N".
    QString display() const { return m_display; }

private:
    bool startServer(const QSize &size);
    bool startWindowManager();

    QTemporaryDir m_folder;
    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
    QString m_problem;
    bool m_running = false;
};
