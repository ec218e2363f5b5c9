#pragma once

#include <QElapsedTimer>
#include <QItemDelegate>
#include <QPersistentModelIndex>
#include <QPoint>

// Draws a "Delete" button in its cells. A left click on the button (press
// and release in the same cell) sets the cell's data to true; the model that
// owns the column removes the row on it. The second click of a double click
// deletes nothing, since the row under it is another one by then.
class DeleteButtonDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit DeleteButtonDelegate(QObject *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    bool continuesDoubleClick(const QPoint &pos) const;

    // The cell where the left button went down; a release elsewhere deletes
    // nothing.
    QPersistentModelIndex m_pressedIndex;
    QElapsedTimer m_sinceDelete;
    QPoint m_deletePosition;
};
