#include "ChangeOperatorAction.h"

#include "Application.h"

ChangeOperatorAction::ChangeOperatorAction(const QString &name, QObject *parent)
    // Doubled so that an '&' in the name shows instead of marking a shortcut.
    : QAction(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")), parent), m_name(name)
{
    connect(this, &QAction::triggered, this, [this] {
        if (Application *app = Application::instance())
            app->setUserName(m_name);
    });
}
