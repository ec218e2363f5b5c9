/*
 * Joins a numeric entry and a unit list into one widget, passing reads and writes through to the
 * two children and their signals out as its own. The number is not converted when the unit
 * changes. Add the units first, then set the settings key; from then on a change of unit is stored
 * before it is announced.
 */
#include "UnitQuantityEdit.h"

#include "NumericEdit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSettings>

UnitQuantityEdit::UnitQuantityEdit(QWidget *parent)
    : QWidget(parent), m_edit(new NumericEdit), m_units(new QComboBox)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit);
    layout->addWidget(m_units);
    // The entry evaluates its own text first, so receivers see the result.
    connect(m_edit, &NumericEdit::editingFinished, this, &UnitQuantityEdit::editingFinished);
    connect(m_edit, &NumericEdit::textChanged, this, &UnitQuantityEdit::textChanged);
    connect(m_units, &QComboBox::currentIndexChanged, this, &UnitQuantityEdit::unitChanged);
}

double UnitQuantityEdit::value(bool *ok) const
{
    return m_edit->value(ok);
}

bool UnitQuantityEdit::isValid() const
{
    return m_edit->isValid();
}

QString UnitQuantityEdit::text() const
{
    return m_edit->text();
}

void UnitQuantityEdit::setText(const QString &text)
{
    m_edit->setText(text);
}

int UnitQuantityEdit::currentIndex() const
{
    return m_units->currentIndex();
}

QVariant UnitQuantityEdit::currentData() const
{
    return m_units->currentData();
}

void UnitQuantityEdit::addUnit(const QString &text, const QVariant &data)
{
    m_units->addItem(text, data);
}

void UnitQuantityEdit::setSettingsKey(const QString &key, const QVariant &defaultValue)
{
    const QVariant stored = QSettings().value(key, defaultValue);
    // A stored value that matches no unit gives index -1, which leaves none selected.
    m_units->setCurrentIndex(m_units->findData(stored));
    // Set last, so that restoring the unit does not write it back.
    m_settingsKey = key;
}

// The default format keeps six significant digits: 1234.5678 shows as 1234.57.
void UnitQuantityEdit::setValue(double newValue)
{
    m_edit->setText(QStringLiteral("%1").arg(newValue));
}

void UnitQuantityEdit::unitChanged(int index)
{
    // Adding the first unit selects it and lands here too, while the key is still empty, so
    // nothing is stored.
    if (!m_settingsKey.isEmpty())
        QSettings().setValue(m_settingsKey, m_units->currentData());
    Q_EMIT currentIndexChanged(index);
}
