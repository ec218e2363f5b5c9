/*
 * Hosts the configuration pages of one machine in tabs and shows a hint while the key is empty.
 * The constructor builds the pages and records a binding for each, then calls setKey, which runs
 * the bindings to point every page at the machine.
 */
#include "RoasterConfigWidget.h"

#include "ControlConfigPage.h"
#include "DeferredStoreWrite.h"
#include "DeviceConfigPage.h"
#include "GraphConfigPage.h"
#include "MachineSettings.h"
#include "RangeConfigPage.h"
#include "RoasterConfigPage.h"
#include "TranslationConfigPage.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// These values are positions in the stack, so they must match the order in which the constructor
// adds the label and the tabs.
enum StackPage { HintPage = 0, TabsPage = 1 };
}

RoasterConfigWidget::RoasterConfigWidget(const QString &key)
    : QWidget(nullptr), m_stack(new QStackedWidget), m_tabs(new QTabWidget)
{
    m_stack->setObjectName(QStringLiteral("machineEditorStack"));
    m_tabs->setObjectName(QStringLiteral("machinePages"));
    m_tabs->setUsesScrollButtons(false); // the window widens to show every page's tab
    m_stack->addWidget(new QLabel(tr("Select a roaster.")));
    m_stack->addWidget(m_tabs);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    auto *roasterPage = new RoasterConfigPage;
    addPage(roasterPage, tr("Roaster"));
    connect(roasterPage, &RoasterConfigPage::nameChanged, this, &RoasterConfigWidget::nameChanged);
    addPage(new DeviceConfigPage, tr("Devices"));
    addPage(new ControlConfigPage, tr("Controls"));
    addPage(new GraphConfigPage, tr("Graphs"));
    addPage(new RangeConfigPage, tr("Ranges"));
    addPage(new TranslationConfigPage, tr("Translation"));

    // Last, because setKey reaches only the pages whose bindings have been recorded by now.
    setKey(key);
}

RoasterConfigWidget::~RoasterConfigWidget()
{
    // Runs in the destructor body, while m_storeInUse still exists, since members are destroyed
    // only afterwards.
    DeferredStoreWrite::flushPending();
}

void RoasterConfigWidget::addTab(QWidget *page, const QString &title,
                                 std::function<void(const QString &)> bind)
{
    m_tabs->addTab(page, title);
    m_bindings.append(std::move(bind));
}

void RoasterConfigWidget::setKey(const QString &key)
{
    if (key != m_key)
        m_key = key;
    // The bindings are skipped for an empty key, so the hidden pages stay bound to the machine
    // they had before.
    if (m_key.isEmpty()) {
        m_stack->setCurrentIndex(HintPage);
        return;
    }
    // Every call rebinds every page; each page decides whether to reload.
    {
        // Loading a page may write fitted values back, so one batch spans all the bindings; the
        // inner scope ends it before the tabs are shown.
        const MachineSettings::WriteBatch batch;
        for (const auto &bind : std::as_const(m_bindings))
            bind(m_key);
    }
    m_stack->setCurrentIndex(TabsPage);
}
