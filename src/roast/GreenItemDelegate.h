#pragma once

#include <QItemDelegate>
#include <QMap>
#include <QString>

class ResultTable;

// The editor of the coffee column of the green selection: a combo box of the
// green coffees in stock, in name order, each carrying its item id.
class GreenItemDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit GreenItemDelegate(QObject *parent = nullptr);

    // Learns the coffees in stock (id, name, ...); a name that comes again
    // keeps the last id.
    void setItems(const ResultTable &table);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

private:
    QMap<QString, int> m_items;
};
