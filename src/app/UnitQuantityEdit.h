#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

class NumericEdit;
class QComboBox;

// A numeric entry with a unit selector. Given a settings key, the selector
// restores its unit from the settings store and remembers every change there.
class UnitQuantityEdit : public QWidget
{
    Q_OBJECT

public:
    explicit UnitQuantityEdit(QWidget *parent = nullptr);

    double value(bool *ok = nullptr) const;
    bool isValid() const;
    // The entry's text as shown, and a way to show a number with more
    // digits than setValue gives.
    QString text() const;
    void setText(const QString &text);
    int currentIndex() const;
    QVariant currentData() const;

    void addUnit(const QString &text, const QVariant &data);
    // Call after the units are added: selects the stored unit (or the one
    // whose data is defaultValue when none is stored) and from then on
    // writes each change of unit under the key.
    void setSettingsKey(const QString &key, const QVariant &defaultValue);

Q_SIGNALS:
    void editingFinished();
    // The entry's text, at every keystroke and every evaluation.
    void textChanged(const QString &text);
    void currentIndexChanged(int index);

public Q_SLOTS:
    void setValue(double newValue);

private:
    void unitChanged(int index);

    NumericEdit *m_edit = nullptr;
    QComboBox *m_units = nullptr;
    QString m_settingsKey;
};
