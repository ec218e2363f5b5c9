/*
 * Drives the timer model by a clock the tests set by hand and checks the texts it emits, then the
 * widget that shows them. Each test builds a machine, a session on its key, and takes the timer
 * from the session's roaster. setNow moves the clock in milliseconds, but the counting texts
 * follow when update() is called, so the two go in that order. Batches are started through the
 * roaster or directly on the model. Signal spies tell an emitted text from one that merely stayed
 * the same.
 */
#include "Application.h"
#include "AuxLabel.h"
#include "Batch.h"
#include "MachineSettings.h"
#include "Note.h"
#include "RangeTimer.h"
#include "RangeTimerDisplay.h"
#include "Roaster.h"
#include "ScalingLabel.h"
#include "SplitterSizes.h"
#include "TestEnvironment.h"
#include "TestMachine.h"
#include "TestSession.h"
#include "TimerDisplay.h"
#include "TimerIndicatorModel.h"
#include "ValueColumn.h"

#include <QBuffer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QtTest>

namespace {

using M = MachineSettings;

// Relies on the timer being the first of the roaster's indicators; the cast gives null if another
// type stands there.
TimerIndicatorModel *timerOf(const TestSession &session)
{
    return qobject_cast<TimerIndicatorModel *>(session.roaster()->indicators().first());
}

// With nothing emitted yet the result is a null text, which fails a comparison with any time
// instead of reading past the end of the spy.
QString lastText(const QSignalSpy &spy)
{
    return spy.isEmpty() ? QString() : spy.last().first().toString();
}

// The four time lines below the batch time, left to right.
QList<AuxLabel *> timeLines(TimerDisplay *display)
{
    // findChildren follows the object tree, so the places are fixed by how the display builds its
    // children: 0 is the translation, 1 the end, 2 the remaining time and 3 the cooling.
    QList<AuxLabel *> lines = display->findChildren<AuxLabel *>();
    lines.removeFirst(); // the caption
    return lines;
}

} // namespace

class TimerIndicatorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before every test function and every data row, so no settings carry over
    // from one to the next.
    void init() { TestEnvironment::clearSettings(); }

    void formatTime_data();
    void formatTime();
    void batchTimeCountsWholeSeconds();
    void withoutReferenceRemainingRunsNegative();
    void referenceAndTranslationShiftTheEnd();
    void startWhileCountingKeepsTheClock();
    void startAfterClearedBatchDoesNotRepeatZero();
    void coolingCountdown();
    void lateTickEndsCoolingAtZero();
    void displayWithoutRanges();
    void displayWithRanges();
    void displayFollowsItsModel();
};

void TimerIndicatorTest::formatTime_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00:00";
    QTest::newRow("cooling") << qint64(240) << "04:00";
    // There is no hour field: 3725 s is 62 × 60 + 5.
    QTest::newRow("over an hour") << qint64(3725) << "62:05";
    // The sign goes in front of the time formed from the absolute value: 75 s is 1 min 15 s.
    // Dividing the negative number would put a sign on both parts.
    QTest::newRow("negative") << qint64(-75) << "-01:15";
    // Here the minutes are 0 and cannot carry the sign, yet it must show.
    QTest::newRow("negative second") << qint64(-1) << "-00:01";
    QTest::newRow("three-digit minutes") << qint64(6000) << "100:00";
}

void TimerIndicatorTest::formatTime()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(TimerIndicatorModel::formatTime(seconds), text);
}

void TimerIndicatorTest::batchTimeCountsWholeSeconds()
{
    TestMachine machine;
    TestSession session(machine.key());
    TimerIndicatorModel *timer = timerOf(session);
    QSignalSpy batch(timer, &TimerIndicatorModel::batchTextChanged);
    session.setNow(10000);
    session.roaster()->startBatch();
    // 999 ms after the start is still second 0, so the text is unchanged and nothing is emitted.
    // One millisecond more completes the first second.
    session.setNow(10999);
    timer->update();
    QCOMPARE(batch.count(), 0);
    session.setNow(11000);
    timer->update();
    QCOMPARE(lastText(batch), QStringLiteral("00:01"));
    timer->update();
    QCOMPARE(batch.count(), 1); // an unchanged second emits nothing
    // 6000 s after the start is 100 minutes, which no longer fits two digits.
    session.setNow(10000 + 6000 * 1000);
    timer->update();
    QCOMPARE(timer->batchText(), QStringLiteral("100:00"));
}

