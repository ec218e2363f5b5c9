#pragma once

#include <QString>
#include <QWidget>

class QComboBox;
class WeightSpinBox;

// A weight with its unit ("Lb", "Kg" or "g").
class WeightEdit : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(int decimals READ decimals WRITE setDecimals)
    Q_PROPERTY(QString unitText READ unitText WRITE setUnitText NOTIFY unitTextChanged)

public:
    explicit WeightEdit(QWidget *parent = nullptr);

    double value() const;
    int decimals() const;
    // The selected unit's stored text; empty when no unit is selected.
    QString unitText() const;

Q_SIGNALS:
    void valueChanged(double value);
    void unitTextChanged(const QString &unit);

public Q_SLOTS:
    void setValue(double value);
    void setDecimals(int precision);
    // Exact and case-sensitive; an unknown unit leaves none selected.
    void setUnitText(const QString &unit);

private:
    WeightSpinBox *m_spinBox = nullptr;
    QComboBox *m_units = nullptr;
};
