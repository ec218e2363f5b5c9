#include "Batch.h"
#include "MachineSettings.h"
#include "NoteColumn.h"
#include "OffsetClock.h"
#include "RangeTimer.h"
#include "RangeTimerDisplay.h"
#include "TestEnvironment.h"
#include "ValueColumn.h"

#include <QApplication>
#include <QSignalSpy>
#include <QThreadPool>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

using M = MachineSettings;

// Parent and child ranges are written under this one machine key. A parent names its child by
// range key alone, so the two have to share the machine.
const QString Machine = QStringLiteral("0123456789abcdef0123456789abcdef");

// A range group written through the layout module; keys not given stay
// absent, so they read as their defaults.
struct RangeConfig
{
    // Two ranges in one test need different keys; with the same key, the second write would
    // replace the first range's settings.
    QString key = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    QString name = QStringLiteral("Range");
    QString channel = QStringLiteral("Bean");
    // With both conditions left at the batch boundary, the range covers the whole batch, which is
    // the starting point for many of the tests.
    int startCondition = M::BatchBoundary;
    int startValue = 0;
    // Counted in seconds, like minDuration, whereas measurements and the clock use milliseconds: a
    // skip of 90 reaches to batch time 90000.
    int skip = 0;
    QString startNote;
    int endCondition = M::BatchBoundary;
    int endValue = 0;
    QString endNote;
    int minDuration = 0;
    bool showRate = true;
    bool showPercent = false;
    bool showModifiedPercent = false;
    int mpMode = 0;
    // The key of another range, whose duration goes into the modified percentage according to
    // mpMode.
    QString mpRange;

    // Passes every field except the key to M::write, defaults included, and returns the group name
    // that the timer's constructor takes. It has to run before the timer is built, and for a child
    // range before its parent's timer is.
    QString write() const
    {
        const QString group = M::rangeGroup(Machine, key);
        M::write(group, M::RangeName, name);
        M::write(group, M::RangeChannel, channel);
        M::write(group, M::StartCondition, startCondition);
        M::write(group, M::StartValue, startValue);
        M::write(group, M::RangeSkip, skip);
        M::write(group, M::StartNote, startNote);
        M::write(group, M::EndCondition, endCondition);
        M::write(group, M::EndValue, endValue);
        M::write(group, M::EndNote, endNote);
        M::write(group, M::MinDuration, minDuration);
        M::write(group, M::ShowRate, showRate);
        M::write(group, M::ShowPercent, showPercent);
        M::write(group, M::ShowModifiedPercent, showModifiedPercent);
        M::write(group, M::ModifiedPercentMode, mpMode);
        M::write(group, M::ModifiedPercentRange, mpRange);
        return group;
    }
};

// A reference batch whose "Bean" rises linearly from 0 to `top` over
// `length` ms, with readings every `spacing` ms.
void fillRising(ValueColumn &column, qint64 length, double top, qint64 spacing)
{
    // The last reading lands on `length` only if `spacing` divides it, and a spacing of 0 would
    // loop forever. With a top of 500 over 600000 ms, the reading at 360000 is 300, the start
    // threshold used in the tests below.
    for (qint64 t = 0; t <= length; t += spacing)
        column.input(Measurement(t, top * double(t) / double(length)));
}

// A live session: a batch with a bean temperature and the note column, a
// session clock the test moves by hand, and a batch started at session time
// BatchStart.
struct LiveSession
{
    // Not zero on purpose: session time and batch time then differ by ten seconds, and mixing them
    // up shows in the durations.
    static constexpr qint64 BatchStart = 10000;

    qint64 now = 0;
    // The clock reads `now` through a captured this pointer, so a session must stay where it was
    // built; a copy would still follow the original's time.
    OffsetClock clock{[this] { return now; }};
    ValueColumn bean{QStringLiteral("Bean")};
    NoteColumn notes{QStringLiteral("Note")};
    // Declared after the columns it is given pointers to. Members are destroyed in reverse order,
    // so the batch goes before its columns do; the reference batch below follows the same rule.
    Batch live;
    ValueColumn referenceBean{QStringLiteral("Bean")};
    NoteColumn referenceNotes{QStringLiteral("Note")};
    // Empty, like the reference of a new session, until useReference().
    Batch reference;

    LiveSession()
    {
        live.addColumn(&bean);
        live.addColumn(&notes);
    }

