#pragma once

#include "Measurement.h"
#include "Note.h"
#include "RangeReference.h"
#include "RangeSettings.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <limits>
#include <memory>
#include <optional>

class Batch;
class NoteColumn;
class OffsetClock;
class ValueColumn;

// Times one configured range of a roast, live and in the reference batch,
// and keeps the line that shows both: "name: live/reference", optionally
// followed by the rates, the percentages of the batch time and the modified
// percentage.
//
// Session times come from the session clock; batch times count from the
// batch start. A timer whose range uses the modified percentage owns a child
// timer on the reference range's settings; most operations act on both.
class RangeTimer : public QObject
{
    Q_OBJECT

public:
    RangeTimer(const QString &settingsGroup, bool isChild);
    ~RangeTimer() override;

    void setClock(OffsetClock *clock);
    void setReferenceBatch(Batch *batch);
    void setLiveBatch(Batch *batch);

    bool isActive() const { return m_active; }
    QString text() const { return m_text; }

    // "m:ss" of a duration in milliseconds.
    static QString durationText(qint64 duration);

Q_SIGNALS:
    void activeChanged(bool active);
    void textChanged(const QString &t);
    // The reference range was measured again (on the timer's own thread).
    void referenceChanged();

public Q_SLOTS:
    void updateReferenceDuration();
    void recordingChanged(bool recording);
    void receiveNewMeasurement(Measurement m);
    void receiveNewNote(Note n);
    void updateTimer();
    void clearLive();
    void receiveBatchReset(qlonglong reset);
    void updatePercentage();

private:
    struct ReferenceOutcome
    {
        quint64 generation = 0;
        RangeReference::Result result;
    };

    static constexpr double NoValue = std::numeric_limits<double>::max();

    // Order on the chain: this timer, then its child.
    template <typename Action>
    void onChain(Action action);

    qint64 now() const;
    void startRange(bool withBatch);
    void endRange();
    void updateLiveRate();
    void updateText();
    void applyReference(const ReferenceOutcome &outcome);

    QString m_settingsGroup;
    RangeSettings m_range;
    double m_previousValue = NoValue;
    OffsetClock *m_clock = nullptr;
    QTimer m_runTimer;
    QTimer m_afterTimer;
    QPointer<Batch> m_referenceBatch;
    QPointer<Batch> m_liveBatch;
    QPointer<ValueColumn> m_liveValueColumn;
    QPointer<NoteColumn> m_liveNoteColumn;
    qint64 m_referenceDuration = 0;
    bool m_hasReference = false;
    bool m_recording = false;
    bool m_active = false;
    qint64 m_liveStart = 0;
    qint64 m_liveEnd = 0;
    QString m_text;
    qint64 m_rateScale = 30000;
    // Empty until measured on the reference batch as it is now, or on the
    // live range that runs or ran last; shown as "-" then.
    std::optional<double> m_referenceRate;
    std::optional<double> m_liveRate;
    std::optional<double> m_referencePercent;
    std::optional<double> m_livePercent;
    qint64 m_batchStart = 0;
    qint64 m_liveElapsed = 0;
    std::unique_ptr<RangeTimer> m_child;
    qint64 m_referenceLength = 0;

    // Each measurement of the reference gets a new number; only the result of
    // the newest one is taken.
    quint64 m_referenceGeneration = 0;
    QFutureWatcher<ReferenceOutcome> m_referenceWatcher;
};
