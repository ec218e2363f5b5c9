/*
 * Shows one recorded batch in a report window and passes its roast log on. The constructor posts
 * the request; its refresh signal runs showDetails, which shows the page and enables saving and
 * loading if a log came with it. Both actions read the log from the request when triggered and
 * report the outcome in the status bar.
 */
#include "BatchDetailsReport.h"

#include "Batch.h"
#include "BatchDetailsRequest.h"
#include "Roaster.h"
#include "RoastingWindow.h"
#include "RoastingWindowTracker.h"
#include "UnkeptBatchQuestion.h"

#include <QAction>
#include <QBuffer>
#include <QFileDialog>
#include <QKeySequence>
#include <QPushButton>
#include <QSaveFile>
#include <QStatusBar>
#include <QtDebug>

BatchDetailsReport::BatchDetailsReport(const QUrl &url)
    : ReportWindow({QStringLiteral("BatchDetailsReport"), QStringLiteral("Batch Details"),
                    tr("Batch Details - Quirel"), false})
{
    m_saveProfile = new QAction(tr("&Save Profile"), this);
    m_saveProfile->setObjectName(QStringLiteral("saveProfile"));
    m_saveProfile->setShortcut(QKeySequence::Save);
    insertFileAction(m_saveProfile);

    m_loadPlan = new QPushButton(tr("Load as Roasting Plan"));
    m_loadPlan->setObjectName(QStringLiteral("loadAsRoastingPlan"));
    addControl(m_loadPlan);

    // Nothing to pass on before the roast log is in.
    m_saveProfile->setEnabled(false);
    // A disabled action ignores its shortcut as well, so the save key does nothing until
    // showDetails enables it.
    m_loadPlan->setEnabled(false);

    m_request = new BatchDetailsRequest(url);
    keepRequest(m_request);
    // Connected before post(), so that no refresh can go by unheard.
    connect(m_request, &BatchDetailsRequest::refresh, this, &BatchDetailsReport::showDetails);
    connect(m_loadPlan, &QPushButton::clicked, this, &BatchDetailsReport::loadAsRoastingPlan);
    connect(m_saveProfile, &QAction::triggered, this, &BatchDetailsReport::saveProfile);
    m_request->post();
}

void BatchDetailsReport::showDetails()
{
    showHtml(m_request->html());
    const bool hasRoastLog = !m_request->profileXml().isEmpty();
    m_saveProfile->setEnabled(hasRoastLog);
    m_loadPlan->setEnabled(hasRoastLog);
    if (!hasRoastLog)
        statusBar()->showMessage(tr("This batch has no stored roast log."));
}

// loadBatch is reached only with a log, a window that has a roaster, and consent from
// UnkeptBatchQuestion, which needs that roaster and so comes after it.
void BatchDetailsReport::loadAsRoastingPlan()
{
    const QByteArray document = m_request->profileXml();
    if (document.isEmpty())
        return;
    RoastingWindow *target = RoastingWindowTracker::lastActive();
    if (!target || !target->roaster()) {
        statusBar()->showMessage(tr("No roasting window is open to load the plan into."));
        return;
    }
    if (!UnkeptBatchQuestion::allowsLoad(target->roaster(), this)) {
        statusBar()->showMessage(tr("The plan was not loaded: the roasting window keeps its unrecorded batch."));
        return;
    }
    // The data is set before opening, as QBuffer requires. The buffer ends with this method, so
    // loadBatch must be done reading when it returns.
    QBuffer buffer;
    buffer.setData(document);
    buffer.open(QIODevice::ReadWrite);
    buffer.seek(0);
    target->roaster()->loadBatch(&buffer, m_request->fileName());
    // The result of the load is read from the reference batch: an empty refusal means the plan was
    // taken.
    if (const QString refusal = target->roaster()->referenceBatch()->loadRefusal(); !refusal.isEmpty()) {
        statusBar()->showMessage(tr("The plan was not loaded: %1").arg(refusal));
        return;
    }
    statusBar()->showMessage(tr("Plan loaded into %1.").arg(target->windowTitle()));
}

void BatchDetailsReport::saveProfile()
{
    const QByteArray document = m_request->profileXml();
    if (document.isEmpty())
        return;
    const QString fileName = QFileDialog::getSaveFileName(this, tr("Save Quirel XML file"));
    if (fileName.isEmpty())
        return;
    // Whole or not at all: a failed write leaves any earlier file as it was.
    QSaveFile file(fileName);
    // The checks stop at the first failure: if only 4096 of 5000 bytes were written, commit() is
    // skipped and the temporary file goes with the QSaveFile object.
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size() || !file.commit()) {
        qDebug().noquote() << "Profile not saved to" << fileName << ":" << file.errorString();
        statusBar()->showMessage(tr("The profile could not be saved to %1.").arg(fileName));
        return;
    }
    statusBar()->showMessage(tr("Profile saved to %1.").arg(fileName));
}
