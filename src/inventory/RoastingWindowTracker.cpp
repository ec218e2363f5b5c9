/*
 * An event filter on the application object records each activation of a roasting window, and
 * lastActive() searches that record from its newest end. Activations before the first call that
 * creates the tracker go unseen, so ensureWatching() belongs ahead of them.
 */
#include "RoastingWindowTracker.h"

#include "RoastingWindow.h"

#include <QApplication>
#include <QEvent>

RoastingWindowTracker::RoastingWindowTracker() : QObject(qApp)
{
    qApp->installEventFilter(this);
}

RoastingWindowTracker *RoastingWindowTracker::instance()
{
    static QPointer<RoastingWindowTracker> tracker;
    // The application owns the tracker and deletes it; the QPointer then reads null instead of
    // dangling.
    if (!tracker && qApp)
        tracker = new RoastingWindowTracker;
    return tracker;
}

void RoastingWindowTracker::ensureWatching()
{
    instance();
}

bool RoastingWindowTracker::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::WindowActivate) {
        if (auto *window = qobject_cast<RoastingWindow *>(watched)) {
            // Removing before appending keeps one entry per window: with A, B listed, activating A
            // leaves B, A.
            m_activated.removeAll(QPointer<RoastingWindow>(window));
            // Destroyed windows have become null pointers and go here.
            m_activated.removeAll(QPointer<RoastingWindow>());
            m_activated.append(window);
        }
    }
    return QObject::eventFilter(watched, event);
}

RoastingWindow *RoastingWindowTracker::lastActive()
{
    if (RoastingWindowTracker *tracker = instance()) {
        for (auto it = tracker->m_activated.crbegin(); it != tracker->m_activated.crend(); ++it) {
            if (*it && !(*it)->isHidden())
                return *it;
        }
    }
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *widget : windows) {
        auto *window = qobject_cast<RoastingWindow *>(widget);
        if (window && !window->isHidden())
            return window;
    }
    return nullptr;
}
