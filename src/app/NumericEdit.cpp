/*
 * Reads the text as a finite number and, when editing ends on anything else, tries it as an
 * expression; value() decides for isValid and evaluateText what counts as a number.
 */
#include "NumericEdit.h"

#include "ExpressionEvaluator.h"

#include <cmath>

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
    // A plain number keeps its spelling: "1.50" is not rewritten.
    if (isValid())
        return;
    const EvaluationResult result = ExpressionEvaluator().evaluate(text());
    if (result.status == EvaluationResult::Success)
        setText(result.text);
}
