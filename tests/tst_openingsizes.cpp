// Every window and dialog opens at a size where its title, fields, tabs and
// columns show whole at the default font, on a desktop-sized screen.
#include "Application.h"
#include "AvailabilityReport.h"
#include "BatchDetailsReport.h"
#include "BatchLogReport.h"
#include "ButtonDialog.h"
#include "CertificationEditor.h"
#include "ClippedContents.h"
#include "CostReport.h"
#include "CredentialStore.h"
#include "DI145ConfigDialog.h"
#include "DatabaseConfigWindow.h"
#include "GraphWidget.h"
#include "InMemoryCredentialStore.h"
#include "OffscreenScreen.h"
#include "InvoiceItem.h"
#include "InvoicesReport.h"
#include "LaunchWindow.h"
#include "MachineSettings.h"
#include "NewBatchWindow.h"
#include "OperatorsConfigWindow.h"
#include "Phidget22TemperatureDialog.h"
#include "PurchaseCoffeeItemDialog.h"
#include "PurchaseFeeItemDialog.h"
#include "PurchaseWindow.h"
#include "QuirelWindow.h"
#include "RangeSettingsDialog.h"
#include "RecentProductionReport.h"
#include "RoastedItemsWindow.h"
#include "Roaster.h"
#include "RoasterConfigWindow.h"
#include "RoastingWindow.h"
#include "ScalingLabel.h"
#include "SeededRoastery.h"
#include "SeriesColorDialog.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "TestMachine.h"
#include "TestSession.h"
#include "TimerDisplay.h"
#include "UpdateInventoryWindow.h"

#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QUrl>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using M = MachineSettings;

// A machine as a roastery sets one up: a DI-145 with two inputs, a Phidget22
// channel, a button and a range.
struct ConfiguredMachine
{
    TestMachine machine{QStringLiteral("Roaster A")};
    QString di145;
    QString phidget;
    QString button;
    QString range;

    ConfiguredMachine()
    {
        di145 = machine.addDevice(QLatin1String(M::DI145Driver));
        machine.enableDI145Input(di145, 1, QStringLiteral("Bean"));
        machine.enableDI145Input(di145, 2, QStringLiteral("Air"));
        phidget = machine.addDevice(QLatin1String(M::Phidget22TemperatureDriver));
        TestMachine::set(phidget, QLatin1String(M::ChannelName.name), QStringLiteral("Exhaust"));
        button = machine.addControl(QLatin1String(M::ButtonControlType), QStringLiteral("First Crack"),
                                    QStringLiteral("FC"));
        range = machine.addRange(QStringLiteral("Development"));
    }
};

template <typename Dialog>
QWidget *dialogFor(const QString &group)
{
    auto *dialog = new Dialog;
    dialog->setSettingsGroup(group);
    return dialog;
}

// A restored window opens as it was closed, moved onto the screen, or also
// made to fit it.
enum Restored { AsClosed, Moved, Fitted };

// The database window over stored names longer than an edit's usual width;
// the storage thread keeps the settings it connected with.
QWidget *databaseWindowWithLongNames()
{
    QSettings settings;
    const QVariantList kept{settings.value("database/hostName"), settings.value("database/databaseName")};
    settings.setValue("database/hostName", QStringLiteral("/run/postgresql/roastery-office-cluster"));
    settings.setValue("database/databaseName", QStringLiteral("roastery_production_2026"));
    auto *window = new DatabaseConfigWindow;
    settings.setValue("database/hostName", kept.at(0));
    settings.setValue("database/databaseName", kept.at(1));
    return window;
}

struct Opening
{
    const char *name;
    std::function<QWidget *(const ConfiguredMachine &)> open;
};

} // namespace

class OpeningSizesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<ConfiguredMachine> m_machine;
    std::unique_ptr<TestSession> m_session;
    std::unique_ptr<Roaster> m_recordRoaster;
    QList<QPointer<QWidget>> m_opened;

    const QList<Opening> &openings()
    {
        static const QList<Opening> all{
            {"launch window", [](const ConfiguredMachine &) { return new LaunchWindow; }},
            {"database window", [](const ConfiguredMachine &) { return databaseWindowWithLongNames(); }},
            {"operators window", [](const ConfiguredMachine &) { return new OperatorsConfigWindow; }},
            {"roasting window", [this](const ConfiguredMachine &m) { return new RoastingWindow(session(m)); }},
            {"batch record window",
             [this](const ConfiguredMachine &m) {
                 auto *window = new NewBatchWindow;
                 window->setRoaster(recordingRoaster(m));
                 return window;
             }},
            {"configuration window", [](const ConfiguredMachine &) { return new RoasterConfigWindow; }},
            {"DI-145 dialog", [](const ConfiguredMachine &m) { return dialogFor<DI145ConfigDialog>(m.di145); }},
            {"Phidget22 dialog",
             [](const ConfiguredMachine &m) { return dialogFor<Phidget22TemperatureDialog>(m.phidget); }},
            {"button dialog", [](const ConfiguredMachine &m) { return dialogFor<ButtonDialog>(m.button); }},
            {"range dialog", [](const ConfiguredMachine &m) { return dialogFor<RangeSettingsDialog>(m.range); }},
            {"series colour dialog",
             [](const ConfiguredMachine &m) {
                 auto *dialog = new SeriesColorDialog;
                 dialog->setSeries(M::referenceColorsPath(m.machine.key()), 0);
                 return dialog;
             }},
            {"purchase window", [](const ConfiguredMachine &) { return new PurchaseWindow; }},
            {"coffee line dialog", [](const ConfiguredMachine &) { return new PurchaseCoffeeItemDialog(InvoiceItem()); }},
            {"fee line dialog", [](const ConfiguredMachine &) { return new PurchaseFeeItemDialog(InvoiceItem()); }},
            {"certification editor",
             [](const ConfiguredMachine &) { return new CertificationEditor(QStringLiteral("Organic")); }},
            {"inventory window", [](const ConfiguredMachine &) { return new UpdateInventoryWindow; }},
            {"roasted items window", [](const ConfiguredMachine &) { return new RoastedItemsWindow; }},
            {"availability report", [](const ConfiguredMachine &) { return new AvailabilityReport; }},
            {"batch log report", [](const ConfiguredMachine &) { return new BatchLogReport; }},
            {"batch details report",
             [](const ConfiguredMachine &) {
                 return new BatchDetailsReport(QUrl(QStringLiteral("quirel:/batchDetails/4/2026-03-02T09:15:42")));
             }},
            {"cost report", [](const ConfiguredMachine &) { return new CostReport; }},
            {"invoices report", [](const ConfiguredMachine &) { return new InvoicesReport; }},
            {"recent production report", [](const ConfiguredMachine &) { return new RecentProductionReport; }},
        };
        return all;
    }

    std::shared_ptr<Roaster> session(const ConfiguredMachine &machine)
    {
        if (!m_session)
            m_session = std::make_unique<TestSession>(machine.machine.key());
        return m_session->shared();
    }

    Roaster *recordingRoaster(const ConfiguredMachine &machine)
    {
        if (!m_recordRoaster)
            m_recordRoaster = std::make_unique<Roaster>(machine.machine.key());
        return m_recordRoaster.get();
    }

    QWidget *show(QWidget *window)
    {
        m_opened.append(window);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            qWarning() << "not exposed:" << window;
        return window;
    }

