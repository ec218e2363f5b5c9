/*
 * Draws a text centred over a filled rectangle. Each setter stores its value, emits the change
 * signal and asks for a repaint; setText() also calls updateGeometry(), because sizeHint() depends
 * on the text.
 */
#include "AuxLabel.h"

#include <QFontMetrics>
#include <QPainter>

AuxLabel::AuxLabel(QWidget *parent) : QWidget(parent)
{
    setMinimumHeight(fontMetrics().height() + 4);
}

void AuxLabel::setText(const QString &value)
{
    // Stopping at an equal value keeps labels that are connected to each other from signalling in
    // circles.
    if (value == m_text)
        return;
    m_text = value;
    Q_EMIT textChanged(value);
    updateGeometry();
    update();
}

void AuxLabel::setBackgroundColor(const QColor &value)
{
    if (value == m_backgroundColor)
        return;
    m_backgroundColor = value;
    Q_EMIT backgroundColorChanged(value);
    update();
}

void AuxLabel::setColor(const QColor &value)
{
    if (value == m_color)
        return;
    m_color = value;
    Q_EMIT colorChanged(value);
    update();
}

QSize AuxLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // A text 40 pixels wide in a font 16 high asks for 44 by 20.
    return {metrics.boundingRect(m_text).width() + 4, metrics.height() + 4};
}

void AuxLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setBrush(QBrush(m_backgroundColor));
    const QRect area(0, 0, width(), height());
    painter.drawRect(area);
    painter.setPen(m_color);
    painter.drawText(area, Qt::AlignCenter, m_text);
}

void AuxLabel::resizeEvent(QResizeEvent *)
{
    update();
}