    // A 600 s reference whose "Bean" rises from 0 to 500 (300 at 360 s, 400
    // at 480 s) with readings every `spacing` ms, and with a note column
    // when notes are given.
    void useReference(qint64 spacing, const QList<Note> &referenceNoteList = {})
    {
        // Call this before attach(), which is when the reference gets measured. A spacing of 1000
        // gives 601 readings and is quick, while 2 gives 300001 and keeps the measurement busy
        // long enough for the timing tests.
        fillRising(referenceBean, 600000, 500.0, spacing);
        reference.addColumn(&referenceBean);
        if (referenceNoteList.isEmpty())
            return;
        for (const Note &n : referenceNoteList)
            referenceNotes.input(n);
        reference.addColumn(&referenceNotes);
    }

    // Handing over the reference batch starts a measurement in the background, so the reference
    // half of the text is not final when this returns. Use settle() or a polling check before
    // comparing it.
    void attach(RangeTimer &timer)
    {
        timer.setClock(&clock);
        timer.setLiveBatch(&live);
        timer.setReferenceBatch(&reference);
    }

    // The clock is moved first, so that the timer sees no time passed at the start. The reset
    // tells it the batch's starting point in session time, and recordingChanged(true) is what
    // allows readings to start a range.
    void startBatch(RangeTimer &timer)
    {
        now = BatchStart;
        timer.receiveBatchReset(BatchStart);
        timer.recordingChanged(true);
    }

    // Batch time `t`: moves the clock there first.
    void measure(qint64 t, double value)
    {
        // The reading carries batch time while the clock holds session time, so the two are moved
        // together: a reading at 2000 puts the clock at 12000.
        now = BatchStart + t;
        bean.input(Measurement(t, value));
    }

    void note(qint64 t, const QString &text)
    {
        now = BatchStart + t;
        notes.input(Note(t, text));
    }
};

