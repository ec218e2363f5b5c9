/*
 * Stacks a title, a value and a rate in a vertical layout and remembers the last text given to
 * each of the two number labels. Readings are turned into text before they are compared, so a
 * change too small to show at the given decimals does not touch the label. clearReading puts both
 * back to the "-" they start with.
 */
#include "IndicatorDisplay.h"

#include "AuxLabel.h"
#include "ScalingLabel.h"
#include "ValueChange.h"

#include <QVBoxLayout>

IndicatorDisplay::IndicatorDisplay(const QString &emptyTitle, QWidget *parent)
    : QWidget(parent), m_valueLabel(new ScalingLabel), m_rateLabel(new AuxLabel)
{
    auto *layout = new QVBoxLayout;
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *titleLabel = new AuxLabel;
    titleLabel->setText(emptyTitle);
    // The signal is the label's only source of later titles, which is why no member keeps a
    // pointer to it.
    connect(this, &IndicatorDisplay::titleChanged, titleLabel, &AuxLabel::setText);
    layout->addWidget(titleLabel, 0);

    m_valueLabel->setText(m_lastValueText);
    // The stretch of 1 against 0 for the bands gives the value the spare height.
    layout->addWidget(m_valueLabel, 1);

    m_rateLabel->setText(m_lastRateText);
    m_rateLabel->setToolTip(QStringLiteral("Rate of change"));
    layout->addWidget(m_rateLabel, 0);

    setLayout(layout);
}

QString IndicatorDisplay::numberText(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

void IndicatorDisplay::showValue(double value, int decimals)
{
    // At one decimal 204.96 and 205.04 both become "205.0", so the second one is dropped.
    const QString text = numberText(value, decimals);
    if (text == m_lastValueText)
        return;
    m_lastValueText = text;
    m_valueLabel->setText(text);
}

void IndicatorDisplay::setRate(double value)
{
    const QString text = numberText(value, 1);
    if (text == m_lastRateText)
        return;
    m_lastRateText = text;
    m_rateLabel->setText(text);
}

void IndicatorDisplay::clearReading()
{
    const QString none = QStringLiteral("-");
    if (m_lastValueText != none)
        m_valueLabel->setText(none);
    if (m_lastRateText != none)
        m_rateLabel->setText(none);
    m_lastValueText = none;
    m_lastRateText = none;
}

void IndicatorDisplay::setTitle(const QString &t)
{
    if (!assignChanged(m_title, t))
        return;
    Q_EMIT titleChanged(t);
}
