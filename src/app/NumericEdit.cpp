#include "NumericEdit.h"

#include "ExpressionEvaluator.h"

#include <QRegularExpression>

#include <cmath>

namespace {
// Digits with an optional sign, point and exponent, as a number is typed.
bool isNumberShaped(const QString &text)
{
    static const QRegularExpression shape(
        QStringLiteral("^\\s*[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?\\s*$"));
    return shape.match(text).hasMatch();
}
} // namespace

NumericEdit::NumericEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::editingFinished, this, &NumericEdit::evaluateText);
}

double NumericEdit::value(bool *ok) const
{
    bool converted = false;
    double number = text().toDouble(&converted);
    // An overflowing text ("1e400") fails to convert yet gives infinity.
    if (!converted || !std::isfinite(number)) {
        converted = false;
        number = 0.0;
    }
    if (ok)
        *ok = converted;
    return number;
}

bool NumericEdit::isValid() const
{
    bool ok = false;
    value(&ok);
    return ok;
}

void NumericEdit::evaluateText()
{
    // Text in the form of a number is a number or none: handed to the
    // evaluator, which skips letters, "1e+400" would become 1 + 400.
    if (isValid() || isNumberShaped(text()))
        return;
    const EvaluationResult result = ExpressionEvaluator().evaluate(text());
    if (result.status == EvaluationResult::Success)
        setText(result.text);
}
