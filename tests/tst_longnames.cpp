// Names come from outside: the roastery types its machine names, button
// captions, channel and operator names, and nothing bounds their length.
// However long they are, a window asks for no more than its screen gives,
// and the widget that shows a name elides it and tells it whole in its tool
// tip.
#include "Application.h"
#include "AuxLabel.h"
#include "ClippedContents.h"
#include "CredentialStore.h"
#include "DatabaseConfigWindow.h"
#include "InMemoryCredentialStore.h"
#include "LaunchWindow.h"
#include "MachineSettings.h"
#include "OffscreenScreen.h"
#include "OpeningSize.h"
#include "OperatorSwitcher.h"
#include "RoasterConfigWindow.h"
#include "RoasterSelector.h"
#include "RoastingWindow.h"
#include "TestEnvironment.h"
#include "TestMachine.h"
#include "TestSession.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>

#include <memory>

namespace {

using M = MachineSettings;

enum class Name { ControlCaption, ChannelName, MachineInLaunchWindow, MachineInConfigurationWindow, OperatorName };

// The number of average characters a widget showing a name may ask room for,
// and may not be squeezed below.
constexpr int MostCharacters = 40;
constexpr int LeastCharacters = 8;

// Asks the widget for its tool tip as the pointer would: where the tool tip
// shows, and the text it shows (none: no tool tip).
std::pair<QRect, QString> shownToolTip(QWidget *widget)
{
    QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), widget->mapToGlobal(QPoint(1, 1)));
    QCoreApplication::sendEvent(widget, &help);
    std::pair<QRect, QString> shown;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        const auto *tip = qobject_cast<const QLabel *>(window);
        if (!tip || !tip->inherits("QTipLabel") || !tip->isVisible())
            continue;
        QTextDocument document;
        if (Qt::mightBeRichText(tip->text()))
            document.setHtml(tip->text());
        else
            document.setPlainText(tip->text());
        // Zero-width spaces show nothing.
        shown = {tip->geometry(), document.toPlainText().remove(QChar(0x200B))};
    }
    QToolTip::hideText();
    return shown;
}

} // namespace

Q_DECLARE_METATYPE(Name)

class LongNamesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestMachine> m_machine;
    std::unique_ptr<TestSession> m_session;
    QPointer<QWidget> m_window;

    // The window that shows the name, and the widget in it that does.
    std::pair<QWidget *, QWidget *> open(Name place, const QString &name)
    {
        const bool machineName = place == Name::MachineInLaunchWindow || place == Name::MachineInConfigurationWindow;
        m_machine = std::make_unique<TestMachine>(machineName ? name : QStringLiteral("Roaster A"));
        const QString device = m_machine->addDevice(QLatin1String(M::Phidget22TemperatureDriver));
        TestMachine::set(device, QLatin1String(M::ChannelName.name),
                         place == Name::ChannelName ? name : QStringLiteral("Bean"));
        m_machine->addControl(QLatin1String(M::ButtonControlType),
                              place == Name::ControlCaption ? name : QStringLiteral("Mark"), QStringLiteral("M"));
        Application::instance()->setUserName(place == Name::OperatorName ? name : QStringLiteral("Ana"));

        QWidget *window = nullptr;
        QWidget *shown = nullptr;
        if (machineName) {
            window = place == Name::MachineInLaunchWindow ? static_cast<QWidget *>(new LaunchWindow)
                                                          : new RoasterConfigWindow;
            shown = window->findChild<RoasterSelector *>();
        } else {
            m_session = std::make_unique<TestSession>(m_machine->key());
            window = new RoastingWindow(m_session->shared());
            if (place == Name::OperatorName) {
                shown = window->findChild<OperatorSwitcher *>()->findChild<QLabel *>();
            } else if (place == Name::ControlCaption) {
                for (QPushButton *button : window->findChildren<QPushButton *>()) {
                    if (button->text() == name)
                        shown = button;
                }
            } else {
                for (AuxLabel *label : window->findChildren<AuxLabel *>()) {
                    if (label->text() == name)
                        shown = label;
                }
            }
        }
        m_window = window;
        return {window, shown};
    }

