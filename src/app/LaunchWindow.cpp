/*
 * Builds the hub window and holds the current roasting session. The selected entry decides,
 * through updateRoastCoffee(), whether the roast button is enabled; pressing it runs
 * roastCoffee(), which reuses or replaces m_roaster and opens another window over it. m_machineKey
 * and m_configuration record what m_roaster was built on, so the three must change together.
 * Replacing the session and closing this window both ask UnkeptBatchQuestion first, and a refusal
 * leaves everything as it was.
 */
#include "LaunchWindow.h"

#include "DatabaseConfigWindow.h"
#include "MachineSettings.h"
#include "NoticeLabel.h"
#include "OpeningSize.h"
#include "OperatorsConfigWindow.h"
#include "PurchaseWindow.h"
#include "QuitMenu.h"
#include "ReportsMenu.h"
#include "RoastedItemsWindow.h"
#include "Roaster.h"
#include "RoastingWindow.h"
#include "RoasterConfigWindow.h"
#include "RoasterSelector.h"
#include "UnkeptBatchQuestion.h"
#include "UnkeptBatchRescue.h"
#include "UpdateInventoryWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <QWidget>

namespace {
// Holds a row in the order of machineKeys(), not a machine's key: read once when the window is
// built, written when Roast Coffee accepts a machine.
const char *const MachineSelectionKey = MachineSettings::MachineSelectionIndex;
}

LaunchWindow::LaunchWindow() : QuirelWindow(QStringLiteral("LaunchWindow"))
{
    QuitMenu::addTo(this);

    ReportsMenu::plugInto(this);

    QMenu *settingsMenu = menuBar()->addMenu(tr("&Settings"));
    connect(settingsMenu->addAction(tr("Databases")), &QAction::triggered,
            this, &LaunchWindow::openDatabaseConfigWindow);
    connect(settingsMenu->addAction(tr("Roasters")), &QAction::triggered,
            this, &LaunchWindow::openRoasterConfigWindow);
    connect(settingsMenu->addAction(tr("Operators")), &QAction::triggered,
            this, &LaunchWindow::openOperatorsConfigWindow);

    // Owns, as their Qt parent, the widgets added to its layout, and is itself owned by the window
    // from setCentralWidget() on.
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    m_machineSelector = new RoasterSelector;
    m_machineSelector->setObjectName(QStringLiteral("machineSelector"));
    layout->addWidget(m_machineSelector);

    // Only the roast button's pointer is kept by the caller, since it is the one enabled and
    // disabled later.
    auto addButton = [&](const QString &text, const char *name, void (LaunchWindow::*slot)()) {
        auto *button = new QPushButton(text);
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QPushButton::clicked, this, slot);
        layout->addWidget(button);
        return button;
    };
    m_roastCoffee = addButton(tr("Roast Coffee"), "roastCoffee", &LaunchWindow::roastCoffee);
    m_roastCoffeeStatus = new NoticeLabel;
    m_roastCoffeeStatus->setObjectName(QStringLiteral("roastCoffeeStatus"));
    layout->addWidget(m_roastCoffeeStatus);
    m_rescueNotice = new NoticeLabel;
    m_rescueNotice->setObjectName(QStringLiteral("rescueNotice"));
    m_rescueNotice->setTextInteractionFlags(Qt::TextSelectableByMouse); // paths to open
    layout->addWidget(m_rescueNotice);
    const QStringList rescued = UnkeptBatchRescue::takeUntold();
    if (!rescued.isEmpty()) {
        // The label is already in the layout here, which gave it its parent: setNotice() shows
        // only a label that has one.
        m_rescueNotice->setNotice(
            tr("Quirel was ended by a signal while a batch was kept nowhere. It was written as a roast "
               "log to:\n%1\nOpen it with File > Open in a roasting window to see it, or File > Save "
               "to keep it elsewhere.")
                .arg(rescued.join(QLatin1Char('\n'))));
    }
    addButton(tr("Purchase Green Coffee"), "purchaseGreenCoffee", &LaunchWindow::openPurchaseWindow);
    addButton(tr("Roasted Coffee Items"), "roastedCoffeeItems", &LaunchWindow::openRoastedItemsWindow);
    addButton(tr("Update Inventory"), "updateInventory", &LaunchWindow::openUpdateInventoryWindow);
    setCentralWidget(central);
    // Where it last closed smaller, it still opens showing its notices and
    // every button.
    OpeningSize::growToContents(this);

    // Restored before the signals are connected, so the state is worked out once, by the call at
    // the end. That call is needed even when the row does not change, since no signal would come
    // then.
    m_machineSelector->setCurrentIndex(QSettings().value(MachineSelectionKey, 0).toInt());
    connect(m_machineSelector, &QComboBox::currentIndexChanged, this, &LaunchWindow::updateRoastCoffee);
    connect(m_machineSelector, &RoasterSelector::hasItems, this, &LaunchWindow::updateRoastCoffee);
    updateRoastCoffee();
}

