/*
 * Checks which stored operator and which interface translation the application shows after
 * starting. main() prepares environment and settings before it constructs Application, and the
 * slots then run in declaration order against that single instance. The order matters: the fourth
 * slot installs the translation, so the earlier ones see none and the last one finds it already in
 * place.
 */
#include "Application.h"
#include "LaunchWindow.h"
#include "TestEnvironment.h"

#include <QPushButton>
#include <QSettings>
#include <QtTest>

namespace {

// Counts the translations installed into the application.
class LanguageChangeCounter : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            ++count;
        return false;
    }
};

QString roastCoffeeText()
{
    return QCoreApplication::translate("LaunchWindow", "Roast Coffee");
}

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

public:
    // Needs qApp to exist, so main() constructs Application first; a translation installed during
    // that construction would not be counted.
    StartupTest() { qApp->installEventFilter(&m_counter); }

private Q_SLOTS:
    void readsStoredOperator()
    {
        QCOMPARE(Application::instance()->userName(), QStringLiteral("Ana"));
        QCOMPARE(QSettings().value("currentOperator").toString(), QStringLiteral("Ana"));
    }

    void noTranslationForTheSystemLanguage()
    {
        QVERIFY(!Application::instance()->hasTranslation());
        QCOMPARE(roastCoffeeText(), QStringLiteral("Roast Coffee"));
    }

    void languagesWithoutTranslationInstallNothing()
    {
        QVERIFY(!Application::instance()->installTranslation({"de-DE", "fr-CH"}));
        QVERIFY(!Application::instance()->hasTranslation());
        QCOMPARE(m_counter.count, 0);
    }

    void firstLanguageWithTranslationIsInstalled()
    {
        QVERIFY(Application::instance()->installTranslation({"de-DE", "en-US"}));
        // Compared before the window exists, because a filter on the application also sees
        // LanguageChange events delivered to widgets.
        QCOMPARE(m_counter.count, 1);
        QCOMPARE(roastCoffeeText(), QStringLiteral("Roast Some Coffee"));
        LaunchWindow window;
        QVERIFY(window.findChild<QPushButton *>(QStringLiteral("roastCoffee")));
        QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("roastCoffee"))->text(),
                 QStringLiteral("Roast Some Coffee"));
    }

    void onlyOneTranslationIsEverInstalled()
    {
        QVERIFY(!Application::instance()->installTranslation({"en-US"}));
        QCOMPARE(m_counter.count, 1);
        QCOMPARE(roastCoffeeText(), QStringLiteral("Roast Some Coffee"));
    }

private:
    LanguageChangeCounter m_counter;
};

// The interface language is one without a translation, and an operator is
// stored before the application starts.
int main(int argc, char **argv)
{
    qputenv("LANGUAGE", "fr_FR");
    qputenv("LC_ALL", "fr_FR.UTF-8");
    TestEnvironment environment;
    // These names select the store that a default QSettings opens, so they must be set before the
    // operator is written.
    QCoreApplication::setOrganizationName(QStringLiteral("Quirel"));
    QCoreApplication::setApplicationName(QStringLiteral("Quirel"));
    QSettings().setValue("currentOperator", "Ana");

    Application app(argc, argv);
    StartupTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
