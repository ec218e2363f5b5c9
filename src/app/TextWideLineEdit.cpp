#include "TextWideLineEdit.h"

TextWideLineEdit::TextWideLineEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &QWidget::updateGeometry);
}

QSize TextWideLineEdit::sizeHint() const
{
    // The plain hint makes room for 17 'x'; a longer text widens it by what it
    // needs beyond that, and one pixel for the cursor.
    QSize hint = QLineEdit::sizeHint();
    const QFontMetrics metrics = fontMetrics();
    const int beyond = metrics.horizontalAdvance(text()) + 1 - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
    if (echoMode() == QLineEdit::Normal && beyond > 0)
        hint.rwidth() += beyond;
    return hint;
}
