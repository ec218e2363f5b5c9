#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>
#include <QStyledItemDelegate>

// Paints the cells of the batch table. A repaint of the table (a scroll, a
// new row, a reset) shows mostly texts it showed before: the laid-out texts
// are kept, so a repaint costs a blit of each cell's glyphs instead of
// laying its text out again. A text that does
// not fit its cell is painted, elided, the standard way. Rates show with a
// fixed number of decimals: their columns are narrow, and a rate of 0 within
// rounding reads 0.00, not as a number with an exponent.
class BatchTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int RateDecimals = 2;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QString cellText(const QVariant &value, const QModelIndex &index, const QLocale &locale) const;
    static constexpr int MaximumCachedTexts = 8192;

    const QStaticText &laidOut(const QString &text, const QFont &font) const;

    mutable QHash<QString, QStaticText> m_texts;
    mutable QFont m_font;
};
