#pragma once

#include <QSize>
#include <QString>

class QFontMetrics;
class QWidget;

// Outside text (names typed by the roastery, read from the database or given
// by a device) in a button, label or combo box: such a text never decides how
// wide its widget is, so a window fits its screen whatever the names. A text
// wider than its widget is elided, and its widget's tool tip tells it whole.
// ElidingButton, ElidingLabel and ElidingComboBox show their text this way.
namespace ElidedText {

// The text width such a widget asks for: the text's own, but no more than
// about 30 average characters.
int hintWidth(const QFontMetrics &metrics, int textWidth);
// A widget's size hint, or minimum size hint, made for its whole text of
// `textWidth` pixels, bounded: the hint as hintWidth says, the minimum to a
// few characters and the ellipsis.
QSize boundedHint(QSize wholeHint, const QFontMetrics &metrics, int textWidth);
QSize boundedMinimum(QSize wholeHint, const QFontMetrics &metrics, int textWidth);
// The text as it fits `width` pixels. `flags` are those it is drawn with
// (Qt::TextShowMnemonic for a button caption).
QString fitted(const QFontMetrics &metrics, const QString &text, int width, int flags = 0);
// Gives the widget the whole text as its tool tip while it is shown elided;
// a tool tip of its own follows the whole text then, and is the only one
// while the text shows whole.
void tellWhole(QWidget *widget, const QString &whole, bool elided);

} // namespace ElidedText
