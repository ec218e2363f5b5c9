#pragma once

#include <QTableView>

// A table view that asks to be as wide as all its columns, so that a window
// opens showing every column without a horizontal scroll. Its height hint is
// the plain table's: rows scroll.
class WholeColumnsTableView : public QTableView
{
    Q_OBJECT

public:
    explicit WholeColumnsTableView(QWidget *parent = nullptr);

    QSize sizeHint() const override;
};