private Q_SLOTS:
    void init() { TestEnvironment::clearSettings(); }
    void cleanup()
    {
        if (m_window)
            m_window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete m_window;
        m_session.reset();
        m_machine.reset();
    }

    void aWindowFitsWhateverTheName_data()
    {
        QTest::addColumn<Name>("place");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("spaced");
        const std::pair<const char *, Name> places[] = {
            {"control caption", Name::ControlCaption},
            {"channel name", Name::ChannelName},
            {"machine name in the launch window", Name::MachineInLaunchWindow},
            {"machine name in the configuration window", Name::MachineInConfigurationWindow},
            {"operator name", Name::OperatorName},
        };
        for (const auto &[text, place] : places) {
            for (int length : {100, 10000})
                QTest::addRow("%s of %d characters", text, length) << place << length << true;
            QTest::addRow("%s of 10000 characters without a space", text) << place << 10000 << false;
        }
    }

    void aWindowFitsWhateverTheName()
    {
        QFETCH(Name, place);
        QFETCH(int, length);
        QFETCH(bool, spaced);
        QString name;
        for (int i = 0; name.size() < length; ++i)
            name += spaced ? QStringLiteral("Roastery %1 ").arg(i) : QStringLiteral("Roastery%1").arg(i);
        name.truncate(length);
        const auto [window, shown] = open(place, name);
        QVERIFY(shown);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        const int character = shown->fontMetrics().averageCharWidth();
        const int chrome = shown->style()->pixelMetric(QStyle::PM_ButtonMargin) * 2 + 40; // frames, arrows
        QVERIFY2(shown->sizeHint().width() <= MostCharacters * character + chrome,
                 qPrintable(QStringLiteral("asks for %1 px").arg(shown->sizeHint().width())));
        QVERIFY2(shown->minimumSizeHint().width() <= LeastCharacters * character + chrome,
                 qPrintable(QStringLiteral("needs %1 px").arg(shown->minimumSizeHint().width())));

        // The window opens within the screen and shows its contents without
        // scrolling sideways.
        const QRect screen = window->screen()->availableGeometry();
        QVERIFY2(screen.contains(window->frameGeometry()), qPrintable(QDebug::toString(window->frameGeometry())));
        QVERIFY(window->minimumSizeHint().width() <= screen.width());
        auto *contents = qobject_cast<QScrollArea *>(qobject_cast<QMainWindow *>(window)->centralWidget());
        QVERIFY(contents);
        QCOMPARE(contents->horizontalScrollBar()->maximum(), 0);

        // What does not show is told in the tool tip, wrapped within the
        // screen: whole, or as much of it as a screen can show.
        QVERIFY(shown->width() < shown->fontMetrics().horizontalAdvance(name));
        const auto [tip, told] = shownToolTip(shown);
        QVERIFY2(screen.contains(tip), qPrintable(QDebug::toString(tip)));
        if (length <= 1000) {
            QCOMPARE(told, name);
        } else {
            QVERIFY2(told.endsWith(u'…') && name.startsWith(told.chopped(1)), qPrintable(told.right(20)));
            QVERIFY(told.size() >= 1000);
        }
    }

    // A reference batch titles the roasting window with its file's name; the
    // window manager elides a long title, and the window opens as wide as
    // it would for a short one.
    void aLongTitleLeavesTheOpeningWidth()
    {
        const auto [window, shown] = open(Name::ControlCaption, QStringLiteral("Mark"));
        Q_UNUSED(shown)
        auto *roasting = qobject_cast<RoastingWindow *>(window);
        roasting->setTitle(QStringLiteral("yirgacheffe.xml"));
        const int opening = OpeningSize::forContents(window).width();
        roasting->setTitle(QString(10000, u'y') + QStringLiteral(".xml"));
        QCOMPARE(OpeningSize::forContents(window).width(), opening);
    }

    // A stored host name shows whole in the database window as it opens, up
    // to a long line; a longer one scrolls in its field.
    void aLongHostNameLeavesTheDatabaseWindowOnTheScreen()
    {
        QSettings().setValue(QStringLiteral("database/hostName"), QString(10000, u'h'));
        auto *window = new DatabaseConfigWindow;
        m_window = window;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *host = window->findChild<QLineEdit *>(QStringLiteral("hostName"));
        QVERIFY(host);
        QVERIFY2(host->sizeHint().width() <= 70 * host->fontMetrics().averageCharWidth(),
                 qPrintable(QStringLiteral("asks for %1 px").arg(host->sizeHint().width())));
        QVERIFY(window->width() < window->screen()->availableGeometry().width());
        QCOMPARE(host->text().size(), 10000);
    }

    // The launch window's notices (where a signal's end wrote a batch kept
    // nowhere, why Roast Coffee is off) show whole, wrapped between words or
    // within a long path, and the window opens large enough for them and
    // its buttons without scrolling; also where it last closed smaller.
    void launchWindowNoticesShowWhole_data()
    {
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<bool>("machine");
        QTest::addColumn<QRect>("closedAt");
        const QString folder = QStringLiteral("/home/roaster/.local/share/Quirel/Quirel/unkept-batches/");
        const QString one = folder + QStringLiteral("2026-03-02_09-15-42-Roaster_A.xml");
        const QStringList several{one, folder + QStringLiteral("2026-03-02_09-15-42-Roaster_A-2.xml"),
                                  folder + QStringLiteral("2026-03-02_09-15-42-Sample_roaster.xml")};
        const QString deep = QStringLiteral("/srv/") + QString(300, u'd') + QStringLiteral("/batch.xml");
        const QRect small(100, 80, 200, 193);
        QTest::newRow("a roast log") << QStringList{one} << true << QRect();
        QTest::newRow("three roast logs") << several << true << QRect();
        QTest::newRow("a path longer than the screen") << QStringList{deep} << true << QRect();
        QTest::newRow("a roast log, closed small before") << QStringList{one} << true << small;
        QTest::newRow("no roaster configured") << QStringList() << false << QRect();
        QTest::newRow("no roaster, closed small before") << QStringList() << false << small;
        QTest::newRow("both, closed small before") << several << false << small;
    }
    void launchWindowNoticesShowWhole()
    {
        QFETCH(QStringList, written);
        QFETCH(bool, machine);
        QFETCH(QRect, closedAt);
        if (machine)
            m_machine = std::make_unique<TestMachine>(QStringLiteral("Roaster A"));
        if (closedAt.isValid()) {
            auto *before = new LaunchWindow;
            before->show();
            before->setGeometry(closedAt);
            before->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QSettings().setValue(QStringLiteral("unkeptBatchLogs"), written);
        auto *window = new LaunchWindow;
        m_window = window;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        QStringList notices;
        for (const char *name : {"rescueNotice", "roastCoffeeStatus"}) {
            auto *notice = window->findChild<QLabel *>(QLatin1String(name));
            QVERIFY(notice);
            if (!notice->isVisible())
                continue;
            notices.append(notice->text());
            // Each path on a line of its own, however wide the notice.
            const int lines = int(notice->text().count(u'\n')) + 1;
            const int wide = notice->heightForWidth(100 * notice->fontMetrics().horizontalAdvance(notice->text()));
            QVERIFY2(wide >= lines * notice->fontMetrics().height(),
                     qPrintable(QStringLiteral("%1 px for %2 lines").arg(wide).arg(lines)));
        }
        QCOMPARE(notices.size(), int(!written.isEmpty()) + int(!machine));
        for (const QString &path : std::as_const(written))
            QVERIFY2(notices.first().contains(path), qPrintable(notices.first()));

        const QRect screen = window->screen()->availableGeometry();
        QVERIFY2(screen.contains(window->frameGeometry()), qPrintable(QDebug::toString(window->frameGeometry())));
        auto *contents = qobject_cast<QScrollArea *>(window->centralWidget());
        QVERIFY(contents);
        QStringList cut = ClippedContents::of(window);
        if (contents->horizontalScrollBar()->maximum() > 0 || contents->verticalScrollBar()->maximum() > 0)
            cut.append(QStringLiteral("contents scroll in %1 x %2").arg(window->width()).arg(window->height()));
        for (const QLabel *notice : contents->widget()->findChildren<QLabel *>()) {
            if (notice->isVisible() && notice->width() < notice->minimumSizeHint().width())
                cut.append(QStringLiteral("%1 is %2 px of %3").arg(notice->objectName()).arg(notice->width())
                               .arg(notice->minimumSizeHint().width()));
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }

    // The paths of the notice are there to be opened elsewhere: dragged
    // over, the notice copies as it was written, wherever it wraps.
    void rescuedPathsCopyAsWritten()
    {
        const QString path = QStringLiteral("/srv/") + QString(300, u'd') + QStringLiteral("/batch.xml");
        QSettings().setValue(QStringLiteral("unkeptBatchLogs"), QStringList{path});
        auto *window = new LaunchWindow;
        m_window = window;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *notice = window->findChild<QLabel *>(QStringLiteral("rescueNotice"));
        QVERIFY(notice->isVisible());
        QGuiApplication::clipboard()->clear();
        QTest::mousePress(notice, Qt::LeftButton, {}, QPoint(1, 1));
        QTest::mouseMove(notice, QPoint(notice->width() - 1, notice->height() - 1));
        QTest::mouseRelease(notice, Qt::LeftButton, {}, QPoint(notice->width() - 1, notice->height() - 1));
        QTest::keySequence(notice, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), notice->text());
        QVERIFY(notice->text().contains(u'\n' + path + u'\n'));
    }

    // A name that fits shows whole, with no tool tip to repeat it.
    void aShortNameShowsWhole_data()
    {
        QTest::addColumn<Name>("place");
        QTest::newRow("control caption") << Name::ControlCaption;
        QTest::newRow("channel name") << Name::ChannelName;
        QTest::newRow("machine name") << Name::MachineInLaunchWindow;
        QTest::newRow("operator name") << Name::OperatorName;
    }

    void aShortNameShowsWhole()
    {
        QFETCH(Name, place);
        const QString name = QStringLiteral("Probat 12");
        const auto [window, shown] = open(place, name);
        QVERIFY(shown);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(shown->width() >= shown->sizeHint().width());
        QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), shown->mapToGlobal(QPoint(1, 1)));
        QCoreApplication::sendEvent(shown, &help);
        QCOMPARE(shown->toolTip(), QString());
    }
};

int main(int argc, char **argv)
{
    // A laptop's screen.
    OffscreenScreen screen(1366, 768);
    TestEnvironment environment;
    CredentialStore::install(std::make_shared<InMemoryCredentialStore>());
    Application app(argc, argv);
    LongNamesTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_longnames.moc"
