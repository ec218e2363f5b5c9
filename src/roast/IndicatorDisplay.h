#pragma once

#include <QString>
#include <QWidget>

class AuxLabel;
class ScalingLabel;

// A channel's panel: title band, the current value filling the body, and the
// rate band. Labels are only given texts that differ from what they show, so
// a repeated reading repaints nothing.
class IndicatorDisplay : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)

public:
    QString title() const { return m_title; }

    // The text of a value shown with `decimals` decimals.
    static QString numberText(double value, int decimals);

public Q_SLOTS:
    void setRate(double value);
    void setTitle(const QString &t);
    // Shows no value and no rate, as before the first reading.
    void clearReading();

Q_SIGNALS:
    void titleChanged(const QString &title);

protected:
    // `emptyTitle` is what the title band shows until a title is set.
    IndicatorDisplay(const QString &emptyTitle, QWidget *parent);
    void showValue(double value, int decimals);

private:
    ScalingLabel *m_valueLabel;
    AuxLabel *m_rateLabel;
    QString m_lastValueText = QStringLiteral("-");
    QString m_lastRateText = QStringLiteral("-");
    QString m_title;
};
