#include "TextHelpers.h"

#include <QFile>
#include <QTextBoundaryFinder>
#include <QtDebug>

#include <optional>

namespace {

// Reading past the end gives a null QChar, which matches no character tested for. The parser needs
// this after a trailing comma, where pos equals the size. The index must not be negative.
QChar at(const QString &text, int index)
{
    return index < text.size() ? text.at(index) : QChar();
}

bool isArraySpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

// Parses the elements between the braces of a PostgreSQL array text, with
// the quoting and escaping rules of the server's array syntax. A null text
// marks a NULL element. Returns nothing when the body is malformed.
std::optional<QStringList> parseArrayBody(const QString &body)
{
    QStringList elements;
    int pos = 0;
    const int size = int(body.size());
    auto skipSpace = [&] {
        while (pos < size && isArraySpace(body.at(pos)))
            ++pos;
    };

    // A body of nothing but spaces is an empty array. This is the one place where a missing
    // element is accepted; inside the loop it is malformed.
    skipSpace();
    if (pos == size)
        return elements;

    while (true) {
        skipSpace();
        QString element;
        if (at(body, pos) == u'"') {
            ++pos;
            bool closed = false;
            while (pos < size) {
                const QChar c = body.at(pos++);
                if (c == u'\\') {
                    if (pos == size)
                        return std::nullopt;
                    element += body.at(pos++);
                } else if (c == u'"') {
                    closed = true;
                    break;
                } else {
                    element += c;
                }
            }
            if (!closed)
                return std::nullopt;
            // An element starts as a null QString and stays null if nothing was appended, so ""
            // between quotes would otherwise look like NULL to the caller.
            if (element.isNull())
                element = QStringLiteral(""); // a quoted empty text is not NULL
            // After the closing quote only spaces may come before the comma or the end: "a" b
            // stops at b and is rejected by the comma check below.
            skipSpace();
        } else {
            // An unquoted element ends at a comma; spaces around it are not
            // part of it, but escaped characters are.
            int lastKept = 0;
            // Remembers a backslash, because \NULL is the four-letter text and only a bare NULL,
            // in any case, is the null element.
            bool escapedAny = false;
            while (pos < size && body.at(pos) != u',') {
                const QChar c = body.at(pos++);
                if (c == u'"' || c == u'{' || c == u'}')
                    return std::nullopt;
                if (c == u'\\') {
                    if (pos == size)
                        return std::nullopt;
                    element += body.at(pos++);
                    escapedAny = true;
                    // lastKept is the length up to the last character worth keeping. For "a b  "
                    // it ends at 3, so truncating leaves "a b"; an escaped space counts as kept
                    // and survives.
                    lastKept = int(element.size());
                } else {
                    element += c;
                    if (!isArraySpace(c))
                        lastKept = int(element.size());
                }
            }
            element.truncate(lastKept);
            // Catches "a,,b" and a trailing comma as in "a,", where the loop runs once more with
            // nothing left to read.
            if (element.isEmpty())
                return std::nullopt;
            if (!escapedAny && element.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
                element = QString();
        }
        elements.append(element);
        if (pos == size)
            return elements;
        if (body.at(pos) != u',')
            return std::nullopt;
        ++pos;
    }
}

QStringList splitAtEveryComma(const QString &text)
{
    return text.split(u',');
}

} // namespace

QList<QVariant> sqlArrayToList(const QString &text)
{
    QStringList parts;
    std::optional<QStringList> parsed;
    if (text.size() >= 2 && text.startsWith(u'{') && text.endsWith(u'}'))
        parsed = parseArrayBody(text.mid(1, text.size() - 2));
    if (parsed) {
        parts = *parsed;
    } else {
        if (!text.isEmpty())
            qWarning() << "Malformed array text, split at every comma:" << text;
        // The first and last characters go whatever they are. An empty text also comes this way,
        // without a warning, and splits into one empty element.
        parts = splitAtEveryComma(text.mid(1, text.size() - 2));
        for (QString &part : parts) {
            if (part.size() >= 2 && part.startsWith(u'"') && part.endsWith(u'"'))
                part = part.mid(1, part.size() - 2);
        }
    }
    if (parts.isEmpty())
        parts.append(QStringLiteral(""));

    QList<QVariant> list;
    list.reserve(parts.size());
    for (const QString &part : std::as_const(parts))
        list.append(QVariant(part));
    return list;
}

// Each brace is dropped on its own, so "{a,b" and "a,b" both parse as two elements without a
// warning. An empty text is an empty body here, not a malformed one.
QStringList sqlArrayToStringList(const QString &text)
{
    QString body = text;
    if (body.startsWith(u'{'))
        body.remove(0, 1);
    if (body.endsWith(u'}'))
        body.chop(1);

    std::optional<QStringList> parsed = parseArrayBody(body);
    QStringList parts;
    if (parsed) {
        parts = *parsed;
    } else {
        qWarning() << "Malformed array text, split at every comma:" << text;
        parts = splitAtEveryComma(body);
        // The two quotes are tested separately, unlike in sqlArrayToList, which strips them only
        // as a pair: a part "a with just the opening quote becomes a.
        for (QString &part : parts) {
            if (part.startsWith(u'"'))
                part.remove(0, 1);
            if (part.endsWith(u'"'))
                part.chop(1);
        }
    }
    if (parts.isEmpty())
        parts.append(QStringLiteral(""));
    return parts;
}

QStringList quantityMapToSqlArrays(const QMap<int, double> &map)
{
    QStringList keys;
    QStringList values;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        keys.append(QString::number(it.key()));
        // At most six significant digits, without trailing zeros: 2.50 becomes 2.5. An empty map
        // yields "{}" for both arrays.
        values.append(QString::number(it.value(), 'g', 6));
    }
    const QString pattern = QStringLiteral("{%1}");
    return {pattern.arg(keys.join(u',')), pattern.arg(values.join(u','))};
}

