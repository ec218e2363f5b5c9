/*
 * Paints a push button in each cell and turns a left press and release in the same cell into a
 * setData() call on the model. The press is remembered between events as a persistent index, and
 * the time and place of the last delete serve to ignore the second press of a double click.
 */
#include "DeleteButtonDelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionButton>

DeleteButtonDelegate::DeleteButtonDelegate(QObject *parent) : QItemDelegate(parent) {}

void DeleteButtonDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &) const
{
    QStyleOptionButton button;
    button.rect = option.rect;
    button.text = tr("Delete");
    button.state = option.state.testFlag(QStyle::State_Selected) ? QStyle::State_Sunken : QStyle::State_None;
    QApplication::style()->drawControl(QStyle::CE_PushButton, &button, painter);
}

bool DeleteButtonDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                       const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const bool isPress = event->type() == QEvent::MouseButtonPress;
    const bool isRelease = event->type() == QEvent::MouseButtonRelease;
    if (!isPress && !isRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const bool leftInCell = mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
    if (isPress) {
        const bool counts = leftInCell && !continuesDoubleClick(mouse->position().toPoint());
        // A press that does not count clears the index, so its release deletes nothing.
        m_pressedIndex = counts ? QPersistentModelIndex(index) : QPersistentModelIndex();
        return false;
    }
    const bool clicked = leftInCell && m_pressedIndex.isValid() && m_pressedIndex == index;
    m_pressedIndex = QPersistentModelIndex();
    if (!clicked)
        return false;
    // Noted before setData(), during which the model may remove the row.
    m_sinceDelete.start();
    m_deletePosition = mouse->position().toPoint();
    model->setData(index, true, Qt::EditRole);
    return true;
}

// False until a first delete. With a 400 ms interval and a distance of 10, a press 150 ms later
// and (3, 2) away has length 5 and is ignored.
bool DeleteButtonDelegate::continuesDoubleClick(const QPoint &pos) const
{
    return m_sinceDelete.isValid() && m_sinceDelete.elapsed() < QApplication::doubleClickInterval()
           && (pos - m_deletePosition).manhattanLength() < QApplication::startDragDistance();
}
