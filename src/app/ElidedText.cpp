/*
 * Works out bounded widths, elided texts and tool tips for widgets that show outside text. The
 * size functions change only the text's share of a hint, and tellWhole keeps its state in two
 * dynamic properties of the widget, so it can be called repeatedly.
 */
#include "ElidedText.h"

#include "TextHelpers.h"

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

namespace {
constexpr int MostCharacters = 30;
constexpr int LeastCharacters = 4;

int leastWidth(const QFontMetrics &metrics, int textWidth)
{
    return std::min(textWidth, LeastCharacters * metrics.averageCharWidth() + metrics.horizontalAdvance(u'…'));
}

} // namespace

int ElidedText::hintWidth(const QFontMetrics &metrics, int textWidth)
{
    return std::min(textWidth, MostCharacters * metrics.averageCharWidth());
}

QSize ElidedText::boundedHint(QSize wholeHint, const QFontMetrics &metrics, int textWidth)
{
    // Frame and margins stay whole: with a 500 pixel hint, a 400 pixel text and 8 pixel
    // characters, the text may ask for 240, so 160 go and 340 remain. A short text loses nothing.
    wholeHint.rwidth() -= textWidth - hintWidth(metrics, textWidth);
    return wholeHint;
}

QSize ElidedText::boundedMinimum(QSize wholeHint, const QFontMetrics &metrics, int textWidth)
{
    wholeHint.rwidth() -= textWidth - leastWidth(metrics, textWidth);
    return wholeHint;
}

QString ElidedText::fitted(const QFontMetrics &metrics, const QString &text, int width, int flags)
{
    return metrics.elidedText(text, Qt::ElideRight, std::max(0, width), flags);
}

void ElidedText::tellWhole(QWidget *widget, const QString &whole, bool elided)
{
    // A tool tip the widget's owner gave it is kept: told after the whole
    // text while the text is elided, and alone otherwise.
    static const char *const ToldProperty = "elidedTextToolTip";
    static const char *const OwnProperty = "elidedTextOwnToolTip";
    const QString current = widget->toolTip();
    QString own = widget->property(OwnProperty).toString();
    // A tip other than the one set here last came from the owner, so it replaces the remembered
    // one.
    if (current != widget->property(ToldProperty).toString()) {
        own = current;
        widget->setProperty(OwnProperty, own);
    }
    QString tip = own;
    if (elided)
        tip = plainToolTip(own.isEmpty() ? whole : whole + u'\n' + own);
    // Remembered so that the next call does not take this tip for the owner's.
    widget->setProperty(ToldProperty, tip);
    if (current != tip)
        widget->setToolTip(tip);
}
