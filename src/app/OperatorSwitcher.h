#pragma once

#include <QWidget>

class QLabel;
class QMenu;

// The current operator in a window's status bar; a left click opens the
// menu of operators to switch to.
class OperatorSwitcher : public QWidget
{
    Q_OBJECT

public:
    explicit OperatorSwitcher(QWidget *parent = nullptr);

    QString text() const;
    QMenu *menu() const { return m_menu; }

public Q_SLOTS:
    void populateMenu();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QLabel *m_label = nullptr;
    QMenu *m_menu = nullptr;
};
