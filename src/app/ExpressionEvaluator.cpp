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

// One pass from the left over a range. Tokens that `handles` does not pick
// are kept as they are; `reduce` replaces a picked token and its operands by
// changing or appending to the tokens kept so far, and returns how many
// tokens it used up, or 0 on a syntax error.
template <typename Handles, typename Reduce>
bool reduceInOnePass(Tokens &range, Handles handles, Reduce reduce)
{
    Tokens kept;
    kept.reserve(range.size());
    qsizetype i = 0;
    while (i < range.size()) {
        if (!handles(kept, range, i)) {
            kept.append(range.at(i++));
            continue;
        }
        const qsizetype used = reduce(kept, range, i);
        if (used == 0)
            return false;
        i += used;
    }
    range = kept;
    return true;
}

// Applies every * and / of a range free of parentheses, from the left. A sign
// right after the operator belongs to the number behind it.
bool reduceProducts(Tokens &range)
{
    const auto isProduct = [](const Tokens &, const Tokens &tokens, qsizetype i) {
        return tokens.at(i).is('*') || tokens.at(i).is('/');
    };
    const auto multiply = [](Tokens &kept, const Tokens &tokens, qsizetype i) -> qsizetype {
        const qsizetype n = tokens.size();
        if (kept.isEmpty() || i + 1 == n || !kept.last().isNumber())
            return 0;
        const Token &right = tokens.at(i + 1);
        double rhs = 0.0;
        qsizetype used = 2;
        if (right.isNumber()) {
            rhs = right.number;
        } else if ((right.is('-') || right.is('+')) && i + 2 < n && tokens.at(i + 2).isNumber()) {
            rhs = right.is('-') ? -tokens.at(i + 2).number : tokens.at(i + 2).number;
            used = 3;
        } else {
            return 0;
        }
        double &lhs = kept.last().number;
        lhs = tokens.at(i).is('*') ? lhs * rhs : lhs / rhs;
        return used;
    };
    return reduceInOnePass(range, isProduct, multiply);
}

// Applies every + and - of a range free of parentheses, * and /, from the
// left, and stops as soon as fewer than two tokens are left.
bool reduceSums(Tokens &range)
{
    const auto isSum = [](const Tokens &kept, const Tokens &tokens, qsizetype i) {
        const bool isSign = tokens.at(i).is('+') || tokens.at(i).is('-');
        return isSign && kept.size() + (tokens.size() - i) >= 2;
    };
    const auto add = [](Tokens &kept, const Tokens &tokens, qsizetype i) -> qsizetype {
        const Token &sign = tokens.at(i);
        const bool first = kept.isEmpty();
        if (sign.is('+') && first)
            return 1;
        if (i + 1 == tokens.size() || !tokens.at(i + 1).isNumber())
            return 0;
        const Token &right = tokens.at(i + 1);
        if (sign.is('-')) {
            if (!first && kept.last().isNumber())
                kept.last().number -= right.number;
            else
                kept.append(negated(right));
        } else {
            if (!kept.last().isNumber())
                return 0;
            kept.last().number += right.number;
        }
        return 2;
    };
    return reduceInOnePass(range, isSum, add);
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
