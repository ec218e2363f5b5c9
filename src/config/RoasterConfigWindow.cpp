/*
 * Joins a machine selector with an editor that follows the selected row. Creating, deleting or
 * renaming a machine changes the settings first and then notifies the application, whose signal
 * makes the selectors reload from those settings. The index sent along tells them which row to
 * select afterwards.
 */
#include "RoasterConfigWindow.h"

#include "Application.h"
#include "DeferredStoreWrite.h"
#include "MachineSettings.h"
#include "RoasterConfigWidget.h"
#include "RoasterSelector.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
void notifyRoasterListChanged(int index)
{
    // Without an application object the notification is dropped, and the change to the settings
    // stands.
    if (Application *app = Application::instance())
        app->notifyRoasterListChanged(index);
}
} // namespace

RoasterConfigWindow::RoasterConfigWindow() : QuirelWindow(QStringLiteral("RoasterConfigWindow"))
{
    m_selector = new RoasterSelector;
    m_selector->setObjectName(QStringLiteral("machineSelector"));
    auto *newButton = new QPushButton(tr("New"));
    newButton->setObjectName(QStringLiteral("newMachine"));
    connect(newButton, &QPushButton::clicked, this, &RoasterConfigWindow::handleNewMachine);
    auto *deleteButton = new QPushButton(tr("Delete"));
    deleteButton->setObjectName(QStringLiteral("deleteMachine"));
    connect(deleteButton, &QPushButton::clicked, this, &RoasterConfigWindow::handleDeleteMachine);
    connect(m_selector, &RoasterSelector::hasItems, deleteButton, &QPushButton::setEnabled);
    // The selector filled itself in its own constructor, before the connection above existed, so
    // its first hasItems signal was missed and the initial state is set by hand.
    deleteButton->setEnabled(m_selector->count() > 0);

    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    auto *row = new QHBoxLayout;
    row->addWidget(m_selector, 1);
    row->addWidget(newButton);
    row->addWidget(deleteButton);
    layout->addLayout(row);

    // With no machine listed, currentData gives an invalid variant, whose toString is empty, and
    // the editor then opens with its hint.
    m_editor = new RoasterConfigWidget(m_selector->currentData(Qt::UserRole).toString());
    m_editor->setObjectName(QStringLiteral("machineEditor"));
    layout->addWidget(m_editor, 1);
    setCentralWidget(central);

    // Connected only once m_editor exists, because the handler uses it without a check.
    connect(m_selector, &QComboBox::currentIndexChanged, this,
            &RoasterConfigWindow::handleIndexChange);
    connect(m_editor, &RoasterConfigWidget::nameChanged, this,
            &RoasterConfigWindow::handleNameChange);
    setWindowTitle(tr("Quirel - Configure Roasters"));
}

void RoasterConfigWindow::handleNewMachine()
{
    bool ok = false;
    const QString name = QInputDialog::getText(this, tr("New Roaster"), tr("Roaster Name:"),
                                               QLineEdit::Normal, tr("New Roaster"), &ok);
    if (!ok)
        return;
    MachineSettings::createMachine(name);
    // Keys are counted after the creation and rows start at 0: with three machines now stored, row
    // 2, the last one, is selected.
    notifyRoasterListChanged(int(MachineSettings::machineKeys().size()) - 1);
}

void RoasterConfigWindow::handleDeleteMachine()
{
    const auto answer = QMessageBox::question(
        this, QStringLiteral("Delete Roaster Configuration?"),
        QStringLiteral("Are you sure you want to delete this roaster?\n"
                       "All associated configuration settings will be removed."),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // The settings go first; if the removal is refused, the row stays and nobody is notified.
    if (!MachineSettings::removeMachine(m_selector->currentData(Qt::UserRole).toString()))
        return;
    // Dropping the row here brings this selector in step with the stored keys before the
    // notification. Other selectors still hold the row and find it themselves while reloading. The
    // 0 then selects the first remaining machine.
    m_selector->removeItem(m_selector->currentIndex());
    notifyRoasterListChanged(0);
}

void RoasterConfigWindow::handleIndexChange()
{
    m_editor->setKey(m_selector->currentData(Qt::UserRole).toString());
}

void RoasterConfigWindow::handleNameChange(const QString &name)
{
    // The name is not needed, since selectors read it from the settings. Passing the current index
    // keeps the same machine selected, so the reload does not rebind the editor while the user is
    // typing.
    Q_UNUSED(name)
    notifyRoasterListChanged(m_selector->currentIndex());
}

void RoasterConfigWindow::closeEvent(QCloseEvent *event)
{
    // Closing a widget need not destroy it, so the flush in the editor's destructor may come much
    // later or not before the process ends.
    DeferredStoreWrite::flushPending();
    QuirelWindow::closeEvent(event);
}
