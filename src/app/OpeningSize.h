#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSize>
#include <QTimer>

class QWidget;

// Opens a window or dialog at least at the size its contents ask for and its
// title needs, never beyond the available area of its screen. A geometry the
// window was given before it first shows (restored from the settings store or
// set by whoever opened it) wins, and is only brought within the screen.
// Under a window manager that frames a window only after it first shows
// (X11), the window is brought within the screen again once its frame is
// known, so the frame too lies within the available area, in device pixels
// at a fractional scale too; for a moment after that, while the window
// manager may still place the window anew, each move off the screen is
// brought back.
class OpeningSize : public QObject
{
    Q_OBJECT

public:
    // Looks after the window's first show; the helper is a child of the window.
    static void keep(QWidget *window);
    // For a window looked after whose contents must all show as it opens
    // (notices to read, every button): a geometry it was given grows to
    // what they need, as far as the screen allows.
    static void growToContents(QWidget *window);

    // The size the window opens at when nothing else decided one.
    static QSize forContents(const QWidget *window);
    // The width a title bar needs for the window's title: the title font's
    // advance, up to a long line's, plus room for the window icon, the
    // frame's buttons and edges.
    static int titleWidth(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit OpeningSize(QWidget *window);
    static void fitWithinScreen(QWidget *window);
    // A main window's size, grown where its scrolled contents do not show
    // whole in it.
    static QSize wholeContents(const QWidget *window);
    void finish(QWidget *window);

    void settle(QWidget *window);

    bool m_shown = false;
    bool m_growToContents = false;
    QElapsedTimer m_shownAt;
    // Since the frame was first known.
    QElapsedTimer m_framed;
    // Looks for the frame until the window is settled.
    QTimer m_frameLook;
};
