/*
 * Builds each kind of window over one machine configuration and keeps track of what it opened. The
 * constructor first seeds the database and points settings and storage at it, if a server is
 * there, then writes the devices, button and range whose settings groups are handed to the
 * dialogs. The table in kinds() serves both names() and open(), so a new entry there reaches both.
 * What open() builds passes through keep(), and closeAll() works from that list.
 */
#include "ProgramWindows.h"

#include "Application.h"
#include "AvailabilityReport.h"
#include "BatchDetailsReport.h"
#include "BatchLogReport.h"
#include "ButtonDialog.h"
#include "CertificationEditor.h"
#include "CostReport.h"
#include "DI145ConfigDialog.h"
#include "DatabaseConfigWindow.h"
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
#include "RangeSettingsDialog.h"
#include "RecentProductionReport.h"
#include "RoastedItemsWindow.h"
#include "Roaster.h"
#include "RoasterConfigWindow.h"
#include "RoastingWindow.h"
#include "SeriesColorDialog.h"
#include "SeededRoastery.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "TestSession.h"
#include "UpdateInventoryWindow.h"

#include <QApplication>
#include <QDialog>
#include <QSettings>
#include <QUrl>

namespace {

using M = MachineSettings;

// Dialog needs a default constructor and setSettingsGroup(). The return type is QWidget * for each
// of them, which fits the function type in Kind without a conversion in the lambda.
template <typename Dialog>
QWidget *dialogFor(const QString &group)
{
    auto *dialog = new Dialog;
    dialog->setSettingsGroup(group);
    return dialog;
}

// The database window over stored names longer than an edit's usual width;
// the storage thread keeps the settings it connected with.
QWidget *databaseWindowWithLongNames()
{
    QSettings settings;
    // The long names are in the store only while the window is constructed; the values read here
    // go back right after, so later windows find the real database.
    const QVariantList kept{settings.value("database/hostName"), settings.value("database/databaseName")};
    settings.setValue("database/hostName", QStringLiteral("/run/postgresql/roastery-office-cluster"));
    settings.setValue("database/databaseName", QStringLiteral("roastery_production_2026"));
    auto *window = new DatabaseConfigWindow;
    settings.setValue("database/hostName", kept.at(0));
    settings.setValue("database/databaseName", kept.at(1));
    return window;
}

} // namespace

ProgramWindows::ProgramWindows()
{
    // Without a server m_valid keeps its initial true, and the windows are built with no seeded
    // data behind them.
    if (TestDatabaseServer::isAvailable()) {
        m_database = std::make_unique<TestDatabase>();
        m_valid = m_database->isValid() && SeededRoastery::seed(*m_database);
        if (m_valid) {
            // The settings must name the new database before the storage is reset, since the
            // storage keeps the settings it connected with.
            m_database->writeSettings();
            Application::instance()->resetStorage();
        }
    }
    // Ties the machine to number 4, under which the seeded roasts were recorded. For a key K the
    // setting is "machines/K/databaseId".
    QSettings().setValue(QStringLiteral("machines/%1/databaseId").arg(m_machine.key()), SeededRoastery::MachineId);
    m_di145 = m_machine.addDevice(QLatin1String(M::DI145Driver));
    m_machine.enableDI145Input(m_di145, 1, QStringLiteral("Bean"));
    m_machine.enableDI145Input(m_di145, 2, QStringLiteral("Air"));
    m_phidget = m_machine.addDevice(QLatin1String(M::Phidget22TemperatureDriver));
    TestMachine::set(m_phidget, QLatin1String(M::ChannelName.name), QStringLiteral("Exhaust"));
    m_button = m_machine.addControl(QLatin1String(M::ButtonControlType), QStringLiteral("First Crack"),
                                    QStringLiteral("FC"));
    m_range = m_machine.addRange(QStringLiteral("Development"));
}

ProgramWindows::~ProgramWindows()
{
    // The windows have to go while the session, the roaster and the machine they were given still
    // exist; the members are destroyed only after this body.
    closeAll();
}

void ProgramWindows::closeAll()
{
    for (const QPointer<QWidget> &window : std::as_const(m_opened)) {
        // The pointer is null when the window has already been destroyed, for instance by the test
        // itself.
        if (window)
            window->close();
    }
    m_opened.clear();
    // Windows that delete themselves on closing only post an event for it; this delivers it now,
    // without waiting for an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Takes in every top-level QDialog of the application, including ones not opened here, so a
    // test must hold no dialog of its own across this call. For other widgets the cast gives null
    // and the delete does nothing.
    for (QWidget *widget : QApplication::topLevelWidgets())
        delete qobject_cast<QDialog *>(widget);
}

