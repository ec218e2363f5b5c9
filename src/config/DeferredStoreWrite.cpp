/*
 * Collects settings edits in one held store object and writes them together. An edit goes through
 * store() and then edited(), which runs two single-shot timers; whichever fires first calls
 * flush(), as do quitting and destruction. After a flush there is no held object until store()
 * makes the next.
 */
#include "DeferredStoreWrite.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QPointer>
#include <QSettings>
#include <QThread>

namespace {

// A store object writes its changes on the next pass of the event loop by
// itself; held here, it writes when the owner says so.
class HeldStore : public QSettings
{
protected:
    bool event(QEvent *event) override
    {
        // QSettings posts itself this event after a change and syncs on receiving it; swallowing
        // it leaves the moment to flush().
        if (event->type() == QEvent::UpdateRequest)
            return true;
        return QSettings::event(event);
    }
};

// Turns null when the application deletes its child, so no stale pointer remains.
QPointer<DeferredStoreWrite> s_instance;

} // namespace

DeferredStoreWrite *DeferredStoreWrite::instance()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return nullptr;
    if (!s_instance)
        s_instance = new DeferredStoreWrite(application);
    return s_instance;
}

void DeferredStoreWrite::flushPending()
{
    if (s_instance && QThread::currentThread() == s_instance->thread())
        s_instance->flush();
}

QSettings *DeferredStoreWrite::heldStore()
{
    if (!s_instance || QThread::currentThread() != s_instance->thread())
        return nullptr;
    return s_instance->m_store.get();
}

DeferredStoreWrite::DeferredStoreWrite(QObject *application) : QObject(application)
{
    for (QTimer *timer : {&m_pause, &m_deadline}) {
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, &DeferredStoreWrite::flush);
    }
    m_pause.setInterval(WriteDelayMs);
    m_deadline.setInterval(LongestWaitMs);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            &DeferredStoreWrite::flush);
}

DeferredStoreWrite::~DeferredStoreWrite()
{
    flush();
}

QSettings &DeferredStoreWrite::store()
{
    if (!m_store)
        m_store = std::make_unique<HeldStore>();
    return *m_store;
}

void DeferredStoreWrite::edited()
{
    m_pause.start();
    // Left running when active: edits every 100 ms keep pushing m_pause back, yet the write comes
    // 1000 ms after the first.
    if (!m_deadline.isActive())
        m_deadline.start();
}

void DeferredStoreWrite::flush()
{
    m_pause.stop();
    m_deadline.stop();
    if (!m_store)
        return;
    // Must precede status(), which then reports how the write went.
    m_store->sync();
    // The file is replaced whole or not at all; a refusal must not pass unseen.
    if (m_store->status() != QSettings::NoError)
        qWarning().noquote() << "The settings could not be written to" << m_store->fileName();
    m_store.reset();
}
