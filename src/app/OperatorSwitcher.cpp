/*
 * Shows the current operator's name and offers the listed operators in a popup menu. The
 * application's change signals keep both up to date: a new name goes straight to the label, a new
 * list rebuilds the menu. Without an application instance the menu stays empty and the label is
 * given no name.
 */
#include "OperatorSwitcher.h"

#include "Application.h"
#include "ChangeOperatorAction.h"
#include "ElidingLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

OperatorSwitcher::OperatorSwitcher(QWidget *parent)
    : QWidget(parent), m_label(new ElidingLabel), m_menu(new QMenu(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // An operator's name is shown as typed, never read as markup, and
    // elided where it is longer than the status bar has room for.
    layout->addWidget(m_label);
    if (Application *app = Application::instance()) {
        m_label->setText(app->userName());
        connect(app, &Application::userNameChanged, m_label, &QLabel::setText);
        connect(app, &Application::userListChanged, this, &OperatorSwitcher::populateMenu);
    }
    populateMenu();
}

QString OperatorSwitcher::text() const
{
    return m_label->text();
}

void OperatorSwitcher::populateMenu()
{
    m_menu->clear();
    Application *app = Application::instance();
    if (!app)
        return;
    const QString current = app->userName();
    bool currentListed = false;
    for (const QString &name : app->userList()) {
        m_menu->addAction(new ChangeOperatorAction(name, m_menu));
        currentListed = currentListed || name == current;
    }
    // With a current name of "C" and only "A" and "B" listed, the entry for "A" is triggered as if
    // it had been picked. An empty list triggers nothing.
    if (!currentListed && !m_menu->actions().isEmpty())
        m_menu->actions().first()->trigger();
}

void OperatorSwitcher::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_menu->exec(event->globalPosition().toPoint());
    event->accept();
}
