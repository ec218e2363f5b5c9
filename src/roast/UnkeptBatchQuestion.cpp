/*
 * Decides which batches exist only in a session or an unsaved record window, and asks the operator
 * before one of them is dropped. Each of the "allows" functions first returns true for the cases
 * that lose nothing, then passes the batch's kind and a consequence to askOne(), which adds the
 * matching sentence and opens the box through ask(). Dropping a session, quitting and closing a
 * record window also consult the shared count s_endAgreed and ask nothing while it is above zero;
 * load and clear do not look at it. The window checks at the end share keepsProgramRunning(), so
 * both judge a window by the same rule.
 */
#include "UnkeptBatchQuestion.h"

#include "NewBatchWindow.h"
#include "Roaster.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QWindow>
#include <QtDebug>

#include <algorithm>
#include <optional>

namespace {

using Unkept = UnkeptBatchQuestion::Unkept;

// A count rather than a flag, so that EndAgreed objects may overlap: with two alive it is 2, and
// the end of one leaves 1, still agreed. It has no lock, so it belongs to the GUI thread.
int s_endAgreed = 0;

// Qt's own rule for the windows whose close ends the program with the last
// of them: primary windows, not the dialogs, menus and tips over them.
bool keepsProgramRunning(const QWidget *widget)
{
    // A hidden window does not count, so a closing window has to be judged while it is still
    // visible.
    if (!widget->isWindow() || !widget->isVisible() || !widget->testAttribute(Qt::WA_QuitOnClose))
        return false;
    const Qt::WindowType type = widget->windowType();
    if (type == Qt::ToolTip || type == Qt::Popup)
        return false;
    // A window with a transient parent belongs to another window. One without a native handle
    // counts as primary.
    const QWindow *handle = widget->windowHandle();
    return !(handle && handle->transientParent());
}

QString whatIsLost(Unkept::Kind kind)
{
    // Without a default label the compiler can warn when a new kind is not handled here.
    switch (kind) {
    case Unkept::BeingRoasted:
        return UnkeptBatchQuestion::tr("A batch is being roasted and has not been recorded nor saved to a file.");
    case Unkept::Ended:
        return UnkeptBatchQuestion::tr("The batch that ended has not been recorded nor saved to a file.");
    case Unkept::InRecordWindow:
        return UnkeptBatchQuestion::tr("The batch in the batch record window has not been saved yet.");
    case Unkept::SaveUnanswered:
        break;
    }
    return UnkeptBatchQuestion::tr("A batch is being saved to the database, and no answer has come yet.");
}

// A null roaster reads as None, so callers may pass one. Only the two session kinds come from
// here; the record window kinds are chosen by the callers.
std::optional<Unkept::Kind> unkeptKind(const Roaster *roaster)
{
    switch (roaster ? roaster->unkeptBatch() : Roaster::UnkeptBatch::None) {
    case Roaster::UnkeptBatch::BeingRoasted:
        return Unkept::BeingRoasted;
    case Roaster::UnkeptBatch::Ended:
        return Unkept::Ended;
    case Roaster::UnkeptBatch::None:
        break;
    }
    return std::nullopt;
}

// `what` would be lost by `action` (both said in the question, the action
// also in the log); true when the operator discards it.
bool ask(QWidget *parent, const QString &what, const QString &consequence, const QString &question,
         const char *action)
{
    // The arg() with three texts fills all markers in one pass, so a "%2" inside one of the texts
    // stays as it is.
    QMessageBox box(QMessageBox::Question, UnkeptBatchQuestion::tr("Discard Batch - Quirel"),
                    QStringLiteral("%1 %2\n\n%3").arg(what, consequence, question),
                    QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setTextFormat(Qt::PlainText);
    // Enter keeps the batch, as does Escape: any result but Discard counts as cancelled.
    box.setDefaultButton(QMessageBox::Cancel);
    const bool discard = box.exec() == QMessageBox::Discard;
    qInfo().noquote() << "Batch kept nowhere:"
                      << (discard ? QStringLiteral("discarded by the operator on %1").arg(QLatin1String(action))
                                  : QStringLiteral("kept: %1 cancelled").arg(QLatin1String(action)));
    return discard;
}

bool askOne(QWidget *parent, Unkept::Kind kind, const QString &consequence, const char *action)
{
    return ask(parent, whatIsLost(kind), consequence, UnkeptBatchQuestion::tr("Discard the batch?"), action);
}

} // namespace

// Each entry has exactly one of its two pointers set, and the rescue code picks its source by
// that. One session with an ended batch and one record window awaiting an answer give two entries,
// the session first.
QList<Unkept> UnkeptBatchQuestion::lostByEnding()
{
    QList<Unkept> lost;
    for (Roaster *roaster : Roaster::sessions()) {
        if (const std::optional<Unkept::Kind> kind = unkeptKind(roaster))
            lost.append({*kind, roaster, nullptr});
    }
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // While its session lives, a batch handed to a record window counts
        // as kept by that window, not by the session.
        if (auto *record = qobject_cast<NewBatchWindow *>(widget); record && record->holdsUnsavedBatch())
            lost.append({record->awaitsSaveAnswer() ? Unkept::SaveUnanswered : Unkept::InRecordWindow, nullptr,
                         record});
    }
    return lost;
}

