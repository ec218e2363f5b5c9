/*
 * Makes list items that carry an id beside their name, and finds a row again by a linear search
 * for that id.
 */
#include "RoastedItemRows.h"

#include <QStandardItemModel>

QStandardItem *RoastedItemRows::item(const QString &name, const QVariant &id)
{
    auto *item = new QStandardItem(name);
    item->setData(id, IdRole);
    return item;
}

int RoastedItemRows::findRow(const QStandardItemModel *model, int id)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->item(row)->data(IdRole).toInt() == id)
            return row;
    }
    return -1;
}
