/*
 * Edits the three texts of one control's settings group. The constructor ties saving to
 * acceptance, setSettingsGroup() must then name the group and fill the fields, and saveSettings()
 * writes the fields back to that same group. Loading and saving each open a short-lived store
 * object of their own, so only m_group links the two.
 */
#include "ButtonDialog.h"

#include "ConfigDialogFrame.h"
#include "MachineSettings.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QSettings>
#include <QVBoxLayout>

using MS = MachineSettings;

ButtonDialog::ButtonDialog()
    : QDialog(nullptr), m_name(new QLineEdit), m_text(new QLineEdit), m_note(new QLineEdit)
{
    // First, so the group is written before any caller's handler runs.
    connect(this, &QDialog::accepted, this, &ButtonDialog::saveSettings);
    m_name->setObjectName(QStringLiteral("controlName"));
    m_text->setObjectName(QStringLiteral("buttonText"));
    m_note->setObjectName(QStringLiteral("noteText"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->addRow(tr("Name:"), m_name);
    form->addRow(tr("Button Text:"), m_text);
    form->addRow(tr("Note Text:"), m_note);
    layout->addLayout(form);
    ConfigDialogFrame::finish(this, layout, tr("Button Configuration"));
}

void ButtonDialog::setSettingsGroup(const QString &group)
{
    m_group = group;
    QSettings settings;
    settings.beginGroup(m_group);
    constexpr MS::Default shown = MS::Default::Shown;
    m_name->setText(MS::value(settings, MS::ControlName, shown));
    m_text->setText(MS::value(settings, MS::ControlText, shown));
    m_note->setText(MS::value(settings, MS::ControlNote, shown));
}

void ButtonDialog::saveSettings()
{
    // Tested on saving, so it judges the machine list as it stands at acceptance, not at loading.
    // A group that fails is left unwritten, though the dialog still closes.
    if (!MS::belongsToListedMachine(m_group))
        return;
    QSettings settings;
    settings.beginGroup(m_group);
    MS::setValue(settings, MS::ControlType, QLatin1String(MS::ButtonControlType));
    MS::setValue(settings, MS::ControlName, m_name->text());
    MS::setValue(settings, MS::ControlText, m_text->text());
    MS::setValue(settings, MS::ControlNote, m_note->text());
}
