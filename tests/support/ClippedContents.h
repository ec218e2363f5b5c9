#pragma once

#include <QStringList>

class QWidget;

// What a shown window cannot show whole at its present size: a title wider
// than the window, an editor, label or button narrower than its size hint, a
// tab bar that scrolls or elides, a table whose columns need a horizontal
// scroll or squeeze their headers, a page that scrolls. Every page
// of every tab widget is looked at in turn. Each entry names the widget, so
// a failing test tells what to fix.
namespace ClippedContents {
QStringList of(QWidget *window);
} // namespace ClippedContents
