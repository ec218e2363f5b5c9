#include "LaunchWindow.h"

#include "DatabaseConfigWindow.h"
#include "MachineSettings.h"
#include "OperatorsConfigWindow.h"
#include "PurchaseWindow.h"
#include "ReportsMenu.h"
#include "RoastedItemsWindow.h"
#include "Roaster.h"
#include "RoastingWindow.h"
#include "RoasterConfigWindow.h"
#include "RoasterSelector.h"
#include "UpdateInventoryWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <QWidget>
#include <QtDebug>

namespace {
const char *const MachineSelectionKey = MachineSettings::MachineSelectionIndex;
}

LaunchWindow::LaunchWindow() : QuirelWindow(QStringLiteral("LaunchWindow"))
{
    QMenu *fileMenu = menuBar()->addMenu(tr("&File"));
    QAction *quit = fileMenu->addAction(tr("&Quit"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);

    ReportsMenu::plugInto(this);

    QMenu *settingsMenu = menuBar()->addMenu(tr("&Settings"));
    connect(settingsMenu->addAction(tr("Databases")), &QAction::triggered,
            this, &LaunchWindow::openDatabaseConfigWindow);
    connect(settingsMenu->addAction(tr("Roasters")), &QAction::triggered,
            this, &LaunchWindow::openRoasterConfigWindow);
    connect(settingsMenu->addAction(tr("Operators")), &QAction::triggered,
            this, &LaunchWindow::openOperatorsConfigWindow);

    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    m_machineSelector = new RoasterSelector;
    m_machineSelector->setObjectName(QStringLiteral("machineSelector"));
    layout->addWidget(m_machineSelector);

    auto addButton = [&](const QString &text, const char *name, void (LaunchWindow::*slot)()) {
        auto *button = new QPushButton(text);
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QPushButton::clicked, this, slot);
        layout->addWidget(button);
    };
    addButton(tr("Roast Coffee"), "roastCoffee", &LaunchWindow::roastCoffee);
    addButton(tr("Purchase Green Coffee"), "purchaseGreenCoffee", &LaunchWindow::openPurchaseWindow);
    addButton(tr("Roasted Coffee Items"), "roastedCoffeeItems", &LaunchWindow::openRoastedItemsWindow);
    addButton(tr("Update Inventory"), "updateInventory", &LaunchWindow::openUpdateInventoryWindow);
    setCentralWidget(central);

    m_machineSelector->setCurrentIndex(QSettings().value(MachineSelectionKey, 0).toInt());
}

LaunchWindow::~LaunchWindow() = default;

void LaunchWindow::roastCoffee()
{
    QSettings().setValue(MachineSelectionKey, m_machineSelector->currentIndex());
    const QString key = m_machineSelector->currentData(Qt::UserRole).toString();
    if (key.isEmpty()) {
        qDebug() << "Roast Coffee: no machine selected.";
        return; // a roasting window always needs a Roaster
    }
    if (key != m_machineKey) {
        m_machineKey = key;
        // Released first, so a session without windows frees its devices
        // (a serial port, say) before the new session opens them.
        m_roaster.reset();
        m_roaster = std::make_shared<Roaster>(key);
    }
    (new RoastingWindow(m_roaster))->show();
}

void LaunchWindow::openPurchaseWindow()
{
    (new PurchaseWindow)->show();
}
void LaunchWindow::openRoastedItemsWindow()
{
    (new RoastedItemsWindow)->show();
}
void LaunchWindow::openUpdateInventoryWindow()
{
    (new UpdateInventoryWindow)->show();
}
void LaunchWindow::openDatabaseConfigWindow()
{
    (new DatabaseConfigWindow)->show();
}
void LaunchWindow::openRoasterConfigWindow()
{
    (new RoasterConfigWindow)->show();
}
void LaunchWindow::openOperatorsConfigWindow()
{
    (new OperatorsConfigWindow)->show();
}
