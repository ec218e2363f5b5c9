/*
 * Paints the label's text itself, cut to fit, while text() keeps the whole of it. The size hints
 * measure text(); only shownText() is cut, worked out anew from the current font and width at each
 * call.
 */
#include "ElidingLabel.h"

#include "ElidedText.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

ElidingLabel::ElidingLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

QSize ElidingLabel::sizeHint() const
{
    return ElidedText::boundedHint(QLabel::sizeHint(), fontMetrics(), fontMetrics().horizontalAdvance(text()));
}

QSize ElidingLabel::minimumSizeHint() const
{
    return ElidedText::boundedMinimum(QLabel::sizeHint(), fontMetrics(), fontMetrics().horizontalAdvance(text()));
}

QRect ElidingLabel::textArea() const
{
    return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

QString ElidingLabel::shownText() const
{
    return ElidedText::fitted(fontMetrics(), text(), textArea().width());
}

bool ElidingLabel::event(QEvent *event)
{
    // A resize can change whether the text is cut, so the two texts are compared again then, as
    // well as when a tooltip is due.
    if (event->type() == QEvent::ToolTip || event->type() == QEvent::Resize)
        ElidedText::tellWhole(this, text(), shownText() != text());
    return QLabel::event(event);
}

void ElidingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, textArea(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shownText(), foregroundRole());
}
