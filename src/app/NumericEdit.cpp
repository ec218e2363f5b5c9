#include "NumericEdit.h"

#include "ExpressionEvaluator.h"

#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace {
// Digits with an optional sign, point and exponent, as a number is typed.
bool isNumberShaped(const QString &text)
{
    static const QRegularExpression shape(
        QStringLiteral("^\\s*[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?\\s*$"));
    return shape.match(text).hasMatch();
}

double finiteNumber(const QString &text, bool *ok)
{
    bool converted = false;
    double number = text.toDouble(&converted);
    // An overflowing text ("1e400") fails to convert yet gives infinity.
    if (!converted || !std::isfinite(number)) {
        converted = false;
        number = 0.0;
    }
    if (ok)
        *ok = converted;
    return number;
}

// The text that ending an edit puts in place of `text`, which is no number;
// nothing when it stays as typed. Text in the form of a number is a number
// or none: handed to the evaluator, which skips letters, "1e+400" would
// become 1 + 400.
std::optional<QString> evaluated(const QString &text)
{
    if (isNumberShaped(text))
        return std::nullopt;
    const EvaluationResult result = ExpressionEvaluator().evaluate(text);
    if (result.status != EvaluationResult::Success)
        return std::nullopt;
    return result.text;
}
} // namespace

NumericEdit::NumericEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::editingFinished, this, &NumericEdit::evaluateText);
}

double NumericEdit::value(bool *ok) const
{
    return finiteNumber(text(), ok);
}

bool NumericEdit::isValid() const
{
    bool ok = false;
    value(&ok);
    return ok;
}

bool NumericEdit::isNumberOnceEvaluated() const
{
    if (isValid())
        return true;
    const std::optional<QString> result = evaluated(text());
    bool ok = false;
    if (result)
        finiteNumber(*result, &ok);
    return ok;
}

void NumericEdit::evaluateText()
{
    if (isValid())
        return;
    if (const std::optional<QString> result = evaluated(text()))
        setText(*result);
}
