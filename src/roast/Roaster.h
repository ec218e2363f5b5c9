#pragma once

#include "DeviceFactory.h"
#include "Note.h"
#include "OffsetClock.h"

#include <QAction>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class Batch;
class BatchTranslator;
class Channel;
class ComponentModel;
class Device;
class DeviceStatus;
class GraphModel;
class MultiBatchModel;
class NewBatchWindow;
class NoteColumn;
class QIODevice;
class QSettings;
class RangeTimer;
class SeriesNames;
class TimerIndicatorModel;

// The roasting session of one configured machine. It reads the machine's
// configuration once, when it is built, and wires the whole acquisition and
// logging graph: devices, the processing chain of every channel, indicators,
// controls, graphs, the live and the reference batch with their table and
// their alignment, the note column, the operator's buttons, the sample timer
// and the range timers. Every roasting window of the machine shows the same
// session.
class Roaster : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qlonglong liveTranslation READ liveTranslation WRITE setLiveTranslation
                   NOTIFY liveTranslationChanged)

public:
    explicit Roaster(const QString &key);
    // The session, batch and cooling clocks read `timeSource` instead of the
    // session's own timer, so a test can drive time. The source is read from
    // device reader threads too.
    Roaster(const QString &key, OffsetClock::TimeSource timeSource);
    ~Roaster() override;

    QString key() const { return m_key; }
    OffsetClock *batchClock() { return &m_batchClock; }
    OffsetClock *coolingClock() { return &m_coolingClock; }
    QList<ComponentModel *> indicators() const { return m_indicators; }
    QList<ComponentModel *> controls() const { return m_controls; }
    QList<ComponentModel *> graphs() const { return m_graphs; }
    QList<RangeTimer *> rangeTimers() const { return m_rangeTimers; }
    MultiBatchModel *model() const { return m_model.get(); }
    Batch *referenceBatch() const { return m_referenceBatch.get(); }
    QString title() const { return m_title; }
    // Which devices are lost and reconnecting, or back.
    DeviceStatus *deviceStatus() const { return m_deviceStatus; }
    // Why the reference batch shows less than its file holds; empty when it
    // was read whole.
    QString referenceProblem() const { return m_referenceProblem; }
    int databaseId() const { return m_databaseId; }
    qint64 liveTranslation() const { return m_liveTranslation; }

    // The batch record window that receives the batch start and end; it
    // reads as null once that window is gone.
    QObject *newBatchWindow() const { return m_newBatchWindow; }
    void setNewBatchWindow(QObject *window);

    // Writes the live batch as a roast-log document; returns why it was not
    // written whole, or nothing. A document that could not be made is not
    // written at all.
    QString saveLiveBatch(QIODevice *device) const;
    // The live batch was written to a file in full: it is kept.
    void markLiveBatchKept();
    // A record window closes; `keptBatch` when it stored the batch it was
    // handed or wrote it to a file. The ended batch handed to it and lost
    // with it is unkept again.
    void recordWindowClosed(const QObject *window, bool keptBatch);
    // Whether the session still holds the ended batch handed to `record`, so
    // that closing that window leaves the batch here.
    bool holdsEndedBatchOf(const QObject *record) const;
    // What the session would lose were its live batch cleared or the session
    // ended now: a batch being roasted, or an ended batch that went into no
    // file and to no record window that still holds it.
    enum class UnkeptBatch { None, BeingRoasted, Ended };
    UnkeptBatch unkeptBatch() const;
    // Every session alive in the process, oldest first: what ending the
    // program would end.
    static QList<Roaster *> sessions();
    // Whether the batch running or last ended goes to a record window, and
    // how to record the next one; empty when there is nothing to tell.
    QString recordNotice() const { return m_recordNotice; }
    // A button's note text with "%N" replaced by the press count and "%B" by
    // the letter of the current batch ("A" for the first, "@" before it).
    QString expandNoteText(QString text, int count) const;