LaunchWindow::~LaunchWindow() = default;

void LaunchWindow::closeEvent(QCloseEvent *event)
{
    // On a refusal the event is ignored and the base class never sees it, so the window stays open
    // and keeps its session.
    if (!UnkeptBatchQuestion::allowsDropping(m_roaster, false, this)) {
        event->ignore();
        return;
    }
    QuirelWindow::closeEvent(event);
}

void LaunchWindow::roastCoffee()
{
    const QString key = m_machineSelector->currentData(Qt::UserRole).toString();
    // Another running Quirel may have deleted the machine since the list was
    // read: its stored row is where the next start finds it.
    const int listedRow = MachineSettings::machineKeys().indexOf(key);
    // indexOf() gives -1 for a key that is no longer stored. The button and its reason are then
    // brought up to date instead of a session being opened.
    if (key.isEmpty() || listedRow < 0) {
        updateRoastCoffee(); // a roasting window always needs a Roaster
        return;
    }
    // The row saved is that of the stored list, which may differ from the row shown: if the
    // selector still lists A, B, C and A was deleted elsewhere, choosing C saves 1, not 2.
    QSettings().setValue(MachineSelectionKey, listedRow);
    const QMap<QString, QString> configuration = MachineSettings::configuration(key);
    // Only a change to the same machine counts here; another machine replaces the session whatever
    // its configuration.
    const bool changed = key == m_machineKey && configuration != m_configuration;
    const bool inUse = m_roaster && !openWindowsOf(m_roaster.get()).isEmpty();
    // The same machine unchanged gets one more window on its session. Changed with no window open,
    // it gets a new session; changed with windows open, it keeps the old one and they are told
    // below. Another machine gets a new session even while the old one has windows.
    if (key != m_machineKey || (changed && !inUse)) {
        if (!UnkeptBatchQuestion::allowsDropping(m_roaster, true, this))
            return; // the old session goes on
        // Recorded only once the question has been passed. While a changed session is kept in use,
        // m_configuration stays the old one, so each further press finds the difference again
        // until the session is rebuilt.
        m_machineKey = key;
        m_configuration = configuration;
        // Released first, so a session without windows frees its devices
        // (a serial port, say) before the new session opens them.
        m_roaster.reset();
        m_roaster = std::make_shared<Roaster>(key);
    }
    (new RoastingWindow(m_roaster))->show();
    // inUse dates from before the new window was shown; the windows are looked up again here, so
    // that one gets the message too.
    if (changed && inUse) {
        // The session's devices and channels stay as they were built.
        for (RoastingWindow *window : openWindowsOf(m_roaster.get()))
            window->showMessage(
                tr("This roaster's configuration has changed. The change applies once all of its "
                   "roasting windows are closed and Roast Coffee is pressed again."));
    }
}

// Asks the application for its windows, as no list of them is kept here. A hidden window does not
// count, so a session with nothing on screen can be replaced.
QList<RoastingWindow *> LaunchWindow::openWindowsOf(const Roaster *roaster) const
{
    QList<RoastingWindow *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<RoastingWindow *>(widget);
        if (window && window->roaster() == roaster && window->isVisible())
            windows.append(window);
    }
    return windows;
}

// The first check that holds gives the reason, and their order matters: with no row selected
// currentData() is empty too, and would be reported as an entry that names no roaster. An empty
// reason both enables the button and hides the notice.
void LaunchWindow::updateRoastCoffee()
{
    QString reason;
    if (m_machineSelector->count() == 0)
        reason = tr("No roaster is configured. Add one under Settings > Roasters to roast coffee.");
    else if (m_machineSelector->currentIndex() < 0)
        reason = tr("No roaster is selected. Choose one above to roast coffee.");
    else if (m_machineSelector->currentData(Qt::UserRole).toString().isEmpty())
        reason = tr("The selected entry names no roaster. Choose another one, or delete the empty "
                    "entry under Settings > Roasters.");
    else if (!MachineSettings::machineExists(m_machineSelector->currentData(Qt::UserRole).toString()))
        reason = tr("The selected roaster is no longer configured: it was deleted, perhaps by another "
                    "running Quirel. Choose another one.");
    m_roastCoffee->setEnabled(reason.isEmpty());
    m_roastCoffeeStatus->setNotice(reason);
}

// Like the openers below, makes a new window at each call and keeps no pointer to it, so several
// of one kind can be open at once.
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