void TimerIndicatorTest::withoutReferenceRemainingRunsNegative()
{
    TestMachine machine;
    TestSession session(machine.key());
    TimerIndicatorModel *timer = timerOf(session);
    // Without a loaded profile the expected end is 0, so the remaining time is 0 minus the elapsed
    // time and goes below zero from the first second on.
    QCOMPARE(timer->endText(), QStringLiteral("00:00"));
    QSignalSpy remaining(timer, &TimerIndicatorModel::remainingTextChanged);
    session.roaster()->startBatch();
    session.setNow(1000);
    timer->update();
    QCOMPARE(lastText(remaining), QStringLiteral("-00:01"));
    session.setNow(2000);
    timer->update();
    QCOMPARE(lastText(remaining), QStringLiteral("-00:02"));
}

void TimerIndicatorTest::referenceAndTranslationShiftTheEnd()
{
    TestMachine machine;
    TestSession session(machine.key());
    TimerIndicatorModel *timer = timerOf(session);
    Batch profile;
    ValueColumn bean(QStringLiteral("Bean"));
    profile.addColumn(&bean);
    bean.input(Measurement(0, 100));
    bean.input(Measurement(725500, 420)); // 12:05.5
    QBuffer buffer;
    // The profile goes through its XML form and is read back from memory, the way a saved batch
    // would be loaded. The buffer has to be open for reading before loadBatch.
    buffer.setData(profile.toXml());
    buffer.open(QIODevice::ReadOnly);
    // Created before the load, because the load itself emits the new end.
    QSignalSpy end(timer, &TimerIndicatorModel::endTextChanged);
    session.roaster()->loadBatch(&buffer, QStringLiteral("profile"));
    // The last reading of the profile, at 725.5 s, sets the end; the half second is dropped: 725 s
    // is 12:05.
    QCOMPARE(lastText(end), QStringLiteral("12:05"));

    QSignalSpy translation(timer, &TimerIndicatorModel::translationTextChanged);
    timer->setTranslation(-1500); // truncated toward zero: -1 s
    QCOMPARE(lastText(translation), QStringLiteral("-00:01"));
    QCOMPARE(lastText(end), QStringLiteral("12:04"));
    // No batch is running, so nothing has elapsed and the remaining time equals the shifted end.
    QCOMPARE(timer->remainingText(), QStringLiteral("12:04"));
    // Every call emits all three, also unchanged.
    timer->setTranslation(-1500);
    QCOMPARE(translation.count(), 2);
}

void TimerIndicatorTest::startWhileCountingKeepsTheClock()
{
    TestMachine machine;
    TestSession session(machine.key());
    TimerIndicatorModel *timer = timerOf(session);
    timer->startBatch();
    session.setNow(5000);
    // Ignored while a batch is counting, and so is the reset after it. If either took hold at 5000
    // ms, the text below would be 00:00 instead of 00:05.
    timer->startBatch();
    timer->resetBatch();
    timer->update();
    QCOMPARE(timer->batchText(), QStringLiteral("00:05"));
    timer->stopBatch();
    // Once counting has stopped, the reset does set the text to 00:00.
    timer->resetBatch();
    QCOMPARE(timer->batchText(), QStringLiteral("00:00"));
    // Resuming goes on from the clock without resetting it.
    session.setNow(9000);
    timer->resumeBatch();
    // The reset cleared the text but not the start time, so at 9000 ms the batch shows 9 s. The 4
    // s between stop and resume are included.
    QCOMPARE(timer->batchText(), QStringLiteral("00:09"));
}

