#pragma once

#include <QString>
#include <QVariant>

class QStandardItem;
class QStandardItemModel;

// The rows of the roasted-item lists: the name shown, the id under IdRole.
namespace RoastedItemRows {
const int IdRole = Qt::UserRole + 1;

QStandardItem *item(const QString &name, const QVariant &id);
// The row of the item with this id, or -1.
int findRow(const QStandardItemModel *model, int id);
} // namespace RoastedItemRows
