/*
 * Saves the batches named by UnkeptBatchQuestion::lostByEnding() as files without asking anyone.
 * For each batch writeAll() opens a new file, writes the roast log from the session or the record
 * window, and keeps the path only if everything was written. A failure is logged and the loop goes
 * on with the next batch. The paths are added to a list in the settings, which takeUntold() hands
 * out and removes.
 */
#include "UnkeptBatchRescue.h"

#include "MachineSettings.h"
#include "NewBatchWindow.h"
#include "Roaster.h"
#include "UnkeptBatchQuestion.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QtDebug>

namespace {

using Unkept = UnkeptBatchQuestion::Unkept;

// Settings key of the list of paths that writeAll() extends and takeUntold() empties.
const char *const UntoldKey = "unkeptBatchLogs";
// Files of one stamp and name before the folder counts as unwritable.
constexpr int MaxAttempts = 1000;
constexpr int MaxNameLength = 40;

// A machine name is the operator's text: in a file name only its ASCII
// letters, digits, '-' and '_' survive, the rest runs together as one '_'.
QString safeName(const QString &text)
{
    // "Röster 2 (links)" becomes "R_ster_2_links_" in the loop, and "R_ster_2_links" once the ends
    // are trimmed.
    QString safe;
    for (const QChar c : text) {
        // The bound of 128 comes first because isLetterOrNumber() also accepts letters such as
        // "é".
        const bool kept = c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'));
        if (kept)
            safe.append(c);
        else if (!safe.endsWith(QLatin1Char('_')))
            safe.append(QLatin1Char('_'));
        // Each pass adds at most one character, so the length stops at exactly 40.
        if (safe.size() >= MaxNameLength)
            break;
    }
    while (safe.startsWith(QLatin1Char('_')))
        safe.remove(0, 1);
    while (safe.endsWith(QLatin1Char('_')))
        safe.chop(1);
    // An empty name, or one made only of replaced characters, ends up here.
    return safe.isEmpty() ? QStringLiteral("batch") : safe;
}

// Null when a record window has no session; machineName() then gives an empty name and the file is
// called "batch".
const Roaster *sessionOf(const Unkept &batch)
{
    return batch.roaster ? batch.roaster : batch.record->roaster();
}

QString machineName(const Unkept &batch)
{
    const Roaster *roaster = sessionOf(batch);
    return roaster ? MachineSettings::read(MachineSettings::machineGroup(roaster->key()),
                                           MachineSettings::MachineName, MachineSettings::Default::Shown)
                   : QString();
}

// The roast log into the open file; why it is not there whole, or nothing.
QString writeDocument(QFile &file, const Unkept &batch)
{
    if (batch.roaster)
        return batch.roaster->saveLiveBatch(&file);
    const QByteArray document = batch.record->roastLog();
    // A short write counts as a failure too, not only the -1 of an error.
    if (file.write(document) != document.size())
        return file.errorString();
    return {};
}

// A new file named after the stamp and the machine, never one that exists.
bool openNew(QFile &file, const QDir &folder, const QString &base)
{
    // The names tried are base.xml, base-2.xml, base-3.xml and so on. Two batches of one machine
    // share the stamp, so the second gets "-2".
    for (int attempt = 1; attempt <= MaxAttempts; ++attempt) {
        const QString name = attempt == 1 ? base + QStringLiteral(".xml")
                                          : QStringLiteral("%1-%2.xml").arg(base).arg(attempt);
        file.setFileName(folder.filePath(name));
        // NewOnly makes the check and the creation one step: an existing file makes open() fail
        // and is never overwritten.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        if (!file.exists())
            return false; // not taken, so not writable
    }
    return false;
}

QString describe(Unkept::Kind kind)
{
    switch (kind) {
    case Unkept::BeingRoasted:
        return QStringLiteral("being roasted");
    case Unkept::Ended:
        return QStringLiteral("ended and kept nowhere");
    case Unkept::InRecordWindow:
        return QStringLiteral("in its record window, not saved");
    case Unkept::SaveUnanswered:
        break;
    }
    return QStringLiteral("saved without an answer");
}

} // namespace

QString UnkeptBatchRescue::folder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("unkept-batches"));
}

QStringList UnkeptBatchRescue::writeAll()
{
    const QList<Unkept> lost = UnkeptBatchQuestion::lostByEnding();
    if (lost.isEmpty())
        return {};
    const QDir target(folder());
    // mkpath() also succeeds when the folder is already there.
    if (!QDir().mkpath(target.path())) {
        qWarning().noquote() << "Ending: no folder" << target.path() << "for the" << lost.size()
                             << "batches kept nowhere; they are lost";
        return {};
    }
    // Taken once, so all files of one ending carry the same stamp. It has no colons, which Windows
    // does not allow in file names.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss"));
    QStringList written;
    for (const Unkept &batch : lost) {
        const QString machine = machineName(batch);
        QFile file;
        if (!openNew(file, target, stamp + QLatin1Char('_') + safeName(machine))) {
            qWarning().noquote() << "Ending: the batch" << describe(batch.kind) << "on" << machine
                                 << "could not be written into" << target.path() << ":" << file.errorString();
            continue;
        }
        QString problem = writeDocument(file, batch);
        // QFile buffers its writes, so a full disk may show only at the flush. The error text is
        // read before close(), which can reset it.
        if (problem.isEmpty() && !file.flush())
            problem = file.errorString();
        file.close();
        if (!problem.isEmpty()) {
            file.remove(); // no half a roast log
            qWarning().noquote() << "Ending: the batch" << describe(batch.kind) << "on" << machine
                                 << "could not be written to" << file.fileName() << ":" << problem;
            continue;
        }
        qWarning().noquote() << "Ending: the batch" << describe(batch.kind) << "on" << machine
                             << "was written to" << file.fileName();
        written.append(file.fileName());
    }
    if (!written.isEmpty()) {
        QSettings settings;
        // Appended to what is stored, so the paths of two endings with no takeUntold() between
        // them are both kept.
        settings.setValue(QLatin1String(UntoldKey),
                          settings.value(QLatin1String(UntoldKey)).toStringList() + written);
        // Written out at once, because the program is ending and may not reach a later write.
        settings.sync();
    }
    return written;
}

QStringList UnkeptBatchRescue::takeUntold()
{
    QSettings settings;
    const QStringList untold = settings.value(QLatin1String(UntoldKey)).toStringList();
    // Removed as it is read, so a second call returns an empty list. The files themselves stay.
    if (!untold.isEmpty())
        settings.remove(QLatin1String(UntoldKey));
    return untold;
}
