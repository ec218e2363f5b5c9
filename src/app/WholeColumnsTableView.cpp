/*
 * Computes a width hint from the frame, row header, columns and scroll bar, and has the layout ask
 * again whenever a column is resized, added or removed.
 */
#include "WholeColumnsTableView.h"

#include <QHeaderView>
#include <QScrollBar>

WholeColumnsTableView::WholeColumnsTableView(QWidget *parent) : QTableView(parent)
{
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &QWidget::updateGeometry);
    connect(horizontalHeader(), &QHeaderView::sectionCountChanged, this, &QWidget::updateGeometry);
}

QSize WholeColumnsTableView::sizeHint() const
{
    // The rows of a live batch soon need the vertical scroll bar: leave it room.
    const QHeaderView *rowHeader = verticalHeader();
    // Tests isHidden() rather than visibility, since before the window is shown no child is
    // visible yet.
    const int rowHeaderWidth = rowHeader->isHidden() ? 0 : rowHeader->sizeHint().width();
    const int width = 2 * frameWidth() + rowHeaderWidth + horizontalHeader()->length()
        + verticalScrollBar()->sizeHint().width();
    return {std::max(width, QTableView::sizeHint().width()), QTableView::sizeHint().height()};
}
