#include "WeightSpinBox.h"

#include <QLineEdit>
#include <QLocale>

WeightSpinBox::WeightSpinBox(QWidget *parent) : QDoubleSpinBox(parent)
{
    setMaximum(MaximumWeight);
    setDecimals(WeightDecimals);
    // The line edit tells of keystrokes; the spin box's own changes of its
    // text (a weight set, editing ended on text not taken) reach it with its
    // signals blocked.
    connect(lineEdit(), &QLineEdit::textChanged, this, &WeightSpinBox::shownTextChanged);
    connect(this, &QDoubleSpinBox::textChanged, this, &WeightSpinBox::shownTextChanged);
    connect(this, &QAbstractSpinBox::editingFinished, this,
            [this] { Q_EMIT shownTextChanged(lineEdit()->text()); });
}

bool WeightSpinBox::holdsGroupSeparator(const QString &text) const
{
    const QString separator = locale().groupSeparator();
    return !separator.isEmpty() && text.contains(separator);
}

QString WeightSpinBox::refusal() const
{
    if (hasAcceptableInput())
        return QString();
    const QString shown = lineEdit()->text();
    if (shown.trimmed().isEmpty())
        return tr("Enter a weight.");
    if (holdsGroupSeparator(shown))
        return tr("\"%1\" is not a weight: a weight takes no \"%2\"; its decimal mark is \"%3\".")
            .arg(shown, locale().groupSeparator(), locale().decimalPoint());
    return tr("\"%1\" is not a weight.").arg(shown);
}

QValidator::State WeightSpinBox::validate(QString &text, int &pos) const
{
    if (holdsGroupSeparator(text))
        return QValidator::Intermediate;
    return QDoubleSpinBox::validate(text, pos);
}

// The spin box's own fixup removes group separators, which would take the
// text after all.
void WeightSpinBox::fixup(QString &input) const
{
    if (!holdsGroupSeparator(input))
        QDoubleSpinBox::fixup(input);
}