bool UnkeptBatchQuestion::allowsLoad(const Roaster *roaster, QWidget *parent)
{
    // An empty optional also differs from Ended, so a null roaster, a session with nothing unkept
    // and a batch being roasted all pass without a question.
    if (unkeptKind(roaster) != Unkept::Ended)
        return true;
    return askOne(parent, Unkept::Ended, tr("Loading now clears it from the roasting window for good."), "load");
}

bool UnkeptBatchQuestion::allowsClear(const Roaster *roaster, QWidget *parent)
{
    const std::optional<Unkept::Kind> kind = unkeptKind(roaster);
    if (!kind)
        return true;
    return askOne(parent, *kind, tr("Clearing now removes it from the roasting window for good."), "clear");
}

// The caller's own pointer is the one share counted, which is why it comes by reference: a copy
// made for the call would raise use_count() to 2, and the last share would pass unasked.
bool UnkeptBatchQuestion::allowsDropping(const std::shared_ptr<Roaster> &share, bool replacing, QWidget *parent)
{
    // Another window or the launch window holds the session on.
    if (s_endAgreed > 0 || !share || share.use_count() > 1)
        return true;
    const std::optional<Unkept::Kind> kind = unkeptKind(share.get());
    if (!kind)
        return true;
    return replacing ? askOne(parent, *kind,
                              tr("Roasting on the newly chosen roaster ends the session it belongs to, and "
                                 "the batch is lost for good."),
                              "roast coffee")
                     : askOne(parent, *kind,
                              tr("Closing this window ends the roasting session it belongs to, and the batch "
                                 "is lost for good."),
                              "close");
}

bool UnkeptBatchQuestion::allowsQuit(QWidget *parent)
{
    if (s_endAgreed > 0)
        return true;
    const QList<Unkept> lost = lostByEnding();
    if (lost.isEmpty())
        return true;
    // A single batch is described by its kind; from two on, only their number is given.
    if (lost.size() == 1)
        return askOne(parent, lost.first().kind, tr("Quitting now loses it for good."), "quit");
    return ask(parent, tr("%1 batches have not been recorded nor saved to a file yet.").arg(lost.size()),
               tr("Quitting now loses them for good."), tr("Discard the batches?"), "quit");
}

bool UnkeptBatchQuestion::allowsClosingRecord(const NewBatchWindow *record, QWidget *parent)
{
    if (s_endAgreed > 0 || !record->holdsUnsavedBatch())
        return true;
    // The ended batch stays with its session, so closing the window loses nothing. A record
    // without a session goes on to the question.
    if (const Roaster *session = record->roaster(); session && session->holdsEndedBatchOf(record))
        return true;
    return askOne(parent, record->awaitsSaveAnswer() ? Unkept::SaveUnanswered : Unkept::InRecordWindow,
                  tr("Closing this window loses it for good."), "closing its record window");
}

bool UnkeptBatchQuestion::closeEndsProgram(const QWidget *closing)
{
    // Outside the event loop (a test driving windows) Qt ends nothing.
    if (!QGuiApplication::quitOnLastWindowClosed() || QThread::currentThread()->loopLevel() == 0
        || !keepsProgramRunning(closing))
        return false;
    // Kept in a local because each call to topLevelWidgets() returns a new list, and both
    // iterators must come from the same one.
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::none_of(windows.cbegin(), windows.cend(), [closing](const QWidget *widget) {
        // The closing window is still visible here and would otherwise count as one that remains.
        return widget != closing && keepsProgramRunning(widget);
    });
}

bool UnkeptBatchQuestion::anyWindowOpen()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), keepsProgramRunning);
}

UnkeptBatchQuestion::EndAgreed::EndAgreed()
{
    ++s_endAgreed;
}

UnkeptBatchQuestion::EndAgreed::~EndAgreed()
{
    --s_endAgreed;
}
