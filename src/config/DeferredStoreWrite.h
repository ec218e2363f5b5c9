#pragma once

#include <QObject>
#include <QTimer>

#include <memory>

class QSettings;

// Lets a burst of page edits reach the settings file in one write.
//
// Every store object of the process shares one parsed copy of the file, so a
// value set through the store object held here is seen at once by every
// other store object, the roasting session's included. The file itself is
// written a short while after the last edit, and never later than a second
// after the first edit not yet written, however fast edits follow (a held-down
// spin box key); also when the configuration window closes and when the
// application quits. Opening any other store object
// meanwhile writes the file with the held values too (that is how the store
// opens), so an edit is never lost to another write and never read stale.
//
// The held object lives on the application's thread only; elsewhere, and
// without an application object, there is no deferral and edits are written
// at once.
class DeferredStoreWrite : public QObject
{
    Q_OBJECT

public:
    static constexpr int WriteDelayMs = 400;
    static constexpr int LongestWaitMs = 1000;

    // The application's deferral, made on first use; null where there is none.
    static DeferredStoreWrite *instance();
    // Writes whatever edits are held; does nothing when there is no deferral.
    static void flushPending();
    // The store object holding edits, for a read on the application's thread
    // that would otherwise open its own and so write the file early; null
    // when nothing is held. The reader closes every group it opens on it.
    static QSettings *heldStore();

    ~DeferredStoreWrite() override;

    // The store object an edit is set through; call edited() after setting.
    QSettings &store();
    // Starts the wait for the file write again, within the longest wait.
    void edited();
    // Writes the held edits to the file now and lets the store object go.
    void flush();
    bool isHolding() const { return m_store != nullptr; }

private:
    explicit DeferredStoreWrite(QObject *application);

    std::unique_ptr<QSettings> m_store;
    QTimer m_pause;    // restarted by every edit
    QTimer m_deadline; // from the first edit not yet written
};
