/*
 * Gives a text document the embedded style sheet when it is constructed and answers its resource
 * lookups from the program's own resources.
 */
#include "ReportDocument.h"

#include "TextHelpers.h"

#include <QUrl>

ReportDocument::ReportDocument(QObject *parent) : QTextDocument(parent)
{
    // Must come before a page is loaded: Qt applies a default style sheet only to HTML set
    // afterwards.
    setDefaultStyleSheet(styleSheet());
}

QString ReportDocument::styleSheet()
{
    // Read once, at the first call; an empty result is kept as well.
    static const QString text =
        QString::fromUtf8(readFileContents(QStringLiteral(":/reports/reportstyle.css")));
    return text;
}

QVariant ReportDocument::programResource(const QUrl &name)
{
    // "qrc:/a.png" becomes ":/a.png"; any other kind of URL leaves the path empty and is refused.
    QString path;
    if (name.scheme() == QLatin1String("qrc"))
        path = QLatin1Char(':') + name.path();
    else if (name.scheme().isEmpty() && name.path().startsWith(QLatin1String(":/")))
        path = name.path();
    if (path.isEmpty())
        return QVariant();
    const QByteArray bytes = readFileContents(path);
    return bytes.isEmpty() ? QVariant() : QVariant(bytes);
}

QVariant ReportDocument::loadResource(int type, const QUrl &name)
{
    Q_UNUSED(type);
    // Not the base version: it falls back to reading local files.
    return programResource(name);
}