private Q_SLOTS:
    void init()
    {
        TestEnvironment::clearSettings();
        if (TestDatabaseServer::isAvailable()) {
            m_database = std::make_unique<TestDatabase>();
            QVERIFY(m_database->isValid());
            QVERIFY(SeededRoastery::seed(*m_database));
            m_database->writeSettings();
            Application::instance()->resetStorage();
        }
        m_machine = std::make_unique<ConfiguredMachine>();
        QSettings().setValue(QStringLiteral("machines/%1/databaseId").arg(m_machine->machine.key()),
                             SeededRoastery::MachineId);
    }

    void cleanup()
    {
        for (const QPointer<QWidget> &window : std::as_const(m_opened)) {
            if (window)
                window->close();
        }
        m_opened.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget *widget : QApplication::topLevelWidgets())
            delete qobject_cast<QDialog *>(widget);
        m_recordRoaster.reset();
        m_session.reset();
        m_machine.reset();
        m_database.reset();
    }

    void everythingShowsWhole_data()
    {
        QTest::addColumn<int>("opening");
        for (int i = 0; i < openings().size(); ++i)
            QTest::newRow(openings().at(i).name) << i;
    }
    void everythingShowsWhole()
    {
        QFETCH(int, opening);
        QWidget *window = show(openings().at(opening).open(*m_machine));
        const QStringList clipped = ClippedContents::of(window);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
        const QRect screen = window->screen()->availableGeometry();
        QVERIFY2(screen.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("%1 x %2").arg(window->width()).arg(window->height())));
    }

    void contentsLargerThanTheScreenOpenWithinIt()
    {
        auto *window = new QuirelWindow(QStringLiteral("TestWindow"));
        auto *contents = new QLabel;
        contents->setMinimumSize(1000, 700);
        contents->setText(QString(400, QLatin1Char('m')));
        window->setCentralWidget(contents);
        window->setWindowTitle(QString(300, QLatin1Char('W')));
        show(window);
        const QRect screen = window->screen()->availableGeometry();
        QVERIFY2(screen.contains(window->frameGeometry()), qPrintable(QDebug::toString(window->frameGeometry())));
        QCOMPARE(window->frameGeometry().width(), screen.width());
        QVERIFY(window->width() >= 1000 && window->height() >= 700);
    }

    void timerIsReadableWithoutChannels()
    {
        TestMachine bare(QStringLiteral("Bare roaster"));
        TestSession bareSession(bare.key());
        QWidget *window = show(new RoastingWindow(bareSession.shared()));
        auto *timer = window->findChild<TimerDisplay *>();
        QVERIFY(timer);
        const QList<ScalingLabel *> labels = timer->findChildren<ScalingLabel *>();
        QCOMPARE(labels.size(), 1);
        const QFont drawn = labels.first()->drawingFont();
        // Read from across the roaster: well above the default font.
        QVERIFY2(drawn.pointSizeF() >= QApplication::font().pointSizeF() * 2,
                 qPrintable(QStringLiteral("%1 pt").arg(drawn.pointSizeF())));
        window->close();
    }

    // The table opens wide enough for its columns; the graphs still get
    // about the room they ask for (the splitter's rounding aside), not what
    // is left.
    void graphsOpenAsWideAsTheyAsk()
    {
        QWidget *window = show(new RoastingWindow(session(*m_machine)));
        const QList<GraphWidget *> graphs = window->findChildren<GraphWidget *>();
        QVERIFY(!graphs.isEmpty());
        for (const GraphWidget *graph : graphs) {
            QVERIFY(graph->sizeHint().width() > graph->minimumWidth());
            QVERIFY2(graph->width() >= graph->sizeHint().width() * 95 / 100,
                     qPrintable(QStringLiteral("%1 px of %2").arg(graph->width()).arg(graph->sizeHint().width())));
        }
        window->close();
    }

    void restoredGeometryWinsWithinTheScreen_data()
    {
        QTest::addColumn<QRect>("closedAt");
        QTest::addColumn<int>("restored");
        QTest::newRow("smaller than its contents") << QRect(200, 150, 240, 180) << int(AsClosed);
        QTest::newRow("beyond the screen's edge") << QRect(1700, 900, 640, 480) << int(Moved);
        QTest::newRow("larger than the screen") << QRect(100, 80, 2600, 1500) << int(Fitted);
    }
    void restoredGeometryWinsWithinTheScreen()
    {
        QFETCH(QRect, closedAt);
        QFETCH(int, restored);
        auto *first = show(new OperatorsConfigWindow);
        first->setGeometry(closedAt);
        first->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QWidget *next = show(new OperatorsConfigWindow);
        const QRect screen = next->screen()->availableGeometry();
        QVERIFY2(screen.contains(next->frameGeometry()), qPrintable(QDebug::toString(next->frameGeometry())));
        if (restored == AsClosed)
            QCOMPARE(next->geometry(), closedAt);
        else if (restored == Moved)
            QCOMPARE(next->size(), closedAt.size());
        else
            QCOMPARE(next->frameGeometry().size(), screen.size());
    }
};

int main(int argc, char **argv)
{
    // A desktop-sized screen rather than the offscreen platform's 800 x 600.
    OffscreenScreen screen(1920, 1080);
    if (!screen.isValid())
        return 1;
    TestEnvironment environment;
    CredentialStore::install(std::make_shared<InMemoryCredentialStore>());
    Application app(argc, argv);
    OpeningSizesTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_openingsizes.moc"
