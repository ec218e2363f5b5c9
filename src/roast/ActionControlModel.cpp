#include "ActionControlModel.h"

#include "ElidingButton.h"

#include <QAction>

ActionControlModel::ActionControlModel(QAction *action) : m_action(action) {}

QWidget *ActionControlModel::createDisplay()
{
    // The caption is taken once; the button follows only the enabled state.
    // The roastery names its buttons: a long caption is elided.
    auto *button = new ElidingButton(m_action->text());
    connect(button, &QPushButton::clicked, m_action, &QAction::trigger);
    connect(m_action, &QAction::enabledChanged, button, &QPushButton::setEnabled);
    button->setEnabled(m_action->isEnabled());
    return button;
}
