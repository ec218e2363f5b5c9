#pragma once

#include "ComponentModel.h"

#include <QList>
#include <QString>
#include <QTimer>

class OffsetClock;
class RangeTimer;
class Roaster;

// The batch timer of a roasting session: the elapsed time of the running
// batch in whole seconds, a fixed cooling countdown after it ends, and, from
// the reference batch, the expected end and the remaining time, shifted by
// the current translation between the live and the reference batch.
class TimerIndicatorModel : public ComponentModel
{
    Q_OBJECT
    Q_PROPERTY(QString batchText READ batchText NOTIFY batchTextChanged)
    Q_PROPERTY(QString coolingText READ coolingText NOTIFY coolingTextChanged)
    Q_PROPERTY(QString endText READ endText NOTIFY endTextChanged)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY remainingTextChanged)
    Q_PROPERTY(QString translationText READ translationText NOTIFY translationTextChanged)

public:
    static constexpr qint64 CoolingPeriod = 240; // seconds
    static constexpr int TickInterval = 100;     // ms

    explicit TimerIndicatorModel(Roaster *roaster);

    QWidget *createDisplay() override;

    QString batchText() const { return formatTime(m_elapsed); }
    QString coolingText() const { return formatTime(m_cooling); }
    QString endText() const;
    QString remainingText() const;
    QString translationText() const;

    // "mm:ss" of a signed number of seconds, minutes without an upper bound.
    static QString formatTime(qint64 seconds);

    void refreshEndTexts();
    QList<RangeTimer *> rangeTimers() const;

public Q_SLOTS:
    void startBatch();
    void stopBatch();
    void resetBatch();
    void resumeBatch();
    void update();
    void setTranslation(qlonglong t);

Q_SIGNALS:
    void batchTextChanged(const QString &text);
    void coolingTextChanged(const QString &text);
    void endTextChanged(const QString &text);
    void remainingTextChanged(const QString &text);
    void translationTextChanged(const QString &text);

private:
    qint64 translationSeconds() const { return m_translation / 1000; }

    Roaster *m_roaster; // not owned
    QTimer m_tickTimer;
    OffsetClock *m_batchClock;   // not owned
    OffsetClock *m_coolingClock; // not owned
    qint64 m_elapsed = 0;    // seconds
    qint64 m_cooling = 0;    // seconds
    qint64 m_profileEnd = 0; // seconds
    bool m_counting = false;
    bool m_coolingActive = false;
    qint64 m_translation = 0; // ms
};
