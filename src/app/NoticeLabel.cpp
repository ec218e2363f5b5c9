/*
 * Wraps, measures and paints a label's text through QTextLayout instead of QLabel's own drawing.
 * The height asked for, the lines painted and the character found under the mouse all come from
 * laidOut() and layOut(), and agree only as long as they share these. The mouse handlers and
 * Select All just move m_anchor and m_cursor and ask for a repaint; painting and copying read the
 * selection from them.
 */
#include "NoticeLabel.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// A notice's own line breaks stand where it is laid out (a layout takes a
// '\n' for no break at all); the text keeps them as given.
QString laidOut(const QString &text)
{
    // Replaces one character by one, so a position in the laid-out text is the same position in
    // text(). The selection relies on that.
    return QString(text).replace(u'\n', QChar::LineSeparator);
}

// The lines a notice needs, and the height they take, at the given width.
qreal layOut(QTextLayout &layout, int width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how much text this line takes, and so where the next one starts. It is
        // kept at 1 or more, since the margins can use up all of a narrow label.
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
    // A label with text is not shown here, as it has to wait for its parent; an empty one is
    // hidden explicitly, so it stays hidden until setNotice() shows it.
    if (text.isEmpty())
        hide();
}

void NoticeLabel::setNotice(const QString &text)
{
    // The old positions count characters of the old text and mean nothing in the new one.
    m_anchor = m_cursor = 0;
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
    int longest = 0;
    for (const QString &line : text().split(u'\n'))
        longest = std::max(longest, fontMetrics().horizontalAdvance(line));
    // With characters 7 pixels wide on average the limit is 560: a longest line of 300 asks for
    // 300, one of 900 asks for 560 and wraps.
    const int line = std::min(longest, LineCharacters * fontMetrics().averageCharWidth());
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
    QTextLayout layout(laidOut(text()), font());
    const qreal lines = layOut(layout, width - margins.left() - margins.right());
    // Rounded up so that the last line is not cut: a height of 43.5 asks for 44.
    return int(std::ceil(lines)) + margins.top() + margins.bottom();
}

void NoticeLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    QTextLayout layout(laidOut(text()), font());
    layOut(layout, area.width());
    QList<QTextLayout::FormatRange> selected;
    // Cut to the text's length, because a plain setText() changes the text without resetting the
    // selection. An anchor of 10 and a cursor of 4 in a text of 8 characters paint 4 to 8.
    const int start = std::min({m_anchor, m_cursor, int(text().size())});
    const int end = std::min(std::max(m_anchor, m_cursor), int(text().size()));
    if (selectable() && end > start) {
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = end - start;
        range.format.setBackground(palette().brush(QPalette::Highlight));
        range.format.setForeground(palette().brush(QPalette::HighlightedText));
        selected.append(range);
    }
    layout.draw(&painter, area.topLeft(), selected);
}

bool NoticeLabel::selectable() const
{
    return textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
}

int NoticeLabel::positionAt(const QPoint &point) const
{
    const QRect area = contentsRect();
    QTextLayout layout(laidOut(text()), font());
    layOut(layout, area.width());
    const QPointF at = point - area.topLeft();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // Takes the first line that ends below the point, so a point above the text falls on the
        // first line and one beneath it on the last.
        if (at.y() < line.y() + line.height() || i == layout.lineCount() - 1)
            return line.xToCursor(at.x());
    }
    return 0;
}

QString NoticeLabel::selection() const
{
    // The cursor lies before the anchor after a drag backwards, so the smaller of the two is the
    // start.
    const int start = std::min(m_anchor, m_cursor);
    return text().mid(start, std::max(m_anchor, m_cursor) - start);
}

void NoticeLabel::copy()
{
    if (const QString selected = selection(); !selected.isEmpty())
        QGuiApplication::clipboard()->setText(selected);
}

void NoticeLabel::mousePressEvent(QMouseEvent *event)
{
    if (!selectable() || event->button() != Qt::LeftButton)
        return QLabel::mousePressEvent(event);
    // Both ends at one place make an empty selection, which drops the earlier one; a drag then
    // moves only the cursor.
    m_anchor = m_cursor = positionAt(event->position().toPoint());
    update();
}

void NoticeLabel::mouseMoveEvent(QMouseEvent *event)
{
    if (!selectable() || !(event->buttons() & Qt::LeftButton))
        return QLabel::mouseMoveEvent(event);
    m_cursor = positionAt(event->position().toPoint());
    update();
}

void NoticeLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (!selectable() || event->button() != Qt::LeftButton)
        return QLabel::mouseReleaseEvent(event);
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Fills the separate selection clipboard, on platforms that have one such as X11; the ordinary
    // clipboard changes only through copy().
    if (const QString selected = selection(); !selected.isEmpty() && clipboard->supportsSelection())
        clipboard->setText(selected, QClipboard::Selection);
}

void NoticeLabel::keyPressEvent(QKeyEvent *event)
{
    if (selectable() && event->matches(QKeySequence::Copy))
        copy();
    else
        QLabel::keyPressEvent(event);
}

void NoticeLabel::contextMenuEvent(QContextMenuEvent *event)
{
    if (!selectable())
        return QLabel::contextMenuEvent(event);
    // Can live on the stack because exec() returns only once the menu has closed.
    QMenu menu;
    QAction *copyAction = menu.addAction(tr("&Copy"), this, &NoticeLabel::copy);
    // Shows the key beside the entry; while the menu is closed, keyPressEvent() answers it.
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(m_anchor != m_cursor);
    menu.addAction(tr("Select All"), this, [this] {
        m_anchor = 0;
        m_cursor = int(text().size());
        update();
    });
    menu.exec(event->globalPos());
}
