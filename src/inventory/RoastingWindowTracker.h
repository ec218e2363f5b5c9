#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class RoastingWindow;

// Knows which roasting window was active last, so that a plan goes to the
// machine the operator worked at, not to whichever window Qt lists first.
class RoastingWindowTracker : public QObject
{
    Q_OBJECT

public:
    // Starts watching window activations, once per program run.
    static void ensureWatching();

    // The open roasting window activated most recently; without any
    // activation seen, the first open one. Null when none is open.
    static RoastingWindow *lastActive();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    RoastingWindowTracker();
    static RoastingWindowTracker *instance();

    QList<QPointer<RoastingWindow>> m_activated; // most recent last
};
