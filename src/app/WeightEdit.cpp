/*
 * Puts a number entry and a unit selector side by side and passes on their values and changes. The
 * two are independent: choosing another unit converts nothing, so 10 with "Lb" becomes 10 with
 * "Kg".
 */
#include "WeightEdit.h"

#include "WeightSpinBox.h"

#include <QComboBox>
#include <QHBoxLayout>

WeightEdit::WeightEdit(QWidget *parent)
    : QWidget(parent), m_spinBox(new WeightSpinBox), m_units(new QComboBox)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_spinBox);
    layout->addWidget(m_units);
    // The caption is translated, the item data is not; unitText and setUnitText use the data, so
    // stored units mean the same in every language.
    m_units->addItem(tr("Lb"), QStringLiteral("Lb"));
    m_units->addItem(tr("Kg"), QStringLiteral("Kg"));
    m_units->addItem(tr("g"), QStringLiteral("g"));
    m_units->setCurrentIndex(0);
    connect(m_spinBox, &QDoubleSpinBox::valueChanged, this, &WeightEdit::valueChanged);
    connect(m_units, &QComboBox::currentIndexChanged, this, [this] { Q_EMIT unitTextChanged(unitText()); });
}

double WeightEdit::value() const
{
    return m_spinBox->value();
}

int WeightEdit::decimals() const
{
    return m_spinBox->decimals();
}

QString WeightEdit::unitText() const
{
    return m_units->currentData().toString();
}

void WeightEdit::setValue(double value)
{
    m_spinBox->setValue(value);
}

void WeightEdit::setDecimals(int precision)
{
    m_spinBox->setDecimals(precision);
}

void WeightEdit::setUnitText(const QString &unit)
{
    m_units->setCurrentIndex(m_units->findData(unit));
}
