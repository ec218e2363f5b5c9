#pragma once

#include "EvaluationResult.h"

#include <QList>
#include <QString>

// Evaluates the arithmetic typed into a numeric field: numbers, + - * /,
// unary signs and parentheses; every other character is skipped. Innermost
// groups first, * and / before + and -, left to right within a level; a
// sign is unary only at the start of an expression or group, or right after
// * or /. The work is linear in the length of the text.
// Make a new evaluator for each evaluation.
class ExpressionEvaluator
{
public:
    struct Token
    {
        char op = 0; // one of ( ) * / + -, or 0 for a number
        double number = 0.0;

        bool isNumber() const { return op == 0; }
        bool is(char c) const { return op == c; }
    };

    EvaluationResult evaluate(const QString &text);

    // Splits the text into tokens; false when a run of digits and points is
    // not a number (such as "1..5").
    bool tokenise(const QString &text);
    const QList<Token> &tokens() const { return m_tokens; }

    // The result text of a value: fixed notation with up to 12 decimals, or a
    // syntax error when the value is not finite.
    static EvaluationResult resultOf(double value);

private:
    QList<Token> m_tokens;
};