// For 61005 the parts are 1, 1 and 5, padded to "01:01.005".
QString millisecondsToText(qint64 ms)
{
    QString minutes = QString::number(ms / 60000);
    QString seconds = QString::number((ms % 60000) / 1000);
    QString milliseconds = QString::number(ms % 1000);
    if (minutes.size() < 2)
        minutes.prepend(u'0');
    if (seconds.size() < 2)
        seconds.prepend(u'0');
    // One digit gets two zeros here and then has three, so the next test skips it; two digits,
    // such as 45, get their single zero there.
    if (milliseconds.size() < 2)
        milliseconds.prepend(QLatin1String("00"));
    if (milliseconds.size() <= 2)
        milliseconds.prepend(u'0');
    return QStringLiteral("%1:%2.%3").arg(minutes, seconds, milliseconds);
}

QString numberToText(double value, int decimals)
{
    QString text = QStringLiteral("%1").arg(value, 0, 'f', decimals);
    // Zeros are cut only behind a point: 10.500 becomes 10.5 and 10.000 becomes 10, while 100 with
    // no decimals keeps its zeros.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

QString timestampToSqlText(const QString &text)
{
    QString result = text;
    if (result.contains(u'T'))
        result.replace(u'T', u' ');
    // Only the UTC mark is removed; the time is not converted, and an offset such as +02:00 stays.
    if (result.endsWith(u'Z'))
        result.chop(1);
    return result;
}

QByteArray readFileContents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QString leftWholeCharacters(const QString &text, qsizetype length)
{
    if (length <= 0)
        return QString();
    if (length >= text.size())
        return text;
    // With a pair at indexes 1 and 2, a length of 2 would keep only its first half, so it drops to
    // 1. Reading at(length) is in range because longer lengths returned above.
    if (text.at(length - 1).isHighSurrogate() && text.at(length).isLowSurrogate())
        --length;
    return text.left(length);
}

QString withLiteralAmpersands(const QString &text)
{
    return QString(text).replace(u'&', QLatin1String("&&"));
}

QString plainToolTip(const QString &text)
{
    // No screen shows more than a few thousand characters.
    constexpr qsizetype MostCharacters = 2000;
    // A tool tip of about a line shows on one; a longer one wraps.
    constexpr qsizetype LineCharacters = 80;
    // A word longer than half a line (a path, a name typed without spaces)
    // may end a line after every so many of its characters.
    constexpr int LongWord = LineCharacters / 2;
    constexpr int WordPiece = 10;

    const QString shown = text.size() > MostCharacters ? leftWholeCharacters(text, MostCharacters) + u'…' : text;
    // Without these, nothing in the text can start a tag or an entity.
    if (shown.size() <= LineCharacters && !shown.contains(u'<') && !shown.contains(u'&'))
        return shown;
    // Qt wraps a plain tool tip only past the screen's width and only
    // between words; rich text wraps at a line's width, and a zero-width
    // space lets a long word end a line, between whole characters.
    QString broken;
    broken.reserve(shown.size() + shown.size() / WordPiece);
    QList<QStringView> word;
    const auto endWord = [&] {
        for (qsizetype i = 0; i < word.size(); ++i) {
            if (word.size() > LongWord && i > 0 && i % WordPiece == 0)
                broken += QChar(0x200B);
            broken += word.at(i);
        }
        word.clear();
    };
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, shown);
    for (qsizetype start = 0, end = characters.toNextBoundary(); end > 0;
         start = end, end = characters.toNextBoundary()) {
        const QStringView character = QStringView(shown).mid(start, end - start);
        if (character.front().isSpace()) {
            endWord();
            broken += character;
        } else {
            word.append(character);
        }
    }
    endWord();
    // Escaped inside a paragraph that keeps its spaces and line breaks, so
    // it is rich text that shows the text.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(broken.toHtmlEscaped());
}
