#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <memory>

class Batch;
class Device;
class NoteColumn;
class Roaster;
class ValueColumn;

// A Roaster whose clocks read a time the test sets, with its sample timer
// stopped, so every tick comes from the test.
class TestSession
{
public:
    explicit TestSession(const QString &machineKey);
    ~TestSession();

    Roaster *roaster() const { return m_roaster.get(); }
    std::shared_ptr<Roaster> shared() const { return m_roaster; }

    qint64 now() const { return m_now->load(); }
    void setNow(qint64 ms) { m_now->store(ms); }
    // Sets the time and runs one sample tick at it.
    void tickAt(qint64 ms);
    // Hands a reading stamped `ms` to a device channel (devices in
    // configuration order), then ticks at that time.
    void feedAndTick(int device, int channel, qint64 ms, double value);

    QList<Device *> devices() const;
    Batch *liveBatch() const;
    ValueColumn *liveValueColumn(int position) const;
    NoteColumn *liveNoteColumn() const;

private:
    // Shared with the Roaster's clocks, which may outlive the test session in
    // the windows over them.
    std::shared_ptr<std::atomic<qint64>> m_now = std::make_shared<std::atomic<qint64>>(0);
    std::shared_ptr<Roaster> m_roaster;
};
