/*
 * Turns texts, links and numbers into pieces of HTML and fills them into patterns.
 */
#include "ReportHtml.h"

#include <QUrl>

#include <cmath>

namespace ReportHtml {

QString escape(const QString &text)
{
    QString result = text.toHtmlEscaped(); // &, <, > and "
    // Comes after toHtmlEscaped(), which would otherwise turn the & of "&#39;" into "&amp;".
    result.replace(u'\'', QLatin1String("&#39;"));
    return result;
}

QString href(const QString &link)
{
    // Keeps the characters a link needs to stay readable (scheme, path,
    // query); everything else, quotes and angle brackets included, is encoded.
    return QString::fromLatin1(QUrl::toPercentEncoding(link, QByteArrayLiteral(":/?#[]@!$&()*+,;=-._~")))
        .replace(u'&', QLatin1String("&amp;"));
}

QString compose(const QString &pattern, const QStringList &values)
{
    QString result;
    result.reserve(pattern.size() + 16 * int(values.size()));
    const int length = int(pattern.size());
    for (int i = 0; i < length; ++i) {
        const QChar c = pattern.at(i);
        // One digit is read, so "%12" is value 1 followed by "2". "%0", or a number beyond the
        // values given, stays in the text as written.
        if (c == u'%' && i + 1 < length) {
            const int digit = pattern.at(i + 1).digitValue();
            if (digit >= 1 && digit <= int(values.size())) {
                result += values.at(digit - 1);
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

QString number(double value)
{
    if (!std::isfinite(value))
        return QString();
    // Large values switch to an exponent: 1234567 gives "1.23457e+06".
    return QString::number(value, 'g', 6);
}

} // namespace ReportHtml
