/*
 * Drives a Roaster by hand: the test sets the clock, feeds readings and triggers each sample, then
 * looks up the resulting columns in the model's first batch.
 */
#include "TestSession.h"

#include "Batch.h"
#include "Channel.h"
#include "Device.h"
#include "MultiBatchModel.h"
#include "NoteColumn.h"
#include "Roaster.h"
#include "ValueColumn.h"

#include <QTimer>

// The clock lambda holds its own reference to the time value. m_now is declared before m_roaster
// and so exists already when it is captured here.
TestSession::TestSession(const QString &machineKey)
    : m_roaster(std::make_shared<Roaster>(machineKey, [now = m_now] { return now->load(); }))
{
    m_roaster->findChild<QTimer *>(QStringLiteral("sampleTimer"))->stop();
}

TestSession::~TestSession() = default;

void TestSession::tickAt(qint64 ms)
{
    setNow(ms);
    QMetaObject::invokeMethod(m_roaster.get(), "takeSample");
}

void TestSession::feedAndTick(int device, int channel, qint64 ms, double value)
{
    // The clock moves first, so it already agrees with the reading's time stamp when the channel
    // handles the input.
    setNow(ms);
    devices().at(device)->channel(channel)->input(Measurement(ms, value));
    tickAt(ms);
}

QList<Device *> TestSession::devices() const
{
    return m_roaster->findChildren<Device *>(QString(), Qt::FindDirectChildrenOnly);
}

Batch *TestSession::liveBatch() const
{
    return m_roaster->model()->batches().first();
}

ValueColumn *TestSession::liveValueColumn(int position) const
{
    return qobject_cast<ValueColumn *>(liveBatch()->column(position));
}

NoteColumn *TestSession::liveNoteColumn() const
{
    Batch *live = liveBatch();
    return qobject_cast<NoteColumn *>(live->column(live->columns() - 1));
}