void TimerIndicatorTest::startAfterClearedBatchDoesNotRepeatZero()
{
    TestMachine machine;
    TestSession session(machine.key());
    TimerIndicatorModel *timer = timerOf(session);
    QSignalSpy batch(timer, &TimerIndicatorModel::batchTextChanged);
    session.roaster()->startBatch();
    QCOMPARE(batch.count(), 0); // elapsed is 0 already
    session.setNow(65000);
    timer->update();
    // The batch ends with 01:05 on show, so the next start has a text to replace. The spy is then
    // emptied, and whatever it holds afterwards comes from that start.
    session.roaster()->endBatch();
    batch.clear();
    // Started again without a clear of its own: 00:00 at once.
    timer->startBatch();
    QCOMPARE(lastText(batch), QStringLiteral("00:00"));
}

void TimerIndicatorTest::coolingCountdown()
{
    TestMachine machine;
    TestSession session(machine.key());
    TimerIndicatorModel *timer = timerOf(session);
    QSignalSpy cooling(timer, &TimerIndicatorModel::coolingTextChanged);
    session.roaster()->startBatch();
    session.setNow(300000);
    // Ending the batch starts a countdown of 240 s and emits its first text at once, without an
    // update().
    session.roaster()->endBatch();
    QCOMPARE(lastText(cooling), QStringLiteral("04:00"));
    session.setNow(301000);
    timer->update();
    // 1 s of 240 has passed, leaving 239 s.
    QCOMPARE(lastText(cooling), QStringLiteral("03:59"));
    // A new batch during cooling counts while the countdown goes on.
    session.roaster()->startBatch();
    session.setNow(302000);
    timer->update();
    // The countdown still runs from the end of the first batch, 302 − 300 = 2 s ago, while the new
    // batch counts from its own start at 301 s.
    QCOMPARE(lastText(cooling), QStringLiteral("03:58"));
    QCOMPARE(timer->batchText(), QStringLiteral("00:01"));
    session.setNow(300000 + 240000);
    timer->update();
    QCOMPARE(lastText(cooling), QStringLiteral("00:00"));
    // At zero the countdown is over. The count is kept to show that an update 160 s later emits
    // nothing more and does not run into negative times.
    const int shown = int(cooling.count());
    session.setNow(300000 + 400000);
    timer->update();
    QCOMPARE(cooling.count(), shown);
}

void TimerIndicatorTest::lateTickEndsCoolingAtZero()
{
    TestMachine machine;
    TestSession session(machine.key());
    TimerIndicatorModel *timer = timerOf(session);
    QSignalSpy cooling(timer, &TimerIndicatorModel::coolingTextChanged);
    // Stopping starts the cooling even though no batch was started; the clock stands at 0.
    timer->stopBatch();
    // The first update comes 1.5 s after the 240 s are over. The text has to end at 00:00, not at
    // -00:01, and it has to be emitted although no update fell on zero itself.
    session.setNow(241500);
    timer->update();
    QCOMPARE(lastText(cooling), QStringLiteral("00:00"));
    QCOMPARE(timer->coolingText(), QStringLiteral("00:00"));
}

void TimerIndicatorTest::displayWithoutRanges()
{
    TestMachine machine;
    TestSession session(machine.key());
    // createDisplay leaves the widget to its caller, so the test holds it in a unique_ptr.
    std::unique_ptr<QWidget> widget(timerOf(session)->createDisplay());
    auto *display = qobject_cast<TimerDisplay *>(widget.get());
    QVERIFY(display);
    // A child of a hidden window is not visible either, so without show() the check on the
    // splitter would prove nothing.
    display->show();
    QVERIFY(!display->findChild<QSplitter *>()->isVisible());
    // Without ranges the scroll area is not created at all, whereas the splitter exists and is
    // hidden.
    QVERIFY(!display->findChild<QScrollArea *>());
    QCOMPARE(display->findChildren<AuxLabel *>().first()->text(), QStringLiteral("Timer"));
    const QList<AuxLabel *> lines = timeLines(display);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0)->toolTip(), QStringLiteral("Profile translation"));
    QCOMPARE(lines.at(1)->toolTip(), QStringLiteral("Expected end time"));
    QCOMPARE(lines.at(2)->toolTip(), QStringLiteral("Expected time remaining"));
    QCOMPARE(lines.at(3)->toolTip(), QStringLiteral("Cooling timer"));
}

