/*
 * Hands documents to one low-priority thread, started on first use and stopped when the
 * application object is destroyed, whose event loop deletes them.
 */
#include "DocumentRelease.h"

#include <QCoreApplication>
#include <QTextDocument>
#include <QThread>

namespace {
QThread *releaseThread()
{
    static QThread *thread = [] {
        auto *started = new QThread;
        started->setObjectName(QStringLiteral("documentRelease"));
        started->start(QThread::LowestPriority);
        // Whatever is still queued when the program ends goes with it.
        QObject::connect(qApp, &QObject::destroyed, started, [started] {
            started->quit();
            started->wait();
        }, Qt::DirectConnection);
        return started;
    }();
    return thread;
}
} // namespace

void DocumentRelease::release(QTextDocument *document)
{
    if (!document)
        return;
    // Qt refuses to move an object that still has a parent to another thread.
    document->setParent(nullptr);
    document->moveToThread(releaseThread());
    // The deletion runs in the release thread's event loop, not here.
    document->deleteLater();
}
