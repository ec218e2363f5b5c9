/*
 * Lets a load proceed without asking when there is no roaster or no unkept batch; otherwise the
 * operator decides.
 */
#include "UnkeptBatchQuestion.h"

#include "Roaster.h"

#include <QMessageBox>
#include <QtDebug>

bool UnkeptBatchQuestion::allowsLoad(const Roaster *roaster, QWidget *parent)
{
    if (!roaster || !roaster->holdsUnkeptBatch())
        return true;
    // Cancel is the default button and also the result of Escape, so only an explicit Discard
    // gives up the batch.
    const auto answer = QMessageBox::question(
        parent, tr("Discard Batch - Quirel"),
        tr("The batch that ended has not been recorded nor saved to a file. Loading now clears it "
           "from the roasting window for good.\n\nDiscard the batch?"),
        QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel);
    const bool discard = answer == QMessageBox::Discard;
    qInfo() << "Unrecorded batch" << (discard ? "discarded by the operator" : "kept: load cancelled");
    return discard;
}
