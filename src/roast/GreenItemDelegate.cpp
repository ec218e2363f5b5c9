/*
 * Offers a combo box for picking an item by name and writes the chosen item's integer id into the
 * model. setItems fills a name-to-id map, and a new editor gets its entries from that map once, so
 * an editor already open does not follow later changes. setEditorData preselects the id found
 * under Qt::UserRole, and setModelData stores the choice under Qt::EditRole.
 */
#include "GreenItemDelegate.h"

#include "ResultTable.h"

#include <QComboBox>

GreenItemDelegate::GreenItemDelegate(QObject *parent) : QItemDelegate(parent) {}

void GreenItemDelegate::setItems(const ResultTable &table)
{
    for (int row = 0; row < table.rowCount(); ++row)
        m_items[table.value(row, 1).toString()] = table.value(row, 0).toInt();
}

QWidget *GreenItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                         const QModelIndex &) const
{
    auto *editor = new QComboBox(parent);
    // The id travels as the entry's user data, which findData and currentData work on; the name is
    // only shown.
    for (auto item = m_items.cbegin(); item != m_items.cend(); ++item)
        editor->addItem(item.key(), item.value());
    return editor;
}

void GreenItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    // The combo holds ids as integers; a row without a coffee selects nothing.
    const QVariant id = index.data(Qt::UserRole);
    // findData gives -1 for an id that is not in the list, so nothing is selected and setModelData
    // then leaves the model alone.
    combo->setCurrentIndex(id.isValid() ? combo->findData(id.toInt()) : -1);
}

void GreenItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                     const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    // With nothing chosen (no coffees in stock) there is nothing to write.
    if (!combo || combo->currentIndex() < 0)
        return;
    model->setData(index, combo->currentData(), Qt::EditRole);
}

void GreenItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                             const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}
