#pragma once

#include <QLineEdit>

// A line edit for numbers that also takes arithmetic: when editing ends on
// text that is not a plain number, the text is evaluated and replaced by the
// result. Text that does not evaluate is left as typed, and so is text in the
// form of a number that is no finite number ("1e+400").
class NumericEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit NumericEdit(QWidget *parent = nullptr);

    // The text as a finite number; "inf" and "nan" are not numbers here.
    double value(bool *ok = nullptr) const;
    bool isValid() const;
    // Whether the text is a number, or an expression whose result, put in
    // place when editing ends, is one.
    bool isNumberOnceEvaluated() const;

public Q_SLOTS:
    void evaluateText();
};
