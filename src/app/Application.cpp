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
    // The device-library wrapper and the operator-list request are created
    // here, beside the translator, before anything can use them.

    setOrganizationName(QStringLiteral("Quirel"));
    setOrganizationDomain(QStringLiteral("quirel.org"));
    setApplicationName(QStringLiteral("Quirel"));
    setWindowIcon(QIcon(QStringLiteral(":/appicons/logo.svg")));

    installTranslation(QLocale::system().uiLanguages());

    setUserName(QSettings().value(CurrentOperatorKey, QString()).toString());

    // The storage front starts here, last: it starts the storage thread, the
    // operator-list request is sent through it, and aboutToQuit stops it.
}

// The storage thread is stopped first, while everything it may still touch
// is alive.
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
