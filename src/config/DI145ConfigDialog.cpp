/*
 * Edits one device and its inputs in a tabbed dialog and stores them together on acceptance.
 * setSettingsGroup() loads the device group and one derived group per channel. Each change to a
 * channel's input range then leads to showMappingProblems(), which updates the message and the OK
 * button. accept() checks once more before QDialog::accept() emits accepted, and that signal runs
 * saveSettings().
 */
#include "DI145ConfigDialog.h"

#include "ConfigDialogFrame.h"
#include "DI145ChannelConfigPage.h"
#include "ElidingComboBox.h"
#include "MachineSettings.h"
#include "SettingsGroupEditors.h"
#include "StatusLabel.h"

#include <QComboBox>
#include <QDebug>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QSettings>
#include <QTabWidget>
#include <QVBoxLayout>

using MS = MachineSettings;

DI145ConfigDialog::DI145ConfigDialog(QWidget *parent)
    : QDialog(parent), m_detectedPorts(new ElidingComboBox), m_name(new QLineEdit), m_port(new QLineEdit)
{
    // Saving comes first, before any handler a caller connects.
    connect(this, &QDialog::accepted, this, &DI145ConfigDialog::saveSettings);

    m_detectedPorts->setObjectName(QStringLiteral("detectedPorts"));
    m_name->setObjectName(QStringLiteral("deviceName")); // the channels have names too
    SettingsGroupEditors::name(m_port, MS::Port);
    // The blank first entry stays current at opening, so no detected port is chosen on the user's
    // behalf.
    m_detectedPorts->addItem(QString());
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports)
        m_detectedPorts->addItem(port.portName());
    // Connected after the list is filled, and in one direction only: a choice is copied into
    // m_port, the field that is loaded and saved. Picking the blank entry clears that field, while
    // typing in it leaves the list as it is.
    connect(m_detectedPorts, &QComboBox::currentTextChanged, m_port, &QLineEdit::setText);

    auto *portPage = new QWidget;
    auto *form = new QFormLayout(portPage);
    form->addRow(tr("Detected Ports"), m_detectedPorts);
    form->addRow(tr("Device Name"), m_name);
    form->addRow(tr("Serial Port"), m_port);
    auto *tabs = new QTabWidget;
    tabs->setUsesScrollButtons(false); // the dialog widens to show every tab
    tabs->addTab(portPage, tr("Port"));
    // Inputs count from 1 but m_channels from 0, so input 1 is m_channels[0]; the other loops add
    // 1 to get back to the input's number.
    for (int input = 1; input <= MS::DI145ChannelCount; ++input) {
        auto *channel = new DI145ChannelConfigPage;
        channel->setObjectName(QStringLiteral("channel%1").arg(input));
        m_channels.append(channel);
        tabs->addTab(channel, tr("Channel %1").arg(input));
        connect(channel, &DI145ChannelConfigPage::mappingChanged, this, &DI145ConfigDialog::showMappingProblems);
    }

    m_problems = new StatusLabel;
    m_problems->setObjectName(QStringLiteral("mappingProblems"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(m_problems);
    // showMappingProblems() uses both m_problems and m_ok, so they must exist before a group is
    // loaded.
    m_ok = ConfigDialogFrame::finish(this, layout, tr("DATAQ DI-145 Configuration"));
}

// With equal inputs on channels 1 and 3 the result is two lines, starting "Channel 1:" and
// "Channel 3:". Both texts go into a single arg() call, so a percent sign with a digit inside the
// problem text is not taken for a placeholder.
QString DI145ConfigDialog::mappingProblems() const
{
    QStringList problems;
    for (int i = 0; i < m_channels.size(); ++i) {
        const QString problem = m_channels.at(i)->mappingProblem();
        if (!problem.isEmpty())
            problems.append(tr("Channel %1: %2").arg(QString::number(i + 1), problem));
    }
    return problems.join(QLatin1Char('\n'));
}

void DI145ConfigDialog::showMappingProblems()
{
    const QString problems = mappingProblems();
    m_problems->setStatus(problems);
    m_ok->setEnabled(problems.isEmpty());
}

void DI145ConfigDialog::accept()
{
    // OK is off then; nothing else may store such a mapping either.
    if (const QString problems = mappingProblems(); !problems.isEmpty()) {
        // Returning without QDialog::accept() keeps the dialog open and accepted unsent, so
        // saveSettings() does not run.
        qWarning().noquote() << "DI145ConfigDialog: not accepted:" << problems;
        return;
    }
    QDialog::accept();
}

void DI145ConfigDialog::setSettingsGroup(const QString &group)
{
    m_group = group;
    {
        SettingsGroupEditors settings(group);
        settings.load(m_name, MS::DI145DeviceName);
        settings.load(m_port, MS::Port);
    }
    for (int i = 0; i < m_channels.size(); ++i)
        m_channels.at(i)->setSettingsGroup(MS::channelGroup(group, i + 1));
    // Called explicitly because loading may change no value: boxes that start at 0 and load 0 emit
    // no valueChanged, yet 0 and 0 is a mapping without a span.
    showMappingProblems();
}

void DI145ConfigDialog::saveSettings()
{
    // A group whose machine is not in the list is left unwritten, so saving cannot leave settings
    // behind for a machine that is not there.
    if (!MS::belongsToListedMachine(m_group))
        return;
    // One store object for the device and its four channels: a file-backed
    // store is then rewritten once, not once per page.
    QSettings store;
    {
        SettingsGroupEditors settings(store, m_group);
        MS::setValue(settings.settings(), MS::Driver, QLatin1String(MS::DI145Driver));
        settings.save(m_name, MS::DI145DeviceName);
        settings.save(m_port, MS::Port);
    }
    // The device group is finished with before the channels write theirs through the same store;
    // as_const keeps the loop from detaching the list.
    for (DI145ChannelConfigPage *channel : std::as_const(m_channels))
        channel->saveSettings(store);
}