void TimerIndicatorTest::displayWithRanges()
{
    TestMachine machine;
    // Twelve ranges are more than the 120 pixels set below can show, which forces the scroll area
    // to scroll. Each range starts at a note text of its own, N0 to N11.
    for (int i = 0; i < 12; ++i) {
        const QString range = machine.addRange(QStringLiteral("Range %1").arg(i));
        TestMachine::set(range, QLatin1String(M::StartCondition.name), M::NoteText);
        TestMachine::set(range, QLatin1String(M::StartNote.name), QStringLiteral("N%1").arg(i));
    }
    // Built after the ranges are in the machine, since the display and the roaster are expected to
    // have them from the start.
    TestSession session(machine.key());
    std::unique_ptr<QWidget> widget(timerOf(session)->createDisplay());
    auto *display = qobject_cast<TimerDisplay *>(widget.get());
    auto *splitter = display->findChild<QSplitter *>();
    QCOMPARE(splitter->count(), 2);
    QCOMPARE(givenSplitterSizes(splitter), (QList<int>{200, 400}));
    auto *scrollArea = display->findChild<QScrollArea *>();
    QCOMPARE(scrollArea->findChildren<RangeTimerDisplay *>().size(), 12);

    display->resize(400, 120);
    display->show();
    // Scroll bar values mean something once the window is exposed and laid out; the position is
    // first checked to be at the top.
    QVERIFY(QTest::qWaitForWindowExposed(display));
    QCOMPARE(scrollArea->verticalScrollBar()->value(), 0);
    // The last range starts: it is scrolled into view.
    RangeTimer *last = session.roaster()->rangeTimers().last();
    last->recordingChanged(true);
    // N11 is the start note of the twelfth range, as the numbers begin at 0.
    last->receiveNewNote(Note(0, QStringLiteral("N11")));
    QVERIFY(last->isActive());
    QVERIFY(scrollArea->verticalScrollBar()->value() > 0);

    const QByteArray state = display->saveState();
    // Moves the splitter away from the saved state, so that restoreState has something to undo.
    // The sizes are read again below to show that 500 and 100 are gone.
    splitter->setSizes({500, 100});
    QVERIFY(display->restoreState(state));
    QCOMPARE(display->saveState(), state);
    QVERIFY(givenSplitterSizes(splitter) != (QList<int>{500, 100}));
}

void TimerIndicatorTest::displayFollowsItsModel()
{
    TestMachine machine;
    TestSession session(machine.key());
    TimerIndicatorModel *timer = timerOf(session);
    timer->setTranslation(-61000);
    session.roaster()->startBatch();
    session.setNow(3000);
    timer->update();

    // The display is created while the model is already at 00:03, to show which texts it takes
    // over and which wait for the next signal.
    std::unique_ptr<QWidget> widget(timer->createDisplay());
    auto *display = qobject_cast<TimerDisplay *>(widget.get());
    auto *batchTime = display->findChild<ScalingLabel *>();
    QList<AuxLabel *> lines = timeLines(display);
    // The batch time and cooling start at 00:00, the others at the model's texts.
    QCOMPARE(batchTime->text(), QStringLiteral("00:00"));
    // The translation is taken from the model when the display is built: -61 s.
    QCOMPARE(lines.at(0)->text(), QStringLiteral("-01:01"));
    QCOMPARE(lines.at(3)->text(), QStringLiteral("00:00"));

    session.setNow(4000);
    timer->update();
    // The next full second emits, and the label catches up from 00:00 to 00:04.
    QCOMPARE(batchTime->text(), QStringLiteral("00:04"));
    // End 0, shifted by -61 s, less 4 s elapsed: -65 s.
    QCOMPARE(lines.at(2)->text(), QStringLiteral("-01:05"));
    session.roaster()->endBatch();
    QCOMPARE(lines.at(3)->text(), QStringLiteral("04:00"));
}

QUIREL_APPLICATION_TEST_MAIN(TimerIndicatorTest)
#include "tst_timerindicator.moc"
