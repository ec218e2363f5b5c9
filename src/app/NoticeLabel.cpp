#include "NoticeLabel.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// The lines a notice needs, and the height they take, at the given width.
qreal layOut(QTextLayout &layout, int width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

// A line of about this many characters reads well; longer notices wrap.
constexpr int LineCharacters = 80;

} // namespace

NoticeLabel::NoticeLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setText(text);
    if (text.isEmpty())
        hide();
}

void NoticeLabel::setNotice(const QString &text)
{
    setText(text);
    // Shown only within its window: a label without a parent would open as
    // a window of its own.
    if (text.isEmpty())
        hide();
    else if (parentWidget())
        show();
}

QSize NoticeLabel::sizeHint() const
{
    // The notice's own width would widen the window: it asks for a line of
    // readable length, and the height it needs at that width.
    const QMargins margins = contentsMargins();
    const int line = std::min(fontMetrics().horizontalAdvance(text()),
                              LineCharacters * fontMetrics().averageCharWidth());
    const int width = line + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize NoticeLabel::minimumSizeHint() const
{
    // Any width will do: the notice takes more lines.
    const QMargins margins = contentsMargins();
    return {margins.left() + margins.right() + fontMetrics().averageCharWidth(),
            margins.top() + margins.bottom() + fontMetrics().height()};
}

bool NoticeLabel::hasHeightForWidth() const
{
    return true;
}

int NoticeLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    QTextLayout layout(text(), font());
    const qreal lines = layOut(layout, width - margins.left() - margins.right());
    return int(std::ceil(lines)) + margins.top() + margins.bottom();
}

void NoticeLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    QTextLayout layout(text(), font());
    layOut(layout, area.width());
    layout.draw(&painter, area.topLeft());
}
