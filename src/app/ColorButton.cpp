/*
 * Sends the picked colour through setColor(), so the stored colour, the background and the signal
 * change together.
 */
#include "ColorButton.h"

#include <QColorDialog>

ColorButton::ColorButton(QWidget *parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, &ColorButton::pickColor);
}

void ColorButton::setColor(const QColor &c)
{
    if (c == m_color)
        return;
    m_color = c;
    setStyleSheet(QStringLiteral("background-color:") + c.name());
    Q_EMIT colorChanged(c);
}

void ColorButton::pickColor()
{
    const QColor picked = QColorDialog::getColor(m_color, nullptr, QString(), QColorDialog::ShowAlphaChannel);
    // A cancelled dialog returns an invalid colour, which leaves the old one.
    if (picked.isValid())
        setColor(picked);
}
