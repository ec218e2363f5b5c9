#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>

#include <memory>

class OperatorListRequest;
class Phidget22Wrapper;
class QTranslator;
class StorageInterface;

// The process-wide hub: places the settings store, installs a translation,
// owns the process-wide services and holds the current operator's name.
// Every other part reaches it through Application::instance().
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);
    ~Application() override;

    static Application *instance();

    QString userName() const;
    StorageInterface *storage() const { return m_storage; }
    Phidget22Wrapper *phidget22Wrapper() const { return m_phidget22Wrapper.get(); }
    // The operators of the last successful listing, in name order.
    QStringList userList() const { return m_userList; }

    // Loads the first translation that exists for the given interface
    // languages ("de-DE", "en-US", ...) and installs it; returns whether one
    // was installed. At most one translation is ever installed.
    bool installTranslation(const QStringList &uiLanguages);
    bool hasTranslation() const { return m_translationInstalled; }

Q_SIGNALS:
    void roasterListChanged(int index);
    void userNameChanged(const QString &name);
    void userListChanged();

public Q_SLOTS:
    void notifyRoasterListChanged(int index);
    void notifyRoasterListChanged();
    void setUserName(const QString &name);
    void resetStorage();
    void refreshUserList();

protected:
    // A quit (any "Quit", the Quit key) asks before it closes any window
    // when a batch would be lost; Cancel leaves everything running.
    bool event(QEvent *event) override;

private:
    QTranslator *m_translator = nullptr;
    std::unique_ptr<Phidget22Wrapper> m_phidget22Wrapper;
    bool m_translationInstalled = false;
    QString m_userName;
    OperatorListRequest *m_operatorListRequest = nullptr;
    StorageInterface *m_storage = nullptr;
    QStringList m_userList;
};