public Q_SLOTS:
    void startBatch();
    void endBatch();
    void batchStarted();
    void batchEnded();
    void loadBatch(QIODevice *d = nullptr, const QString &title = QString());
    void clearAll();
    void setLiveTranslation(qlonglong t);
    void translateImmediately();
    void resetTranslation();
    void setTableResolution(qlonglong skip);

Q_SIGNALS:
    void batchTimeReset(qlonglong t);
    void tick(qlonglong t);
    void recordingChanged(bool r);
    void newRecordingTime(qlonglong t);
    void raiseRequest();
    void liveTranslationChanged(qlonglong t);
    void windowTitleChanged(const QString &title);
    void referenceProblemChanged(const QString &text);
    void recordNoticeChanged(const QString &text);

private Q_SLOTS:
    void takeSample();

private:
    struct AxisKeys
    {
        const MachineSettings::IntKey *minimum;
        const MachineSettings::IntKey *maximum;
        const MachineSettings::IntKey *tickInterval;
    };

    void build();
    void addGraph(const QSettings &machine, const QList<AxisKeys> &ranges,
                  const std::function<void(GraphModel *)> &ownSettings);
    void buildDevices();
    void buildChannelChain(Device *device, Channel *channel, const DeviceFactory::ChannelPlan &plan,
                           SeriesNames &names);
    void buildButtons();
    void buildTranslator();
    void buildRangeTimers();
    void addEndNote();
    void pressButton(QAction *button, const QString &noteText);
    // The live batch was cleared: what waited for the next batch goes in.
    void beginNextBatch();
    // The registered batch record window, while it can still take a batch.
    NewBatchWindow *recordWindow() const;
    void followTranslation(int t);
    void colourReferenceSeries();
    // Why the reference shows less than its file held; empty when it was
    // read whole.
    QString partReadNotice() const;
    void setReferenceProblem(const QString &text);
    void setRecordNotice(const QString &text);
    void tellEndedBatchUnkept();
    template <typename T>
    T *own(T *object);

    QString m_key;
    QElapsedTimer m_sessionTimer;
    OffsetClock m_sessionClock;
    OffsetClock m_batchClock;
    OffsetClock m_coolingClock;
    QAction m_startBatchAction;
    QAction m_endBatchAction;
    QList<ComponentModel *> m_indicators; // owned
    QList<ComponentModel *> m_controls;   // owned
    QList<ComponentModel *> m_graphs;     // owned
    QList<RangeTimer *> m_rangeTimers;    // owned
    std::unique_ptr<Batch> m_liveBatch;
    std::unique_ptr<Batch> m_referenceBatch;
    std::unique_ptr<MultiBatchModel> m_model;
    QList<Device *> m_devices; // owned
    DeviceStatus *m_deviceStatus = nullptr; // child
    QPointer<QObject> m_newBatchWindow;
    bool m_recording = false;
    int m_batchCount = 0;
    qint64 m_batchStart = 0;
    qint64 m_lastTick = 0;
    int m_databaseId = 0;
    qint64 m_liveTranslation = 0;
    QString m_title;
    QString m_referenceProblem;
    std::unique_ptr<BatchTranslator> m_translator;
    QTimer m_sampleTimer;

    TimerIndicatorModel *m_timerModel = nullptr; // first of m_indicators
    QString m_batchTimestamp; // local start time of the last batch
    NoteColumn *m_noteColumn = nullptr;          // one of m_chain
    // The live batch still holds a batch that has ended; the next Start
    // begins on cleared columns.
    bool m_holdsEndedBatch = false;
    // The ended batch went to a record window or into a file.
    bool m_endedBatchKept = false;
    // The record window the ended batch was handed to, while that is all
    // that keeps it.
    QPointer<QObject> m_endedBatchRecord;
    // The record window the ended batch was handed to, while the live batch
    // holds that batch.
    QPointer<QObject> m_handedBatchRecord;
    QString m_recordNotice;
    // Button notes pressed after End, for the batch that comes next.
    QList<Note> m_notesForNextBatch;
    // Transformers, time adjusters, live columns and button actions.
    std::vector<std::unique_ptr<QObject>> m_chain;
};
