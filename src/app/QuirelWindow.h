#pragma once

#include <QMainWindow>
#include <QString>

// Base of every top-level window: keeps its geometry under its own settings
// group, shows the operator switcher in its status bar and deletes itself
// once closed. Its contents scroll where the screen is too small for them.
class QuirelWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit QuirelWindow(const QString &settingsGroup = QString());
    ~QuirelWindow() override;

    QString settingsGroup() const { return m_settingsGroup; }

    // Sets the window's contents, inside a scroll area of their own; the
    // main window's central widget is that scroll area.
    void setCentralWidget(QWidget *contents);
    QWidget *contents() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    // A close that would end the program asks as Quit does, before any
    // window's own close work: Cancel leaves the window as it was.
    bool event(QEvent *event) override;

private:
    QString m_settingsGroup;
};
