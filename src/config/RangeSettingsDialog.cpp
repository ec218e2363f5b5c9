/*
 * Builds a two-tab dialog for one range group and moves its values between QSettings and the
 * editors, which carry their setting key's name as object name. The caller hands over the group
 * through setSettingsGroup, which fills the reference list and then the editors. The two condition
 * boxes signal showStartRows and showEndRows, which show just the rows a condition needs.
 * Accepting runs saveSettings, which writes the editors back to the same group, hidden rows
 * included.
 */
#include "RangeSettingsDialog.h"

#include "ConfigDialogFrame.h"
#include "ElidingComboBox.h"
#include "MachineSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

using MS = MachineSettings;

namespace {
// Upper bound of the start value, skip and end value boxes. QSpinBox clamps what it is given, so a
// 1200 passed to setValue shows as 999, and 999 is what saveSettings then stores.
constexpr int MaximumRangeValue = 999;

// A maximum of 0 or less keeps QSpinBox's default range of 0 to 99; the minimum stays 0 either
// way.
QSpinBox *spinBox(const char *name, int maximum)
{
    auto *box = new QSpinBox;
    box->setObjectName(QLatin1String(name));
    if (maximum > 0)
        box->setMaximum(maximum);
    return box;
}

template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
} // namespace

RangeSettingsDialog::RangeSettingsDialog()
    : QDialog(nullptr), m_name(named(new QLineEdit, MS::RangeName.name)),
      m_channel(named(new QLineEdit, MS::RangeChannel.name)),
      m_startCondition(named(new QComboBox, MS::StartCondition.name)),
      m_startValue(spinBox(MS::StartValue.name, MaximumRangeValue)),
      m_skip(spinBox(MS::RangeSkip.name, MaximumRangeValue)),
      m_startNote(named(new QLineEdit, MS::StartNote.name)),
      m_endCondition(named(new QComboBox, MS::EndCondition.name)),
      m_endValue(spinBox(MS::EndValue.name, MaximumRangeValue)),
      m_endNote(named(new QLineEdit, MS::EndNote.name)),
      m_minDuration(spinBox(MS::MinDuration.name, 0)), // the spin box's own range
      m_showRate(named(new QCheckBox(tr("Show Rate")), MS::ShowRate.name)),
      m_showPercent(named(new QCheckBox(tr("Show Percentage")), MS::ShowPercent.name)),
      m_showModifiedPercent(
          named(new QCheckBox(tr("Show Modified Percentage")), MS::ShowModifiedPercent.name)),
      m_mode(named(new QComboBox, MS::ModifiedPercentMode.name)),
      m_reference(named(new ElidingComboBox, MS::ModifiedPercentRange.name))
{
    // The row number is what gets stored and what the row slots compare with MS::ThresholdValue
    // and MS::NoteText, so the item order must stay in step with those constants and with saved
    // groups.
    m_startCondition->addItems({tr("Batch Start"), tr("Threshold Value"), tr("Note")});
    m_endCondition->addItems({tr("Batch End"), tr("Threshold Value"), tr("Note")});
    m_mode->addItems({tr("Substitute"), tr("Exclude")});
    // Row 0 carries no user data, so choosing it saves an empty key, which setSettingsGroup maps
    // back to row 0.
    m_reference->addItem(QString()); // no reference range

    auto *definition = new QWidget;
    m_definition = new QFormLayout(definition);
    m_definition->addRow(tr("Range Name:"), m_name);
    m_definition->addRow(tr("Channel:"), m_channel);
    m_definition->addRow(tr("Start Condition"), m_startCondition);
    // rowCount() taken just before addRow is the index the new row gets: three rows exist here, so
    // the start value is row 3, the skip 4 and the start note 5. Inserting a row above them later
    // would make the kept numbers wrong.
    m_startValueRow = m_definition->rowCount();
    m_definition->addRow(tr("Start Value"), m_startValue);
    m_skipRow = m_definition->rowCount();
    m_definition->addRow(tr("Initial Skip Duration"), m_skip);
    m_startNoteRow = m_definition->rowCount();
    m_definition->addRow(tr("Start Note"), m_startNote);
    m_definition->addRow(tr("End Condition"), m_endCondition);
    m_endValueRow = m_definition->rowCount();
    m_definition->addRow(tr("End Value"), m_endValue);
    m_endNoteRow = m_definition->rowCount();
    m_definition->addRow(tr("End Note"), m_endNote);
    m_definition->addRow(tr("Minimum Duration"), m_minDuration);
    // Loading an index of 0 changes nothing and so emits no currentIndexChanged; these rows would
    // then stay visible if they were not hidden here.
    for (int row : {m_startValueRow, m_skipRow, m_startNoteRow, m_endValueRow, m_endNoteRow})
        m_definition->setRowVisible(row, false);

    auto *statistics = new QWidget;
    auto *column = new QVBoxLayout(statistics);
    column->addWidget(m_showRate);
    column->addWidget(m_showPercent);
    column->addWidget(m_showModifiedPercent);
    auto *modified = new QHBoxLayout;
    modified->addWidget(m_mode);
    modified->addWidget(m_reference);
    column->addLayout(modified);
    column->addStretch(1);

    auto *tabs = new QTabWidget;
    tabs->setUsesScrollButtons(false); // the dialog widens to show every tab
    tabs->addTab(definition, tr("Definition"));
    tabs->addTab(statistics, tr("Statistics"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    ConfigDialogFrame::finish(this, layout, tr("Range Configuration"));

    connect(m_startCondition, &QComboBox::currentIndexChanged, this, &RangeSettingsDialog::showStartRows);
    connect(m_endCondition, &QComboBox::currentIndexChanged, this, &RangeSettingsDialog::showEndRows);
    // Before any caller's handler, so the group is written first.
    connect(this, &QDialog::accepted, this, &RangeSettingsDialog::saveSettings);
}

// The skip goes with the threshold value. Hiding a row leaves its editor's value alone, so it is
// back when the condition is chosen again.
void RangeSettingsDialog::showStartRows(int condition)
{
    m_definition->setRowVisible(m_startValueRow, condition == MS::ThresholdValue);
    m_definition->setRowVisible(m_skipRow, condition == MS::ThresholdValue);
    m_definition->setRowVisible(m_startNoteRow, condition == MS::NoteText);
}

void RangeSettingsDialog::showEndRows(int condition)
{
    m_definition->setRowVisible(m_endValueRow, condition == MS::ThresholdValue);
    m_definition->setRowVisible(m_endNoteRow, condition == MS::NoteText);
}

// Meant to be called once per dialog: the ranges are appended without clearing the box, so a
// second call would list them twice. They must be in before the loading, which looks the stored
// reference up among them.
void RangeSettingsDialog::setSettingsGroup(const QString &group)
{
    m_group = group;
    // A range being edited finds itself among the references; a new one does
    // not, as its key is listed only once it is accepted.
    for (const MS::NamedEntry &range : MS::namedEntries(MS::machineKeyOfGroup(group), MS::Entry::Range))
        m_reference->addItem(range.name, range.key);

    QSettings settings;
    settings.beginGroup(m_group);
    constexpr MS::Default shown = MS::Default::Shown;
    m_name->setText(MS::value(settings, MS::RangeName, shown));
    m_channel->setText(MS::value(settings, MS::RangeChannel, shown));
    m_startCondition->setCurrentIndex(MS::value(settings, MS::StartCondition, shown));
    m_startValue->setValue(MS::value(settings, MS::StartValue, shown));
    m_skip->setValue(MS::value(settings, MS::RangeSkip, shown));
    m_startNote->setText(MS::value(settings, MS::StartNote, shown));
    m_endCondition->setCurrentIndex(MS::value(settings, MS::EndCondition, shown));
    m_endValue->setValue(MS::value(settings, MS::EndValue, shown));
    m_endNote->setText(MS::value(settings, MS::EndNote, shown));
    m_minDuration->setValue(MS::value(settings, MS::MinDuration, shown));
    m_showRate->setChecked(MS::value(settings, MS::ShowRate, shown));
    m_showPercent->setChecked(MS::value(settings, MS::ShowPercent, shown));
    m_showModifiedPercent->setChecked(MS::value(settings, MS::ShowModifiedPercent, shown));
    m_mode->setCurrentIndex(MS::value(settings, MS::ModifiedPercentMode, shown));
    // An empty reference is the blank item; a key that names no range of the
    // machine any more leaves no item current.
    const QString reference = MS::value(settings, MS::ModifiedPercentRange, shown);
    // findData returns -1 for a key that is not listed. The box then has no current data, so
    // accepting the dialog stores an empty reference in place of that key.
    m_reference->setCurrentIndex(
        reference.isEmpty() ? 0
                            : m_reference->findData(reference, Qt::UserRole,
                                                    Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void RangeSettingsDialog::saveSettings()
{
    // QSettings creates a group as soon as a key is written into it, so without this return the
    // save would create a group that is rejected here.
    if (!MS::belongsToListedMachine(m_group))
        return;
    QSettings settings;
    settings.beginGroup(m_group);
    MS::setValue(settings, MS::RangeName, m_name->text());
    MS::setValue(settings, MS::RangeChannel, m_channel->text());
    MS::setValue(settings, MS::StartCondition, m_startCondition->currentIndex());
    // Stored whatever the condition is, so a threshold entered before switching to a note is still
    // there if the user switches back in a later session.
    MS::setValue(settings, MS::StartValue, m_startValue->value());
    MS::setValue(settings, MS::RangeSkip, m_skip->value());
    MS::setValue(settings, MS::StartNote, m_startNote->text());
    MS::setValue(settings, MS::EndCondition, m_endCondition->currentIndex());
    MS::setValue(settings, MS::EndValue, m_endValue->value());
    MS::setValue(settings, MS::EndNote, m_endNote->text());
    MS::setValue(settings, MS::MinDuration, m_minDuration->value());
    MS::setValue(settings, MS::ShowRate, m_showRate->isChecked());
    MS::setValue(settings, MS::ShowPercent, m_showPercent->isChecked());
    MS::setValue(settings, MS::ShowModifiedPercent, m_showModifiedPercent->isChecked());
    MS::setValue(settings, MS::ModifiedPercentMode, m_mode->currentIndex());
    MS::setValue(settings, MS::ModifiedPercentRange, m_reference->currentData(Qt::UserRole).toString());
}
