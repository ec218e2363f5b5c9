#pragma once

#include "Measurement.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <limits>

class Batch;
class ValueColumn;

// Aligns the reference batch with the live batch in time through one value
// column that both have: on demand (the current live value is matched with
// the moment the reference first reached it) or automatically, when the live
// value rises through a threshold after an initial stretch is skipped.
//
// A translation t <= 0 shifts the live batch by -t, a t > 0 shifts the
// reference by t; neither batch is ever shifted by a negative amount.
class BatchTranslator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int skip READ skip WRITE setSkip NOTIFY skipChanged)
    Q_PROPERTY(int translation READ translation WRITE setTranslation NOTIFY translationChanged)
    Q_PROPERTY(double threshold READ threshold WRITE setThreshold NOTIFY thresholdChanged)

public:
    BatchTranslator();

    // Takes the live batch only once a column name is set.
    void setBatches(Batch *live, Batch *reference);

    int skip() const { return m_skip; }
    int translation() const { return m_translation; }
    double threshold() const { return m_threshold; }

Q_SIGNALS:
    void skipChanged(int s);
    void translationChanged(int t);
    void thresholdChanged(double t);

public Q_SLOTS:
    void setColumn(const QString &column);
    void setSkip(int s);
    void setTranslation(int t);
    void setThreshold(double t);
    void translateImmediately();
    void referenceBatchLoaded();
    void liveMeasurementReceived(const Measurement &m);
    void setAutoTranslation(bool autoEnabled);
    // A new live batch begins: translation 0, and its first value, like the
    // very first one, is no rise through the threshold.
    void restart();
    // A reference read only in part gives no ground for an automatic alignment.
    void forgetReferenceCrossing() { m_referenceCrossing = 0; }

private:
    ValueColumn *referenceColumn() const;
    void applyTranslation(int t);

    QPointer<Batch> m_liveBatch;
    QPointer<Batch> m_referenceBatch;
    QPointer<ValueColumn> m_liveColumn; // the one whose readings reach us
    QString m_columnName;
    int m_skip = 0;
    int m_translation = 0;
    double m_threshold = std::numeric_limits<double>::min();
    double m_lastLiveValue = std::numeric_limits<double>::max();
    qint64 m_referenceCrossing = 0;
    bool m_autoTranslation = false;
};
