#include "ExpressionEvaluator.h"

#include "TextHelpers.h"

#include <QStringView>

#include <cmath>

namespace {

using Token = ExpressionEvaluator::Token;
using Tokens = QList<Token>;

constexpr int ResultDecimals = 12;

bool isNumberCharacter(char c)
{
    return (c >= '0' && c <= '9') || c == '.';
}

Token numberToken(double value)
{
    Token token;
    token.number = value;
    return token;
}

Token negated(Token token)
{
    token.number = -token.number;
    return token;
}

// Applies every * and / of a range free of parentheses, from the left. A sign
// right after the operator belongs to the number behind it.
bool reduceProducts(Tokens &range)
{
    Tokens out;
    out.reserve(range.size());
    const qsizetype n = range.size();
    qsizetype i = 0;
    while (i < n) {
        const Token &token = range.at(i);
        if (!token.is('*') && !token.is('/')) {
            out.append(token);
            ++i;
            continue;
        }
        if (out.isEmpty() || i + 1 == n || !out.last().isNumber())
            return false;
        const Token &right = range.at(i + 1);
        double rhs = 0.0;
        if (right.isNumber()) {
            rhs = right.number;
            i += 2;
        } else if ((right.is('-') || right.is('+')) && i + 2 < n && range.at(i + 2).isNumber()) {
            rhs = right.is('-') ? -range.at(i + 2).number : range.at(i + 2).number;
            i += 3;
        } else {
            return false;
        }
        double &lhs = out.last().number;
        lhs = token.is('*') ? lhs * rhs : lhs / rhs;
    }
    range = out;
    return true;
}

// Applies every + and - of a range free of parentheses, * and /, from the
// left, and stops as soon as fewer than two tokens are left.
bool reduceSums(Tokens &range)
{
    Tokens out;
    out.reserve(range.size());
    const qsizetype n = range.size();
    qsizetype i = 0;
    while (i < n) {
        const Token &token = range.at(i);
        const bool isSign = token.is('+') || token.is('-');
        if (!isSign || out.size() + (n - i) < 2) {
            out.append(token);
            ++i;
            continue;
        }
        const bool first = out.isEmpty();
        const bool last = i + 1 == n;
        const bool numberFollows = !last && range.at(i + 1).isNumber();
        if (token.is('+') && first) {
            ++i;
            continue;
        }
        if (!numberFollows)
            return false;
        const Token &right = range.at(i + 1);
        if (token.is('-')) {
            if (!first && out.last().isNumber())
                out.last().number -= right.number;
            else
                out.append(negated(right));
        } else {
            if (!out.last().isNumber())
                return false;
            out.last().number += right.number;
        }
        i += 2;
    }
    range = out;
    return true;
}

// Reduces a range free of parentheses until fewer than two tokens are left;
// tokens that no operator joins are a syntax error.
bool reduceRange(Tokens &range)
{
    if (range.size() < 2)
        return true;
    if (!reduceProducts(range))
        return false;
    if (range.size() >= 2 && !reduceSums(range))
        return false;
    return range.size() < 2;
}

// Reduces each group when its ")" arrives, which is the innermost-first,
// leftmost-first order; a group that ends up with fewer than two tokens loses
// its parentheses. A ")" without an open group stays as a stray token.
bool reduceGroups(const Tokens &tokens, Tokens &list)
{
    QList<qsizetype> openGroups;
    for (const Token &token : tokens) {
        if (token.is(')') && !openGroups.isEmpty()) {
            const qsizetype open = openGroups.takeLast();
            Tokens inner = list.mid(open + 1);
            list.resize(open);
            if (!reduceRange(inner))
                return false;
            list.append(inner);
            continue;
        }
        if (token.is('('))
            openGroups.append(list.size());
        list.append(token);
    }
    return openGroups.isEmpty();
}

EvaluationResult syntaxError()
{
    return EvaluationResult{EvaluationResult::SyntaxError, QString()};
}

} // namespace

bool ExpressionEvaluator::tokenise(const QString &text)
{
    m_tokens.clear();
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const char16_t code = text.at(i).unicode();
        const char c = code > 255 ? '\0' : char(code);
        if (isNumberCharacter(c)) {
            const qsizetype start = i;
            while (i < size && text.at(i).unicode() <= 255 && isNumberCharacter(char(text.at(i).unicode())))
                ++i;
            bool ok = false;
            const double value = QStringView(text).mid(start, i - start).toDouble(&ok);
            if (!ok)
                return false;
            m_tokens.append(numberToken(value));
            continue;
        }
        switch (c) {
        case '(':
        case ')':
        case '*':
        case '/':
        case '+':
        case '-': {
            Token token;
            token.op = c;
            m_tokens.append(token);
            break;
        }
        default:
            break; // commas, spaces, letters and the rest
        }
        ++i;
    }
    return true;
}

EvaluationResult ExpressionEvaluator::evaluate(const QString &text)
{
    if (!tokenise(text))
        return EvaluationResult{EvaluationResult::InvalidNumber, QString()};
    Tokens list;
    list.reserve(m_tokens.size());
    if (!reduceGroups(m_tokens, list) || !reduceRange(list))
        return syntaxError();
    if (list.size() != 1 || !list.first().isNumber())
        return syntaxError();
    return resultOf(list.first().number);
}

EvaluationResult ExpressionEvaluator::resultOf(double value)
{
    if (!std::isfinite(value))
        return syntaxError();
    return EvaluationResult{EvaluationResult::Success, numberToText(value, ResultDecimals)};
}
