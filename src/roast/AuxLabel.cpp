/*
 * Paints one line of text centred on a filled rectangle, shortened when it is too wide. The
 * setters announce and repaint only on a real change. Painting and the tool tip both go through
 * shownText(), so they agree on whether the text was cut.
 */
#include "AuxLabel.h"

#include "ElidedText.h"
#include "ValueChange.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

AuxLabel::AuxLabel(QWidget *parent) : QWidget(parent)
{
    setMinimumHeight(fontMetrics().height() + 4);
}

void AuxLabel::setText(const QString &value)
{
    if (!assignChanged(m_text, value))
        return;
    Q_EMIT textChanged(value);
    // The size hint depends on the text, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void AuxLabel::setBackgroundColor(const QColor &value)
{
    if (!assignChanged(m_backgroundColor, value))
        return;
    Q_EMIT backgroundColorChanged(value);
    update();
}

void AuxLabel::setColor(const QColor &value)
{
    if (!assignChanged(m_color, value))
        return;
    Q_EMIT colorChanged(value);
    update();
}

QSize AuxLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // A channel's title is the roastery's name for it: it is elided rather
    // than widening the indicator row.
    return {ElidedText::hintWidth(metrics, metrics.boundingRect(m_text).width()) + 4, metrics.height() + 4};
}

void AuxLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setBrush(QBrush(m_backgroundColor));
    const QRect area(0, 0, width(), height());
    painter.drawRect(area);
    painter.setPen(m_color);
    painter.drawText(area, Qt::AlignCenter, shownText());
}

QString AuxLabel::shownText() const
{
    // Leaves the 4 pixels that sizeHint() adds: a label 100 wide has 96 for its text.
    return ElidedText::fitted(fontMetrics(), m_text, width() - 4);
}

bool AuxLabel::event(QEvent *event)
{
    // The width decides whether the text is cut, so a resize renews the tip too.
    if (event->type() == QEvent::ToolTip || event->type() == QEvent::Resize)
        ElidedText::tellWhole(this, m_text, shownText() != m_text);
    return QWidget::event(event);
}

void AuxLabel::resizeEvent(QResizeEvent *)
{
    update();
}
