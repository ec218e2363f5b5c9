#pragma once

#include <QCoreApplication>
#include <QList>

#include <memory>

class NewBatchWindow;
class QWidget;
class Roaster;

// The one question asked before a batch kept nowhere would be lost: by a
// load, a Clear, the end of its roasting session or the end of the program.
// Which batches count is decided here for every one of those paths.
class UnkeptBatchQuestion
{
    Q_DECLARE_TR_FUNCTIONS(UnkeptBatchQuestion)

public:
    // A batch that ending the program now would lose.
    struct Unkept
    {
        enum Kind { BeingRoasted, Ended, InRecordWindow, SaveUnanswered };
        Kind kind;
        Roaster *roaster = nullptr;       // the session's live batch, or
        NewBatchWindow *record = nullptr; // the batch a record window is saving
    };
    // Every live session's batch being roasted or ended and kept nowhere, and
    // every batch in a record window that is not saved yet, its save sent or
    // not: once the program ends, no answer can come.
    static QList<Unkept> lostByEnding();

    // Each is true when nothing would be lost or the operator agrees to lose
    // it; `parent` carries the question.
    // A load clears an ended batch; a batch being roasted stays.
    static bool allowsLoad(const Roaster *roaster, QWidget *parent);
    // Clear empties the live batch, also while it is being roasted.
    static bool allowsClear(const Roaster *roaster, QWidget *parent);
    // Letting go of this share of a session ends the session when it is the
    // last one. `replacing`: another session takes its place (Roast Coffee),
    // else a window over it closes.
    static bool allowsDropping(const std::shared_ptr<Roaster> &share, bool replacing, QWidget *parent);
    // The program ends: every session and every record window.
    static bool allowsQuit(QWidget *parent);
    // A record window closes: its batch not saved yet is lost unless its
    // session still holds it.
    static bool allowsClosingRecord(const NewBatchWindow *record, QWidget *parent);

    // Whether closing this window ends the program: it is the last window
    // that keeps the program running, closed from within the event loop.
    static bool closeEndsProgram(const QWidget *closing);
    // Whether any window keeps the program running.
    static bool anyWindowOpen();

    // While one exists, the end of the program is agreed (or forced by a
    // signal, which cannot ask): the windows closing for it ask nothing more.
    class EndAgreed
    {
    public:
        EndAgreed();
        ~EndAgreed();
        EndAgreed(const EndAgreed &) = delete;
        EndAgreed &operator=(const EndAgreed &) = delete;
    };
};
