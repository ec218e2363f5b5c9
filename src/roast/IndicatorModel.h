#pragma once

#include "ComponentModel.h"
#include "Measurement.h"

#include <QString>

class IndicatorDisplay;

// What every channel indicator has: the latest rate of change and a title.
class IndicatorModel : public ComponentModel
{
    Q_OBJECT
    Q_PROPERTY(double rate READ rate NOTIFY rateChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)

public:
    double rate() const { return m_rate; }
    QString title() const { return m_title; }

public Q_SLOTS:
    void newRateMeasurement(Measurement m);
    void setTitle(const QString &t);
    // The channel has no current reading: value and rate read as NaN and
    // the displays show none rather than the last one.
    void clearReading();

Q_SIGNALS:
    void rateChanged(double rate);
    void readingCleared();
    void titleChanged(const QString &title);

protected:
    IndicatorModel() = default;
    // Wires the rate and title of a new display to this model and shows the
    // current title; the current rate is not pushed (it shows "-" until the
    // next reading).
    void connectDisplay(IndicatorDisplay *display);
    virtual void forgetValue() = 0;

private:
    double m_rate = 0.0;
    QString m_title;
};
