/*
 * Builds a channel for each enabled input and a start command naming the same inputs, then leaves
 * the port to a worker on another thread. Signals between the two are queued, so the channels, the
 * silence timer and the lost state are handled on this object's own thread. Each scan line marks
 * the unit as delivering and is split by position over the channels.
 */
#include "DI145Interface.h"

#include "Channel.h"
#include "DI145Worker.h"
#include "MachineSettings.h"

#include <QByteArrayView>
#include <QDebug>
#include <QVarLengthArray>

#include <cmath>

DI145Interface::DI145Interface(OffsetClock *clock, const QString &deviceGroup)
    : Device(clock, deviceGroup), m_clock(clock)
{
    // Bit n - 1 stands for input n, while the channel list counts enabled inputs only. With inputs
    // 1 and 3 enabled the mask is 1 | 4 = 5, and input 3 is at position 1.
    int mask = 0;
    for (int input = 1; input <= MachineSettings::DI145ChannelCount; ++input) {
        const QString channelGroup = MachineSettings::channelGroup(deviceGroup, input);
        if (MachineSettings::read(channelGroup, MachineSettings::ChannelEnabled, MachineSettings::Default::AtRoast)) {
            auto *channel = new Channel;
            channel->setParent(this);
            m_channelList.append(channel);
            mask |= 1 << (input - 1);
        }
    }
    const QString portName =
        MachineSettings::read(deviceGroup, MachineSettings::Port, MachineSettings::Default::AtRoast);
    const QString name =
        MachineSettings::read(deviceGroup, MachineSettings::DI145DeviceName, MachineSettings::Default::AtRoast);
    setName(tr("%1 on %2").arg(name.isEmpty() ? tr("DI-145") : name, portName));

    m_worker = new DI145Worker(portName, startCommand(mask), clock);
    // Must come before start() is emitted, so that init() runs on the reader thread and makes the
    // port and its timer there.
    m_worker->moveToThread(&m_readerThread);
    connect(&m_readerThread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(this, &DI145Interface::start, m_worker, &DI145Worker::init);
    connect(m_worker, &DI145Worker::scanLine, this, &DI145Interface::receiveScanline);
    // Every error means the port is closed and being reopened.
    connect(m_worker, &DI145Worker::error, this, [this](QSerialPort::SerialPortError error) {
        if (error != QSerialPort::NoError)
            portFailed();
    });
    m_silenceCheck.setSingleShot(true);
    m_silenceCheck.setTimerType(Qt::PreciseTimer); // never early: the check would find no silence yet
    connect(&m_silenceCheck, &QTimer::timeout, this, &DI145Interface::checkSilence);
    connect(this, &DI145Interface::stop, m_worker, &DI145Worker::endRead);
    m_readerThread.start(QThread::InheritPriority);
    Q_EMIT start();
}

DI145Interface::~DI145Interface()
{
    Q_EMIT stop();
    // The quit is queued behind the stop, so the stop command is written
    // before the thread's event loop ends.
    QThread *thread = &m_readerThread;
    QMetaObject::invokeMethod(m_worker, [thread] { thread->quit(); }, Qt::QueuedConnection);
    // Destroying a QThread that still runs would abort the program.
    m_readerThread.wait();
}

QByteArray DI145Interface::startCommand(int inputMask)
{
    // Mask 5 gives H0C5S1. The sum is no hex digit: masks 10 to 15 give ':' to '?'.
    return QByteArrayLiteral("H0C") + char('0' + (inputMask & 0x0f)) + QByteArrayLiteral("S1");
}

Channel *DI145Interface::channel(int position)
{
    return m_channelList.value(position, nullptr);
}

int DI145Interface::channelCount()
{
    return int(m_channelList.size());
}

void DI145Interface::portFailed()
{
    // An error 500 ms after the last scan starts a check 1500 ms later. Before the first scan
    // there is nothing to wait for, so the unit is lost at once.
    if (m_sinceScan.isValid() && m_sinceScan.elapsed() < SilenceBeforeLostMs) {
        if (!m_silenceCheck.isActive())
            m_silenceCheck.start(int(SilenceBeforeLostMs - m_sinceScan.elapsed()));
        return;
    }
    setLost(true);
}

void DI145Interface::checkSilence()
{
    // A scan during the wait has restarted m_sinceScan, and the unit then stays as it is.
    if (m_sinceScan.elapsed() >= SilenceBeforeLostMs)
        setLost(true);
}

void DI145Interface::receiveScanline(qlonglong timestamp, QByteArray scanline)
{
    m_sinceScan.start();
    setLost(false);
    // Views into the line: no copies on the path every scan takes.
    QVarLengthArray<QByteArrayView, 8> tokens;
    const QByteArrayView line(scanline);
    qsizetype start = 0;
    while (start < line.size()) {
        qsizetype end = line.indexOf(' ', start);
        if (end < 0)
            end = line.size();
        if (end > start)
            tokens.append(line.sliced(start, end - start));
        start = end + 1;
    }
    // The first and the last token carry no reading.
    const qsizetype readings = qMin(tokens.size() - 2, qsizetype(m_channelList.size()));
    // Four tokens give two readings, for positions 0 and 1. With fewer than two tokens the count
    // is negative and the loop does not run.
    for (qsizetype i = 0; i < readings; ++i) {
        bool ok = false;
        const double value = tokens.at(i + 1).toDouble(&ok);
        if (ok && std::isfinite(value)) {
            m_channelList.at(i)->input(Measurement(timestamp, value));
        } else {
            qWarning().nospace() << "Bad scanline at: " << timestamp;
            qWarning() << scanline;
        }
    }
}
