#pragma once

#include <QDoubleSpinBox>
#include <QString>

// A weight typed into a spin box. The locale's group separator is not taken:
// a plain spin box drops it, so "12,5" typed where the point is the decimal
// mark (or "12.5" where the comma is) would become 125. Such text stays
// shown as typed without being taken, and editing ends on the last weight
// taken.
class WeightSpinBox : public QDoubleSpinBox
{
    Q_OBJECT

public:
    // The range and precision of every weight typed into a spin box.
    static constexpr double MaximumWeight = 999999999999.99;
    static constexpr int WeightDecimals = 2;

    explicit WeightSpinBox(QWidget *parent = nullptr);

    // Why the text shown is not taken as a weight; empty when it is.
    QString refusal() const;

    QValidator::State validate(QString &text, int &pos) const override;
    void fixup(QString &input) const override;

Q_SIGNALS:
    // The text shown may have changed, taken or not: textChanged comes only
    // with a weight taken.
    void shownTextChanged(const QString &text);

private:
    bool holdsGroupSeparator(const QString &text) const;
};
