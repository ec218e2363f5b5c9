#pragma once

#include <QRect>

class QWidget;

// Where the X server has a window and its screen, in device pixels: what an
// operator sees, past the rounding of logical pixels at a fractional scale.
// Empty where the program does not run on an X server.
namespace ServerFrame {

// The window with the frame the window manager put around it: the outermost
// window holding it below the root (the window itself when unframed).
QRect of(const QWidget *window);
// The part of the screen the window manager leaves to windows
// (_NET_WORKAREA), or the whole screen where it tells none.
QRect workArea();

} // namespace ServerFrame
