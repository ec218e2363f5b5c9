/*
 * Shows the name with its ampersands escaped, but passes the unescaped m_name to
 * Application::setUserName() when triggered.
 */
#include "ChangeOperatorAction.h"

#include "Application.h"
#include "TextHelpers.h"

ChangeOperatorAction::ChangeOperatorAction(const QString &name, QObject *parent)
    : QAction(withLiteralAmpersands(name), parent), m_name(name)
{
    connect(this, &QAction::triggered, this, [this] {
        if (Application *app = Application::instance())
            app->setUserName(m_name);
    });
}