// Waits until every reference measurement has been handed back.
void settle()
{
    // Waiting for the pool finishes the workers, but their results still sit in this thread's
    // event queue. The first pass delivers them, and the second picks up anything posted while
    // they were being handled.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

class RangeTimerTest : public QObject
{
    Q_OBJECT

private:
    // A range over the whole batch whose modified percentage refers to the
    // range `mpRange` names; the range ChargeToDrop runs from the note
    // Charge to the note Drop. Batch 100 s; that range ran 20 s live and
    // 40 s in the 600 s reference (Charge at 60 s, Drop at 100 s).
    const QString ChargeToDrop = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    QString modifiedPercentageText(const QString &mpRange, int mode)
    {
        RangeConfig child;
        child.key = ChargeToDrop;
        child.startCondition = M::NoteText;
        child.startNote = QStringLiteral("Charge");
        child.endCondition = M::NoteText;
        child.endNote = QStringLiteral("Drop");
        child.write();
        RangeConfig config;
        config.showRate = false;
        config.showModifiedPercent = true;
        config.mpMode = mode;
        config.mpRange = mpRange;
        RangeTimer timer(config.write(), false);

        LiveSession session;
        session.useReference(1000, {Note(60000, QStringLiteral("Charge")),
                                    Note(100000, QStringLiteral("Drop"))});
        session.attach(timer);
        settle();

        session.startBatch(timer);
        session.note(30000, QStringLiteral("Charge"));
        session.note(50000, QStringLiteral("Drop"));
        session.now = LiveSession::BatchStart + 100000;
        timer.updateTimer();
        return timer.text();
    }

private Q_SLOTS:
    void init() { TestEnvironment::clearSettings(); }

    // Milliseconds become minutes and seconds by cutting off and not by rounding, so 999 ms is
    // still 0:00. Minutes do not roll over into hours: 3600000 ms reads 60:00.
    void durationText_data()
    {
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<QString>("expected");

        QTest::newRow("nothing") << qint64(0) << "0:00";
        QTest::newRow("seconds are padded") << qint64(9000) << "0:09";
        QTest::newRow("below a second") << qint64(999) << "0:00";
        QTest::newRow("minutes are not") << qint64(75000) << "1:15";
        QTest::newRow("ten minutes") << qint64(605000) << "10:05";
        QTest::newRow("an hour") << qint64(3600000) << "60:00";
    }

    void durationText()
    {
        QFETCH(qint64, duration);
        QFETCH(QString, expected);
        QCOMPARE(RangeTimer::durationText(duration), expected);
    }

    // Each step of a script is "m T V" (reading V at batch time T), "n T TEXT"
    // (note), "tick T" (the 100 ms refresh) or "stop T" (the batch ends).
    void conditions_data()
    {
        // The expected activity is the list of values that activeChanged delivers, so "1 0 1"
        // means started, ended and started again. An empty string means that no change was
        // signalled.
        QTest::addColumn<int>("startCondition");
        QTest::addColumn<int>("startValue");
        QTest::addColumn<int>("skip");
        QTest::addColumn<int>("endCondition");
        QTest::addColumn<int>("endValue");
        QTest::addColumn<int>("minDuration");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("activity");
        QTest::addColumn<QString>("liveDuration");

        const int batch = M::BatchBoundary;
        const int threshold = M::ThresholdValue;
        const int note = M::NoteText;

        // A crossing needs one reading below the threshold followed by one at or above it, so
        // 300.0 exactly counts. The start is at 2 s, and the tick at 5 s reads 0:03.
        QTest::newRow("rising to the threshold starts")
            << threshold << 300 << 0 << batch << 0 << 0 << "m 1000 299.5; m 2000 300.0; tick 5000"
            << "1" << "0:03";
        // The previous reading was already at 300, so there is nothing to cross.
        QTest::newRow("staying at the threshold does not")
            << threshold << 300 << 0 << batch << 0 << 0 << "m 1000 300.0; m 2000 300.0" << ""
            << "0:00";
        // With no earlier reading to compare with, 310 cannot be told from a value that was high
        // all along.
        QTest::newRow("the first reading never counts")
            << threshold << 300 << 0 << batch << 0 << 0 << "m 1000 310" << "" << "0:00";
        QTest::newRow("below the threshold does not")
            << threshold << 300 << 0 << batch << 0 << 0 << "m 1000 299.0; m 2000 299.9" << ""
            << "0:00";
        // The skip includes its last instant: a crossing at exactly 90000 ms is ignored, and the
        // next row starts at 90001.
        QTest::newRow("crossing at the end of the skip does not")
            << threshold << 300 << 90 << batch << 0 << 0 << "m 89000 299; m 90000 301" << ""
            << "0:00";
        QTest::newRow("crossing just after the skip does")
            << threshold << 300 << 90 << batch << 0 << 0 << "m 89000 299; m 90001 301" << "1"
            << "0:00";
        // The duration is fixed at the crossing, 62 s or 1:02, and the later tick at 70 s does not
        // stretch it.
        QTest::newRow("ends on the end threshold")
            << batch << 0 << 0 << threshold << 400 << 0
            << "m 1000 399; m 62000 401; tick 70000" << "1 0" << "1:02";
        // The crossing at 31 s comes before the 60 s minimum, so it is passed over and the range
        // keeps running.
        QTest::newRow("end threshold before the minimum duration")
            << batch << 0 << 0 << threshold << 400 << 60 << "m 30000 399; m 31000 401; tick 31000"
            << "1"
            << "0:31";
        // A passed-over crossing is not remembered. The value has to drop below 400 again, here to
        // 390, before the rise to 405 at 66 s can end the range.
        QTest::newRow("end threshold after the minimum duration")
            << batch << 0 << 0 << threshold << 400 << 60
            << "m 30000 399; m 31000 401; m 65000 390; m 66000 405" << "1 0" << "1:06";
        // The second run counts from its own start at 7 s, so the tick at 9 s reads 0:02 and does
        // not add the first run's two seconds.
        QTest::newRow("restarts on a later crossing")
            << threshold << 300 << 0 << threshold << 400 << 0
            << "m 1000 299; m 2000 301; m 3000 399; m 4000 401; m 5000 250; m 6000 299; "
               "m 7000 301; tick 9000"
            << "1 0 1" << "0:02";
        QTest::newRow("the end of the batch ends it")
            << batch << 0 << 0 << batch << 0 << 0 << "tick 30000; stop 45000" << "1 0"
            << "0:45";
        // Notes are matched by case: "charge" at 5 s is ignored, and the range starts with
        // "Charge" at 6 s.
        QTest::newRow("starts on its note only")
            << note << 0 << 0 << batch << 0 << 0 << "n 5000 charge; n 6000 Charge; tick 8000"
            << "1" << "0:02";
        QTest::newRow("end note before the minimum duration")
            << batch << 0 << 0 << note << 0 << 60 << "n 30000 Drop; tick 30000" << "1" << "0:30";
        // The minimum applies to notes as well: the "Drop" at 30 s is too early, and the one at 75
        // s ends the range.
        QTest::newRow("end note after the minimum duration")
            << batch << 0 << 0 << note << 0 << 60 << "n 30000 Drop; n 75000 Drop; tick 80000"
            << "1 0" << "1:15";
        QTest::newRow("a start condition that is none of the three never starts")
            << 7 << 0 << 0 << batch << 0 << 0 << "m 1000 100; tick 5000" << "" << "0:00";
    }

    void conditions()
    {
        QFETCH(int, startCondition);
        QFETCH(int, startValue);
        QFETCH(int, skip);
        QFETCH(int, endCondition);
        QFETCH(int, endValue);
        QFETCH(int, minDuration);
        QFETCH(QString, script);
        QFETCH(QString, activity);
        QFETCH(QString, liveDuration);

        // Both notes are filled in for every row, although just the note conditions look at them.
        // The rate is switched off so that the line begins with nothing but name and duration.
        RangeConfig config;
        config.startCondition = startCondition;
        config.startValue = startValue;
        config.skip = skip;
        config.startNote = QStringLiteral("Charge");
        config.endCondition = endCondition;
        config.endValue = endValue;
        config.endNote = QStringLiteral("Drop");
        config.minDuration = minDuration;
        config.showRate = false;
        RangeTimer timer(config.write(), false);
        LiveSession session;
        session.attach(timer);
        // Set up before the batch starts, because a range that begins at the batch boundary
        // signals its first change inside startBatch().
        QSignalSpy active(&timer, &RangeTimer::activeChanged);
        session.startBatch(timer);

        const QStringList steps = script.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString &step : steps) {
            // simplified() removes the space left after each semicolon; otherwise the first part
            // would be empty and the step would fall through to "stop". Splitting at spaces also
            // limits a note in a script to one word.
            const QStringList parts = step.simplified().split(QLatin1Char(' '));
            const qint64 t = parts.at(1).toLongLong();
            if (parts.at(0) == QLatin1String("m")) {
                session.measure(t, parts.at(2).toDouble());
            } else if (parts.at(0) == QLatin1String("n")) {
                session.note(t, parts.at(2));
            } else if (parts.at(0) == QLatin1String("tick")) {
                session.now = LiveSession::BatchStart + t;
                timer.updateTimer();
            } else {
                session.now = LiveSession::BatchStart + t;
                timer.recordingChanged(false);
            }
        }

        QStringList seen;
        for (const QList<QVariant> &signal : std::as_const(active))
            seen << (signal.at(0).toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(seen.join(QLatin1Char(' ')), activity);
        // The last signal has to agree with the timer's own state. An empty activity does not end
        // in "1", so it stands for inactive.
        QCOMPARE(timer.isActive(), activity.endsWith(QLatin1Char('1')));
        // Just the live half is compared. The reference half comes from the background
        // measurement, which this test does not wait for.
        QVERIFY2(timer.text().startsWith(QStringLiteral("Range: %1/").arg(liveDuration)),
                 qPrintable(timer.text()));
    }

    void nothingHappensWhileNotRecording()
    {
        RangeConfig config;
        config.startCondition = M::ThresholdValue;
        config.startValue = 300;
        RangeTimer timer(config.write(), false);
        LiveSession session;
        session.attach(timer);
        QSignalSpy active(&timer, &RangeTimer::activeChanged);
        // The values cross 300, but recording has not begun, so the timer must not start.
        session.measure(1000, 290);
        session.measure(2000, 310);
        QCOMPARE(active.count(), 0);

        // The last reading before the batch is the one the first crossing is
        // measured from.
        session.measure(3000, 295);
        // The reset keeps the last value, 295, so 305 counts as a crossing. Had it been forgotten,
        // 305 would be a first reading and could not start anything. The clock also goes back from
        // 13 s to 10 s here.
        session.startBatch(timer);
        session.measure(4000, 305);
        QCOMPARE(active.count(), 1);
    }

    // The empty reference holds a range over the whole batch, of no length:
    // no rate is measured in it, and none live before a reading is.
    void firstTextWithTheEmptyReferenceOfANewSession()
    {
        RangeConfig config;
        config.name = QStringLiteral("Development");
        RangeTimer timer(config.write(), false);
        LiveSession session;
        session.attach(timer);
        settle();
        QCOMPARE(timer.text(), QStringLiteral("Development: 0:00/0:00 | -/-"));

        session.startBatch(timer);
        session.now += 75000;
        timer.updateTimer();
        QCOMPARE(timer.text(), QStringLiteral("Development: 1:15/0:00 | -/-"));
    }

    void thresholdRangesAreNotFoundInTheEmptyReference_data()
    {
        QTest::addColumn<int>("startCondition");
        QTest::addColumn<int>("endCondition");
        QTest::newRow("start threshold") << int(M::ThresholdValue) << int(M::BatchBoundary);
        QTest::newRow("end threshold") << int(M::BatchBoundary) << int(M::ThresholdValue);
        QTest::newRow("start note") << int(M::NoteText) << int(M::BatchBoundary);
    }

    void thresholdRangesAreNotFoundInTheEmptyReference()
    {
        QFETCH(int, startCondition);
        QFETCH(int, endCondition);
        RangeConfig config;
        config.startCondition = startCondition;
        config.endCondition = endCondition;
        config.showPercent = true;
        RangeTimer timer(config.write(), false);
        LiveSession session;
        session.attach(timer);
        settle();
        QCOMPARE(timer.text(), QStringLiteral("Range: 0:00/- | -/- | -/-"));
    }

    void aNameIsShownAsTyped()
    {
        RangeConfig config;
        // The name contains %1, which chained QString::arg() calls would fill with a duration. No
        // reference batch has been attached, hence the dash after the slash.
        config.name = QStringLiteral("Dry %1 to %2");
        config.showRate = false;
        RangeTimer timer(config.write(), false);
        QCOMPARE(timer.text(), QStringLiteral("Dry %1 to %2: 0:00/-"));
    }

    void referenceFigures_data()
    {
        QTest::addColumn<int>("startCondition");
        QTest::addColumn<int>("endCondition");
        QTest::addColumn<QString>("expected");

        // Notes "Charge" at 60 s and "Drop" at 540 s.
        QTest::newRow("whole batch")
            << int(M::BatchBoundary) << int(M::BatchBoundary)
            << "Range: 0:00/10:00 | -/25.0 | -/100.0%";
        QTest::newRow("threshold to threshold")
            << int(M::ThresholdValue) << int(M::ThresholdValue)
            << "Range: 0:00/2:00 | -/25.0 | -/20.0%";
        QTest::newRow("note to note") << int(M::NoteText) << int(M::NoteText)
                                      << "Range: 0:00/8:00 | -/25.0 | -/80.0%";
        QTest::newRow("threshold to the batch end")
            << int(M::ThresholdValue) << int(M::BatchBoundary)
            << "Range: 0:00/4:00 | -/25.0 | -/40.0%";
    }

    void referenceFigures()
    {
        QFETCH(int, startCondition);
        QFETCH(int, endCondition);
        QFETCH(QString, expected);

        RangeConfig config;
        config.startCondition = startCondition;
        config.startValue = 300;
        config.startNote = QStringLiteral("Charge");
        config.endCondition = endCondition;
        config.endValue = 400;
        config.endNote = QStringLiteral("Drop");
        config.showPercent = true;
        RangeTimer timer(config.write(), false);

        LiveSession session;
        session.useReference(1000, {Note(60000, QStringLiteral("Charge")),
                                    Note(540000, QStringLiteral("Drop"))});
        session.attach(timer);
        settle();
        QCOMPARE(timer.text(), expected);
    }

    // A reference sampled sparsely joins up between its readings: its
    // rate between two crossings that fall between readings is measured on
    // the line through them.
    void aSparseReferenceHasItsRate_data()
    {
        QTest::addColumn<qint64>("spacing");
        for (const qint64 spacing : {1000, 10000, 15000, 30000})
            QTest::addRow("every %lld s", spacing / 1000) << spacing;
    }
    void aSparseReferenceHasItsRate()
    {
        QFETCH(qint64, spacing);
        RangeConfig config;
        config.startCondition = M::ThresholdValue;
        config.startValue = 305;
        config.endCondition = M::ThresholdValue;
        config.endValue = 395;
        RangeTimer timer(config.write(), false);
        LiveSession session;
        session.useReference(spacing);
        session.attach(timer);
        settle();
        // 305 at 366 s, 395 at 474 s: 90 degrees in 108 s, 25 per 30 s.
        QCOMPARE(timer.text(), QStringLiteral("Range: 0:00/1:48 | -/25.0"));
    }

    // Where the series has no value at an end of a range, its rate cannot
    // be measured and is not shown, in the reference and live; the
    // durations still are.
    void aRateWithoutValuesAtItsEndsIsNotShown()
    {
        RangeConfig config;
        config.startCondition = M::NoteText;
        config.startNote = QStringLiteral("Charge");
        config.endCondition = M::NoteText;
        config.endNote = QStringLiteral("Drop");
        RangeTimer timer(config.write(), false);
        LiveSession session;
        // The reference's unit was lost from 30 s to 90 s, over its Charge.
        for (qint64 t = 0; t <= 600000; t += 1000) {
            if (t > 30000 && t < 90000)
                session.referenceBean.markGap();
            else
                session.referenceBean.input(Measurement(t, 100.0 + t / 2000.0));
        }
        session.referenceNotes.input(Note(60000, QStringLiteral("Charge")));
        session.referenceNotes.input(Note(540000, QStringLiteral("Drop")));
        session.reference.addColumn(&session.referenceBean);
        session.reference.addColumn(&session.referenceNotes);
        session.attach(timer);
        settle();
        QCOMPARE(timer.text(), QStringLiteral("Range: 0:00/8:00 | -/-"));

        // Live, Charge comes before the first reading.
        session.startBatch(timer);
        session.note(2000, QStringLiteral("Charge"));
        session.measure(5000, 250.0);
        session.measure(45000, 290.0);
        session.note(45000, QStringLiteral("Drop"));
        QCOMPARE(timer.text(), QStringLiteral("Range: 0:43/8:00 | -/-"));
    }

    // A live figure is one measured on the range that runs or ran last: none
    // before the first batch, and none of an earlier batch once the range
    // starts again.
    void liveRateAndPercentages()
    {
        RangeConfig config;
        config.endCondition = M::NoteText;
        config.endNote = QStringLiteral("Drop");
        config.showPercent = true;
        RangeTimer timer(config.write(), false);
        LiveSession session;
        session.attach(timer);
        settle();
        QCOMPARE(timer.text(), QStringLiteral("Range: 0:00/- | -/- | -/-"));
        session.bean.input(Measurement(0, 200.0));
        session.startBatch(timer);
        QCOMPARE(timer.text(), QStringLiteral("Range: 0:00/- | -/- | -/-"));
        session.measure(30000, 230.0);
        session.measure(45000, 245.0);
        session.note(45000, QStringLiteral("Drop"));
        // 30 per 30 s up to the last reading before the end; the empty
        // reference has no note column, so the range is not found there.
        QCOMPARE(timer.text(), QStringLiteral("Range: 0:45/- | 30.0/- | 100.0%/-"));

        // After the end the share falls as the batch goes on: 45 s of 120 s.
        session.now = LiveSession::BatchStart + 120000;
        timer.updatePercentage();
        QCOMPARE(timer.text(), QStringLiteral("Range: 0:45/- | 30.0/- | 37.5%/-"));
        timer.recordingChanged(false);

        // The next batch on the same live batch (nothing cleared it).
        session.startBatch(timer);
        QCOMPARE(timer.text(), QStringLiteral("Range: 0:00/- | -/- | -/-"));
        session.now = LiveSession::BatchStart + 60000;
        timer.updateTimer();
        QCOMPARE(timer.text(), QStringLiteral("Range: 1:00/- | -/- | 100.0%/-"));
        session.measure(60000, 260.0);
        QCOMPARE(timer.text(), QStringLiteral("Range: 1:00/- | 30.0/- | 100.0%/-"));
        timer.recordingChanged(false);
        session.live.clear();
        QCOMPARE(timer.text(), QStringLiteral("Range: 0:00/- | -/- | -/-"));
    }

    // A reference figure is one measured on the reference shown: one that the
    // reference loaded next does not give is "-", not the figure before.
    void referenceFiguresAreThoseOfTheReferenceShown()
    {
        RangeConfig config;
        config.showPercent = true;
        RangeTimer timer(config.write(), false);
        LiveSession session;
        session.useReference(1000);
        session.attach(timer);
        settle();
        QCOMPARE(timer.text(), QStringLiteral("Range: 0:00/10:00 | -/25.0 | -/100.0%"));

        // No profile: the reference is emptied, and holds the range with no length.
        session.reference.clear();
        settle();
        QCOMPARE(timer.text(), QStringLiteral("Range: 0:00/0:00 | -/- | -/-"));
    }

    // Clearing the live batch zeroes the figures of a range that ended. One
    // that runs while the batch being roasted is cleared goes on from where
    // it began, as the batch timer does: only what was measured on the
    // readings cleared goes.
    void clearingTheLiveBatchZeroesWhatEnded()
    {
        RangeConfig whole;
        whole.showPercent = true;
        RangeConfig early;
        early.key = QStringLiteral("eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee");
        early.name = QStringLiteral("Early");
        early.endCondition = M::NoteText;
        early.endNote = QStringLiteral("Drop");
        early.showPercent = true;
        RangeTimer running(whole.write(), false);
        RangeTimer ended(early.write(), false);
        LiveSession session;
        session.attach(running);
        session.attach(ended);
        settle();
        session.startBatch(running);
        session.startBatch(ended);
        session.note(15000, QStringLiteral("Drop"));
        session.now = LiveSession::BatchStart + 20000;
        running.updateTimer();
        ended.updatePercentage();
        QCOMPARE(running.text(), QStringLiteral("Range: 0:20/0:00 | -/- | 100.0%/-"));
        QCOMPARE(ended.text(), QStringLiteral("Early: 0:15/- | -/- | 75.0%/-"));

        session.live.clear();
        QCOMPARE(running.text(), QStringLiteral("Range: 0:20/0:00 | -/- | 100.0%/-"));
        QVERIFY(running.isActive());
        QCOMPARE(ended.text(), QStringLiteral("Early: 0:00/- | -/- | -/-"));
        session.now += 10000;
        running.updateTimer();
        QCOMPARE(running.text(), QStringLiteral("Range: 0:30/0:00 | -/- | 100.0%/-"));

        // Between batches every range has ended.
        running.recordingChanged(false);
        session.live.clear();
        QCOMPARE(running.text(), QStringLiteral("Range: 0:00/0:00 | -/- | -/-"));
    }

    // Substitute divides by the batch with the child's live time swapped for its reference time:
    // 100 / (100 - 20 + 40) is 83.3%, and 600 / (600 - 40 + 40) is 100%. Exclude leaves the child
    // out: 100 / 80 is 125%, and 600 / 560 is 107.1%.
    void modifiedPercentage_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");

        // Batch 100 s; the child range (Charge to Drop) ran 20 s live and
        // 40 s in the 600 s reference (Charge at 60 s, Drop at 100 s).
        QTest::newRow("substitute")
            << int(RangeSettings::Substitute) << "Range: 1:40/10:00 | 83.3%/100.0%";
        QTest::newRow("exclude") << int(RangeSettings::Exclude)
                                 << "Range: 1:40/10:00 | 125.0%/107.1%";
        // An unknown mode falls back to the plain live share of the batch and leaves the reference
        // side blank, without even a dash.
        QTest::newRow("any other mode") << 5 << "Range: 1:40/10:00 | 100.0%/";
    }

    void modifiedPercentage()
    {
        QFETCH(int, mode);
        QFETCH(QString, expected);
        QCOMPARE(modifiedPercentageText(ChargeToDrop, mode), expected);
    }

    // The reference range names a group: one that is no plain name is
    // ignored with a warning, as no reference range is.
    void aReferenceRangeThatIsNoPlainNameIsIgnored()
    {
        const QString withoutReference = modifiedPercentageText(QString(), RangeSettings::Substitute);
        QCOMPARE(modifiedPercentageText(ChargeToDrop, RangeSettings::Substitute),
                 QStringLiteral("Range: 1:40/10:00 | 83.3%/100.0%"));
        const QString path = ChargeToDrop + QLatin1Char('/');
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("mpRange holds the key \"" + path
                                                              + "\", which is no plain name"));
        QCOMPARE(modifiedPercentageText(path, RangeSettings::Substitute), withoutReference);
    }

    void aLateChildReferenceRefreshesTheParentLine()
    {
        // The child's reference measurement is slow (a long, finely sampled
        // series); the parent's is instant, so the child's result arrives
        // last and the parent's line must follow it.
        RangeConfig child;
        child.key = QStringLiteral("cccccccccccccccccccccccccccccccc");
        child.startCondition = M::ThresholdValue;
        child.startValue = 300;
        child.write();
        RangeConfig config;
        config.channel.clear();
        config.showRate = false;
        config.showModifiedPercent = true;
        config.mpMode = RangeSettings::Exclude;
        config.mpRange = child.key;
        RangeTimer timer(config.write(), false);

        LiveSession session;
        session.useReference(2);
        session.attach(timer);
        // 600 s of 600 s less the child's 240 s.
        QTRY_COMPARE_WITH_TIMEOUT(timer.text(), QStringLiteral("Range: 0:00/10:00 | -/166.7%"),
                                  10000);
    }

    void theLatestOfTwoQuickReferenceLoadsWins()
    {
        RangeConfig config;
        config.startCondition = M::ThresholdValue;
        config.startValue = 300;
        config.showRate = false;
        RangeTimer timer(config.write(), false);
        LiveSession session;

        // The first reference is slow to measure and crosses at 360 s; the
        // second is quick and crosses at 6 s.
        session.useReference(2);
        session.attach(timer);
        // Replaces the data while the first measurement may still be running. The new series
        // climbs to 500 in 10 s, crosses 300 at 6 s and leaves 4 s to the end, hence 0:04.
        session.referenceBean.clear();
        fillRising(session.referenceBean, 10000, 500.0, 100);
        timer.updateReferenceDuration();

        settle();
        QCOMPARE(timer.text(), QStringLiteral("Range: 0:00/0:04"));
        // Gives a late result from the first load a chance to arrive. If the timer accepted it,
        // the text would change to 4:00, the 240 s left after the old crossing.
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(50);
        QCOMPARE(timer.text(), QStringLiteral("Range: 0:00/0:04"));
    }

    void aTimerGoneBeforeItsResultIsSafe()
    {
        RangeConfig config;
        config.startCondition = M::ThresholdValue;
        config.startValue = 300;
        LiveSession session;
        session.useReference(2);
        {
            // Destroyed as soon as the measurement has been started, while the session outside the
            // scope lives on. The result then has no receiver and has to be dropped.
            RangeTimer timer(config.write(), false);
            session.attach(timer);
        }
        // The reference may change while the measurement still runs.
        session.referenceBean.clear();
        // Lets the worker finish and delivers whatever it posted. The test has no comparison; it
        // passes if nothing crashes on the missing timer or the cleared column.
        settle();
    }

    void childTextIsBuiltButOnlyTheParentsIsShown()
    {
        RangeConfig child;
        child.key = QStringLiteral("dddddddddddddddddddddddddddddddd");
        child.name = QStringLiteral("Child");
        child.write();
        RangeConfig config;
        config.name = QStringLiteral("Parent");
        config.showModifiedPercent = true;
        config.mpRange = child.key;
        RangeTimer timer(config.write(), false);
        RangeTimerDisplay display(&timer);
        // Connected before attach(), so that the texts sent while the session is being set up are
        // captured too.
        QSignalSpy texts(&timer, &RangeTimer::textChanged);
        LiveSession session;
        session.attach(timer);
        settle();
        // Without this, the loop below would pass on an empty list and prove nothing about whose
        // text was sent.
        QVERIFY(texts.count() > 0);
        for (const QList<QVariant> &signal : std::as_const(texts))
            QVERIFY(signal.at(0).toString().startsWith(QStringLiteral("Parent: ")));
        QCOMPARE(display.text(), timer.text());
    }

    void displayShowsTheNameAsTyped()
    {
        RangeConfig config;
        // Holds two traps at once: a label that detects its format would treat the tags as markup,
        // and arg() would replace %1. Plain text format and an untouched name are both needed.
        config.name = QStringLiteral("<b>Dry</b> %1");
        RangeTimer timer(config.write(), false);
        RangeTimerDisplay display(&timer);
        LiveSession session;
        session.attach(timer);
        session.startBatch(timer);
        session.now += 3000;
        timer.updateTimer();
        QVERIFY2(display.text().startsWith(QStringLiteral("<b>Dry</b> %1: ")), qPrintable(display.text()));
        QCOMPARE(display.textFormat(), Qt::PlainText);
    }

    void displayFollowsTextAndActivity()
    {
        RangeConfig config;
        RangeTimer timer(config.write(), false);
        RangeTimerDisplay display(&timer);
        // The display starts blank and fills with the first text change after it was created,
        // although the timer has a line from construction on.
        QVERIFY(display.text().isEmpty());
        QCOMPARE(display.font().weight(), QFont::Normal);

        LiveSession session;
        session.attach(timer);
        session.startBatch(timer);
        // Bold marks a running range. This one starts with the batch, so startBatch() alone
        // switches the font, and the end of recording switches it back.
        QCOMPARE(display.font().weight(), QFont::Bold);
        session.now += 3000;
        timer.updateTimer();
        QCOMPARE(display.text(), timer.text());
        timer.recordingChanged(false);
        QCOMPARE(display.font().weight(), QFont::Normal);
    }
};

int main(int argc, char **argv)
{
    // Constructed before the application object and destroyed after it, so its setup is in place
    // by the time QApplication starts. A full QApplication is needed because the display tests
    // create widgets.
    TestEnvironment environment;
    QApplication app(argc, argv);
    RangeTimerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_rangetimer.moc"
