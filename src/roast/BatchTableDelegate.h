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
// not fit its cell is painted, elided, the standard way.
class BatchTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    static constexpr int MaximumCachedTexts = 8192;

    const QStaticText &laidOut(const QString &text, const QFont &font) const;

    mutable QHash<QString, QStaticText> m_texts;
    mutable QFont m_font;
};
