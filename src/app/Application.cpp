#include "Application.h"

#include "RoastMetaTypes.h"

#include <QIcon>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

namespace {
const char *const CurrentOperatorKey = "currentOperator";
}

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv), m_translator(new QTranslator(this))
{
    registerRoastMetaTypes();
    setOrganizationName(QStringLiteral("Quirel"));
    setOrganizationDomain(QStringLiteral("quirel.org"));
    setApplicationName(QStringLiteral("Quirel"));
    setWindowIcon(QIcon(QStringLiteral(":/appicons/logo.svg")));

    installTranslation(QLocale::system().uiLanguages());

    setUserName(QSettings().value(CurrentOperatorKey, QString()).toString());
}

Application::~Application() = default;

Application *Application::instance()
{
    return qobject_cast<Application *>(QCoreApplication::instance());
}

bool Application::installTranslation(const QStringList &uiLanguages)
{
    if (m_translationInstalled)
        return false;
    for (const QString &language : uiLanguages) {
        const QString name = QLocale(language).name();
        if (m_translator->load(QStringLiteral(":/i18n/Quirel_") + name)) {
            installTranslator(m_translator);
            m_translationInstalled = true;
            return true;
        }
    }
    return false;
}

QString Application::userName() const
{
    return m_userName;
}

void Application::notifyRoasterListChanged(int index)
{
    Q_EMIT roasterListChanged(index);
}

void Application::notifyRoasterListChanged()
{
    notifyRoasterListChanged(0);
}

void Application::setUserName(const QString &name)
{
    m_userName = name;
    Q_EMIT userNameChanged(name);
    if (!name.isEmpty())
        QSettings().setValue(CurrentOperatorKey, name);
}
