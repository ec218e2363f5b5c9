#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

// Lets a window repaint at most once per period. Qt asks a window to
// repaint (QEvent::UpdateRequest) once per pass of the event loop in which
// anything in it changed; with a fast sample interval that is every tick.
// A request that comes sooner than the period after the last repaint is
// held, the changed regions add up, and one repaint shows them all when the
// period is over.
class UpdateThrottle : public QObject
{
    Q_OBJECT

public:
    UpdateThrottle(QWidget *window, int period);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void release();

    QWidget *m_window; // watched, and the parent of this throttle
    int m_period;      // ms
    QElapsedTimer m_sinceRepaint;
    QTimer m_heldRequest;
    bool m_releasing = false;
};
