/*
 * A combo box that bounds its size hints by its longest item and paints the current text elided
 * when the field is too narrow. shownText() decides what fits, and both the painting and the tool
 * tip rely on it, so they agree on whether the text is cut. The tip is renewed on a text change,
 * on a resize and just before it is shown.
 */
#include "ElidingComboBox.h"

#include "ElidedText.h"

#include <QEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

ElidingComboBox::ElidingComboBox(QWidget *parent) : QComboBox(parent)
{
    // A new current text may fit where the old one did not, without any resize to renew the tip.
    connect(this, &QComboBox::currentTextChanged, this, &ElidingComboBox::tellWhole);
}

int ElidingComboBox::longestItemWidth() const
{
    // Measured as the plain combo box measures its items for its size hint.
    const QFontMetrics metrics = fontMetrics();
    // Stays 0 for an empty box, which leaves both hints unchanged.
    int longest = 0;
    for (int i = 0; i < count(); ++i)
        longest = std::max(longest, metrics.boundingRect(itemText(i)).width());
    return longest;
}

QSize ElidingComboBox::sizeHint() const
{
    return ElidedText::boundedHint(QComboBox::sizeHint(), fontMetrics(), longestItemWidth());
}

QSize ElidingComboBox::minimumSizeHint() const
{
    return ElidedText::boundedMinimum(QComboBox::minimumSizeHint(), fontMetrics(), longestItemWidth());
}

QString ElidingComboBox::shownText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The label is drawn a pixel inside the field, after the item's icon.
    int room = field.width() - 2;
    // With a field 120 pixels wide and a 16 pixel icon, 120 - 2 - 20 leaves 98 for the text.
    if (!option.currentIcon.isNull())
        room -= option.iconSize.width() + 4;
    if (fontMetrics().horizontalAdvance(option.currentText) <= room)
        return option.currentText;
    return ElidedText::fitted(fontMetrics(), option.currentText, room);
}

void ElidingComboBox::tellWhole()
{
    ElidedText::tellWhole(this, currentText(), shownText() != currentText());
}

bool ElidingComboBox::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip || event->type() == QEvent::Resize)
        tellWhole();
    return QComboBox::event(event);
}

void ElidingComboBox::paintEvent(QPaintEvent *event)
{
    // An editable box shows its text in a line edit, so the plain painting is kept.
    if (isEditable()) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // Only this local option gets the elided text; currentText() stays whole.
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
