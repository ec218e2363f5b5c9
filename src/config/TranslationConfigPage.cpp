/*
 * Edits a machine's translation settings and stores each value as it changes. setKey selects the
 * machine and loads its translation group into the editors; their signals run the update slots,
 * which all pass through write. Loading can trigger those slots too, so the page must already be
 * bound to the new machine by then.
 */
#include "TranslationConfigPage.h"

#include "MachinePageWrite.h"
#include "MachineSettings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>

using MS = MachineSettings;

namespace {
// Shared upper limit of both spin boxes. If 1500 is loaded into a box showing 0, it becomes 999,
// and the resulting valueChanged writes 999 back.
constexpr int MaximumTranslationValue = 999;
}

TranslationConfigPage::TranslationConfigPage()
    : ConfigScrollPage(), m_column(new QLineEdit),
      m_automatic(new QCheckBox(tr("Enable Automatic Translation"))), m_threshold(new QSpinBox),
      m_skip(new QSpinBox)
{
    m_column->setObjectName(QStringLiteral("translationColumn"));
    m_automatic->setObjectName(QStringLiteral("automaticTranslation"));
    m_threshold->setObjectName(QStringLiteral("translationThreshold"));
    m_skip->setObjectName(QStringLiteral("translationSkip"));
    m_threshold->setRange(0, MaximumTranslationValue);
    m_skip->setRange(0, MaximumTranslationValue);

    auto *form = new QWidget;
    auto *layout = new QFormLayout(form);
    layout->addRow(tr("Channel: "), m_column);
    layout->addRow(m_automatic);
    layout->addRow(tr("Value: "), m_threshold);
    layout->addRow(tr("Initial Duration Skip: "), m_skip);
    setWidget(form);
    setWidgetResizable(true);

    // Typing alone emits textEdited, so the setText in setKey does not write the column back. It
    // fires on each keystroke, so partly typed names are passed on as well.
    connect(m_column, &QLineEdit::textEdited, this, &TranslationConfigPage::updateColumn);
    // Any state but unchecked counts as on.
    connect(m_automatic, &QCheckBox::stateChanged, this,
            [this](int state) { updateAuto(state != Qt::Unchecked); });
    connect(m_threshold, &QSpinBox::valueChanged, this, &TranslationConfigPage::updateThreshold);
    connect(m_skip, &QSpinBox::valueChanged, this, &TranslationConfigPage::updateSkip);
}

void TranslationConfigPage::setKey(const QString &key)
{
    // Choosing the same machine again must not reload, or text being edited could be replaced and
    // the cursor moved. A fresh page has an empty key and so ignores an empty one.
    if (key == m_key)
        return;
    m_key = key; // before loading: the editors write into this machine
    QSettings settings;
    settings.beginGroup(MS::translationGroup(m_key));
    constexpr MS::Default shown = MS::Default::Shown;
    m_column->setText(MS::value(settings, MS::TranslationColumn, shown));
    // A change of the check state here emits stateChanged and so runs updateAuto, as a click
    // would.
    m_automatic->setChecked(MS::value(settings, MS::TranslationAutoEnabled, shown));
    m_threshold->setValue(MS::value(settings, MS::TranslationThreshold, shown));
    m_skip->setValue(MS::value(settings, MS::TranslationSkip, shown));
}

// Passes the translation group function along with m_key, so the slots name only their key and
// value.
template <typename K, typename V>
void TranslationConfigPage::write(const K &key, const V &value) const
{
    MachinePageWrite::write(m_key, MS::translationGroup, key, value);
}

void TranslationConfigPage::updateColumn(const QString &column)
{
    write(MS::TranslationColumn, column);
}

void TranslationConfigPage::updateAuto(bool autoEnabled)
{
    write(MS::TranslationAutoEnabled, autoEnabled);
}

void TranslationConfigPage::updateThreshold(int value)
{
    write(MS::TranslationThreshold, value);
}

void TranslationConfigPage::updateSkip(int seconds)
{
    write(MS::TranslationSkip, seconds);
}
