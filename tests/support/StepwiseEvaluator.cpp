/*
 * Evaluates an expression by rewriting its token list until one number is left. evaluateStepwise()
 * takes the tokens from ExpressionEvaluator and calls reduceOnce() in a loop; that picks the range
 * to work on and hands it to reduceProductOrSum(), unless it only drops a pair of brackets. Each
 * step that reports Changed has removed at least one token, so the loop ends.
 */
#include "StepwiseEvaluator.h"

#include "ExpressionEvaluator.h"

namespace {

using Token = ExpressionEvaluator::Token;
using Tokens = QList<Token>;

enum class Step { Changed, SyntaxError };

bool isNumberAt(const Tokens &list, qsizetype i)
{
    return i >= 0 && i < list.size() && list.at(i).isNumber();
}

// Makes one change among the tokens from begin up to, but not including, end. Products and
// quotients are looked for first, which gives them precedence: 2 + 3 * 4 becomes 2 + 12 and, in
// the next step, 14.
Step reduceProductOrSum(Tokens &list, qsizetype begin, qsizetype end)
{
    for (qsizetype i = begin; i < end; ++i) {
        const Token &t = list.at(i);
        if (!t.is('*') && !t.is('/'))
            continue;
        if (i == begin || i == end - 1 || !isNumberAt(list, i - 1))
            return Step::SyntaxError;
        if (isNumberAt(list, i + 1)) {
            double &left = list[i - 1].number;
            left = t.is('*') ? left * list.at(i + 1).number : left / list.at(i + 1).number;
            list.remove(i, 2);
            return Step::Changed;
        }
        // A sign may follow * or /. It is merged into its number first, so 2 * - 3 becomes 2 * -3
        // here and -6 in the next step.
        const Token &sign = list.at(i + 1);
        if ((sign.is('-') || sign.is('+')) && i + 2 < end && isNumberAt(list, i + 2)) {
            if (sign.is('-'))
                list[i + 2].number = -list.at(i + 2).number;
            list.remove(i + 1);
            return Step::Changed;
        }
        return Step::SyntaxError;
    }
    for (qsizetype i = begin; i < end; ++i) {
        const Token &t = list.at(i);
        if (!t.is('+') && !t.is('-'))
            continue;
        const bool first = i == begin;
        const bool last = i == end - 1;
        if (t.is('-') && first && !last && isNumberAt(list, i + 1)) {
            list[i + 1].number = -list.at(i + 1).number;
            list.remove(i);
            return Step::Changed;
        }
        // A leading plus is dropped whatever follows it, so + - 3 still ends as -3.
        if (t.is('+') && first) {
            list.remove(i);
            return Step::Changed;
        }
        if (t.is('-') && last)
            return Step::SyntaxError;
        if (t.is('-')) {
            if (!isNumberAt(list, i + 1))
                return Step::SyntaxError;
            if (!first && isNumberAt(list, i - 1)) {
                list[i - 1].number -= list.at(i + 1).number;
                list.remove(i, 2);
            } else {
                list[i + 1].number = -list.at(i + 1).number;
                list.remove(i);
            }
            return Step::Changed;
        }
        // A sign right after a binary plus is refused: in 2 + - 3 the token after the plus is no
        // number.
        if (last || !isNumberAt(list, i - 1) || !isNumberAt(list, i + 1))
            return Step::SyntaxError;
        list[i - 1].number += list.at(i + 1).number;
        list.remove(i, 2);
        return Step::Changed;
    }
    return Step::SyntaxError; // no operator joins the tokens left
}

Step reduceOnce(Tokens &list)
{
    qsizetype firstOpen = -1;
    for (qsizetype i = 0; i < list.size() && firstOpen < 0; ++i) {
        if (list.at(i).is('('))
            firstOpen = i;
    }
    if (firstOpen < 0)
        return reduceProductOrSum(list, 0, list.size());

    // Finds the first closing bracket and the last opening one before it, a pair with no brackets
    // inside. In (1+(2*3)) that is the pair around 2*3.
    qsizetype lastOpen = firstOpen;
    qsizetype close = -1;
    for (qsizetype i = firstOpen; i < list.size() && close < 0; ++i) {
        if (list.at(i).is('('))
            lastOpen = i;
        else if (list.at(i).is(')'))
            close = i;
    }
    if (close < 0)
        return Step::SyntaxError;
    // With one token or none inside, the brackets themselves go. The closing one is removed first,
    // because removing the opening one would shift its index.
    if (close - lastOpen - 1 < 2) {
        list.remove(close);
        list.remove(lastOpen);
        return Step::Changed;
    }
    return reduceProductOrSum(list, lastOpen + 1, close);
}

} // namespace

EvaluationResult evaluateStepwise(const QString &text)
{
    ExpressionEvaluator tokeniser;
    if (!tokeniser.tokenise(text))
        return EvaluationResult{EvaluationResult::InvalidNumber, QString()};
    Tokens list = tokeniser.tokens();
    while (list.size() > 1) {
        if (reduceOnce(list) == Step::SyntaxError)
            return EvaluationResult{EvaluationResult::SyntaxError, QString()};
    }
    // Also catches a list that is empty, as after the brackets of () are dropped.
    if (list.size() != 1 || !list.first().isNumber())
        return EvaluationResult{EvaluationResult::SyntaxError, QString()};
    return ExpressionEvaluator::resultOf(list.first().number);
}
