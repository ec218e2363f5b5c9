/*
 * An event filter on the window passes or swallows its update requests, and release() sends a
 * swallowed one again when the single-shot timer ends.
 */
#include "UpdateThrottle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

UpdateThrottle::UpdateThrottle(QWidget *window, int period)
    : QObject(window), m_window(window), m_period(period)
{
    m_heldRequest.setSingleShot(true);
    m_heldRequest.setTimerType(Qt::PreciseTimer);
    connect(&m_heldRequest, &QTimer::timeout, this, &UpdateThrottle::release);
    window->installEventFilter(this);
}

bool UpdateThrottle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::UpdateRequest || m_releasing)
        return false;
    if (m_heldRequest.isActive())
        return true;
    // The first request passes at once, as no repaint has been timed yet.
    if (!m_sinceRepaint.isValid() || m_sinceRepaint.elapsed() >= m_period) {
        m_sinceRepaint.start();
        return false;
    }
    m_heldRequest.start(int(m_period - m_sinceRepaint.elapsed()));
    return true;
}

void UpdateThrottle::release()
{
    m_sinceRepaint.start();
    // sendEvent() runs through this same filter; the flag lets the request reach the window.
    m_releasing = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
    m_releasing = false;
}
