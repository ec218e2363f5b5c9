#include "TextWideLineEdit.h"

#include <algorithm>

namespace {
// The longest text, in average characters, the edit asks room for.
constexpr int MostCharacters = 60;
} // namespace

TextWideLineEdit::TextWideLineEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &QWidget::updateGeometry);
}

QSize TextWideLineEdit::sizeHint() const
{
    // The plain hint makes room for 17 'x'; a longer text widens it by what it
    // needs beyond that, and one pixel for the cursor, up to a long line: a
    // longer text scrolls in the edit rather than widen the window.
    QSize hint = QLineEdit::sizeHint();
    const QFontMetrics metrics = fontMetrics();
    const int text = std::min(metrics.horizontalAdvance(this->text()), MostCharacters * metrics.averageCharWidth());
    const int beyond = text + 1 - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
    if (echoMode() == QLineEdit::Normal && beyond > 0)
        hint.rwidth() += beyond;
    return hint;
}
