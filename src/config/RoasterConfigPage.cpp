#include "RoasterConfigPage.h"

#include "MachineSettings.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QSettings>

RoasterConfigPage::RoasterConfigPage() : QScrollArea(nullptr), m_name(new QLineEdit)
{
    m_name->setObjectName(QStringLiteral("machineName"));
    auto *form = new QWidget;
    auto *layout = new QFormLayout(form);
    layout->addRow(tr("Name: "), m_name);
    setWidget(form);
    setWidgetResizable(true);
    connect(m_name, &QLineEdit::textEdited, this, &RoasterConfigPage::updateName);
}

void RoasterConfigPage::setKey(const QString &key)
{
    using MS = MachineSettings;
    if (key == m_key)
        return; // keeps edits in progress
    m_key = key;
    QSettings settings;
    settings.beginGroup(MS::machineGroup(m_key));
    m_name->setText(MS::value(settings, MS::MachineName, MS::Default::Shown));
}

void RoasterConfigPage::updateName(const QString &name)
{
    MachineSettings::write(MachineSettings::machineGroup(m_key), MachineSettings::MachineName, name);
    Q_EMIT nameChanged(name);
}