// Stores a guarded pointer and takes no ownership: closeAll() closes the window, and deletes it
// only if it is a top-level dialog.
QWidget *ProgramWindows::keep(QWidget *window)
{
    m_opened.append(window);
    return window;
}

TestSession &ProgramWindows::session()
{
    if (!m_session)
        m_session = std::make_unique<TestSession>(m_machine.key());
    return *m_session;
}

const QList<ProgramWindows::Kind> &ProgramWindows::kinds()
{
    using W = ProgramWindows;
    // Built once for the whole run and bound to no object: the ProgramWindows comes in as the
    // lambda's argument, so the static names() can use the table too.
    static const QList<Kind> all{
        {"launch window", [](W &) -> QWidget * { return new LaunchWindow; }},
        {"database window", [](W &) { return databaseWindowWithLongNames(); }},
        {"operators window", [](W &) -> QWidget * { return new OperatorsConfigWindow; }},
        {"roasting window", [](W &w) -> QWidget * { return new RoastingWindow(w.session().shared()); }},
        {"batch record window",
         [](W &w) -> QWidget * {
             // Made on first use and owned here, because the window receives only a bare pointer.
             // Later batch record windows share it.
             if (!w.m_recordRoaster)
                 w.m_recordRoaster = std::make_unique<Roaster>(w.m_machine.key());
             auto *window = new NewBatchWindow;
             window->setRoaster(w.m_recordRoaster.get());
             return window;
         }},
        {"configuration window", [](W &) -> QWidget * { return new RoasterConfigWindow; }},
        {"DI-145 dialog", [](W &w) { return dialogFor<DI145ConfigDialog>(w.m_di145); }},
        {"Phidget22 dialog", [](W &w) { return dialogFor<Phidget22TemperatureDialog>(w.m_phidget); }},
        {"button dialog", [](W &w) { return dialogFor<ButtonDialog>(w.m_button); }},
        {"range dialog", [](W &w) { return dialogFor<RangeSettingsDialog>(w.m_range); }},
        {"series colour dialog",
         [](W &w) -> QWidget * {
             auto *dialog = new SeriesColorDialog;
             dialog->setSeries(M::referenceColorsPath(w.m_machine.key()), 0);
             return dialog;
         }},
        {"purchase window", [](W &) -> QWidget * { return new PurchaseWindow; }},
        {"coffee line dialog", [](W &) -> QWidget * { return new PurchaseCoffeeItemDialog(InvoiceItem()); }},
        {"fee line dialog", [](W &) -> QWidget * { return new PurchaseFeeItemDialog(InvoiceItem()); }},
        {"certification editor",
         [](W &) -> QWidget * { return new CertificationEditor(QStringLiteral("Organic")); }},
        {"inventory window", [](W &) -> QWidget * { return new UpdateInventoryWindow; }},
        {"roasted items window", [](W &) -> QWidget * { return new RoastedItemsWindow; }},
        {"availability report", [](W &) -> QWidget * { return new AvailabilityReport; }},
        {"batch log report", [](W &) -> QWidget * { return new BatchLogReport; }},
        {"batch details report",
         [](W &) -> QWidget * {
             return new BatchDetailsReport(QUrl(QStringLiteral("quirel:/batchDetails/4/2026-03-02T09:15:42")));
         }},
        {"cost report", [](W &) -> QWidget * { return new CostReport; }},
        {"invoices report", [](W &) -> QWidget * { return new InvoicesReport; }},
        {"recent production report", [](W &) -> QWidget * { return new RecentProductionReport; }},
    };
    return all;
}

QStringList ProgramWindows::names()
{
    QStringList all;
    for (const Kind &kind : kinds())
        all.append(kind.name);
    return all;
}

QWidget *ProgramWindows::open(const QString &name)
{
    // The name must match exactly: "DI-145 dialog" opens a dialog, "di-145 dialog" gives null and
    // adds nothing to the list.
    for (const Kind &kind : kinds()) {
        if (kind.name == name)
            return keep(kind.open(*this));
    }
    return nullptr;
}
