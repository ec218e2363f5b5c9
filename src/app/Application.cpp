/*
 * Builds the process-wide application object and ties the storage object's lifetime to it. The
 * constructor sets the application's identity, tries the system's languages for a translation,
 * restores the last operator, then creates the storage and asks it for the operator list. The
 * answer comes back through queued signals and ends in userListChanged. A quit event goes through
 * event(), which can refuse it before the base class handles it.
 */
#include "Application.h"

#include "OperatorListRequest.h"
#include "Phidget22Wrapper.h"
#include "RoastMetaTypes.h"
#include "StorageInterface.h"
#include "UnkeptBatchQuestion.h"

#include <QIcon>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

namespace {
const char *const CurrentOperatorKey = "currentOperator";
}

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv),
      m_translator(new QTranslator(this)),
      m_phidget22Wrapper(std::make_unique<Phidget22Wrapper>()),
      m_operatorListRequest(new OperatorListRequest)
{
    registerRoastMetaTypes();

    // QSettings() without arguments finds its store by these names, so they are set before the
    // first read below.
    setOrganizationName(QStringLiteral("Quirel"));
    setOrganizationDomain(QStringLiteral("quirel.org"));
    setApplicationName(QStringLiteral("Quirel"));
    setWindowIcon(QIcon(QStringLiteral(":/appicons/logo.svg")));

    installTranslation(QLocale::system().uiLanguages());

    setUserName(QSettings().value(CurrentOperatorKey, QString()).toString());

    m_storage = new StorageInterface;
    // The names travel by value, so the list is never read while the
    // storage thread writes it.
    connect(m_operatorListRequest, &OperatorListRequest::namesListed, this,
            [this](const QStringList &names) { m_userList = names; }, Qt::QueuedConnection);
    connect(m_operatorListRequest, &RequestInfo::requestFinished, this, &Application::userListChanged,
            Qt::QueuedConnection);
    // Sent once both connections exist, so the first answer is not missed.
    refreshUserList();
    connect(this, &QCoreApplication::aboutToQuit, m_storage, &StorageInterface::stop);
}

Application::~Application()
{
    // The storage thread is stopped first, while everything it may still
    // touch is alive.
    delete m_storage;
    m_storage = nullptr;
    delete m_operatorListRequest;
}

bool Application::event(QEvent *event)
{
    if (event->type() != QEvent::Quit)
        return QApplication::event(event);
    // With no window left, the close of the last one has asked already.
    if (UnkeptBatchQuestion::anyWindowOpen() && !UnkeptBatchQuestion::allowsQuit(activeWindow())) {
        event->ignore();
        return true;
    }
    // A named local lives until the base handler has returned; a temporary would be gone before
    // the quit is handled.
    const UnkeptBatchQuestion::EndAgreed agreed;
    return QApplication::event(event);
}

Application *Application::instance()
{
    return qobject_cast<Application *>(QCoreApplication::instance());
}

bool Application::installTranslation(const QStringList &uiLanguages)
{
    if (m_translationInstalled)
        return false;
    for (const QString &language : uiLanguages) {
        // "de-DE" becomes "de_DE", and load() also tries shortened names, so a file for plain "de"
        // serves it.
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
    // Set before the signal, so a slot that reads userName() gets the new name. An empty name is
    // held and announced but not saved: the next start restores the last non-empty one.
    m_userName = name;
    Q_EMIT userNameChanged(name);
    if (!name.isEmpty())
        QSettings().setValue(CurrentOperatorKey, name);
}

void Application::resetStorage()
{
    m_storage->sendReset();
    refreshUserList();
}

void Application::refreshUserList()
{
    m_storage->sendRequest(m_operatorListRequest);
}
