/*
 * Draws a cell's text straight from a cache of laid-out texts, at the place the style would use.
 * Both this quick way and the standard painting, taken for texts wider than their cell, get their
 * text from cellText(), so they show the same. The cache serves one font at a time and is filled
 * during const painting.
 */
#include "BatchTableDelegate.h"

#include "MultiBatchModel.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include <cmath>

void BatchTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    const QVariant background = index.data(Qt::BackgroundRole);
    const QVariant value = index.data(Qt::DisplayRole);
    const QString text = cellText(value, index, option.locale);

    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
    // Points into the cache, so it holds only until the next call of laidOut(), which may clear or
    // rehash it.
    const QStaticText *laid = text.isEmpty() ? nullptr : &laidOut(text, option.font);
    // Decided before anything is painted, as the standard way paints the background itself.
    if (laid && laid->size().width() > textRect.width()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    if (background.canConvert<QBrush>())
        painter->fillRect(option.rect, background.value<QBrush>());
    if (!laid)
        return;
    QPalette::ColorGroup group = QPalette::Disabled;
    if (option.state & QStyle::State_Enabled)
        group = (option.state & QStyle::State_Active) ? QPalette::Normal : QPalette::Inactive;
    painter->save();
    painter->setPen(option.palette.color(group, QPalette::Text));
    painter->setFont(option.font);
    // Placed as the style places a one-line text: left, centred vertically.
    const QSize size(textRect.width(), int(laid->size().height()));
    const QRect placed = QStyle::alignedRect(option.direction, Qt::AlignLeft | Qt::AlignVCenter, size, textRect);
    painter->drawStaticText(placed.topLeft(), *laid);
    painter->restore();
}

void BatchTableDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->features & QStyleOptionViewItem::HasDisplay)
        option->text = cellText(index.data(Qt::DisplayRole), index, option->locale);
}

QString BatchTableDelegate::cellText(const QVariant &value, const QModelIndex &index, const QLocale &locale) const
{
    if (!value.isValid())
        return {};
    // An index of another model, such as a proxy, does not match here and gets the standard text.
    const auto *table = qobject_cast<const MultiBatchModel *>(index.model());
    if (!table || table->columnType(index.column()) != SeriesType::RelativeTemperature)
        return displayText(value, locale);
    bool number = false;
    double rate = value.toDouble(&number);
    if (!number)
        return displayText(value, locale);
    // No "-0.00" for a rate that rounds to nothing.
    if (std::round(rate * std::pow(10.0, RateDecimals)) == 0.0)
        rate = 0.0;
    // With two decimals, -0.004 was set to 0 above and reads 0.00, while -0.006 rounds to -0.01
    // and keeps its sign.
    return locale.toString(rate, 'f', RateDecimals);
}

const QStaticText &BatchTableDelegate::laidOut(const QString &text, const QFont &font) const
{
    // A layout fits one font only, so a new font empties the cache, as does reaching the limit.
    if (font != m_font || m_texts.size() >= MaximumCachedTexts) {
        m_texts.clear();
        m_font = font;
    }
    auto found = m_texts.find(text);
    if (found == m_texts.end()) {
        QStaticText laid(text);
        // Otherwise Qt would guess the format, and a note containing tags could show as rich text.
        laid.setTextFormat(Qt::PlainText);
        laid.setPerformanceHint(QStaticText::AggressiveCaching);
        // Prepared with the font that paint() sets; a different one would make Qt lay the text out
        // again when drawing.
        laid.prepare(QTransform(), font);
        found = m_texts.insert(text, laid);
    }
    return found.value();
}
