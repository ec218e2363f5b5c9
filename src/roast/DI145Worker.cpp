#include "DI145Worker.h"

#include "OffsetClock.h"

#include <QDebug>
#include <QMetaEnum>
#include <QTimer>

#include <utility>

namespace {
const QByteArray StopCommand = QByteArrayLiteral("S0");
// How long the stop command may take to leave, so that it is really sent.
constexpr int StopWriteTimeoutMs = 500;
} // namespace

DI145Worker::DI145Worker(const QString &portName, const QByteArray &initCommand, OffsetClock *clock)
    : m_portName(portName), m_initCommand(initCommand), m_clock(clock)
{
}

void DI145Worker::init()
{
    m_retryTimer = new QTimer(this);
    m_retryTimer->setInterval(RetryIntervalMs);
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &DI145Worker::reset);

    m_port = new QSerialPort(this);
    m_port->setPortName(m_portName);
    connect(m_port, &QSerialPort::readyRead, this, &DI145Worker::read);
    connect(m_port, &QSerialPort::errorOccurred, this, &DI145Worker::error);
    connect(this, &DI145Worker::error, this, &DI145Worker::handleError);

    openPort();
}

void DI145Worker::openPort()
{
    // A line left unfinished by the last connection would corrupt the first
    // line of this one.
    m_buffer.clear();
    if (m_port->open(QIODevice::ReadWrite)) {
        m_port->write(m_initCommand);
        m_port->flush();
    } else {
        scheduleRetry();
    }
}

void DI145Worker::read()
{
    const qint64 timestamp = m_clock->elapsed();
    const QByteArray newest = m_buffer.takeNewestScanLine(m_port->readAll());
    if (newest.isEmpty())
        return;
    if (std::exchange(m_lossLogged, false))
        qInfo().noquote() << "DI-145 on" << m_portName << "delivers readings again";
    Q_EMIT scanLine(timestamp, newest);
}

void DI145Worker::reset()
{
    if (m_stopped)
        return;
    if (m_port->isOpen())
        m_port->close();
    openPort();
}

void DI145Worker::endRead()
{
    m_stopped = true;
    if (m_retryTimer)
        m_retryTimer->stop();
    if (!m_port || !m_port->isOpen())
        return;
    m_port->write(StopCommand);
    m_port->flush();
    if (m_port->bytesToWrite() > 0)
        m_port->waitForBytesWritten(StopWriteTimeoutMs);
    m_port->close();
}

void DI145Worker::handleError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError)
        return;
    if (!std::exchange(m_lossLogged, true))
        qWarning().noquote() << "DI-145 on" << m_portName << "serial port error:"
                             << QMetaEnum::fromType<QSerialPort::SerialPortError>().valueToKey(error)
                             << "- reconnecting every" << RetryIntervalMs << "ms";
    if (m_stopped)
        return;
    // A broken port keeps reporting; it is closed (once control is back in the
    // event loop) so the errors stop until the retry reopens it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_stopped && m_port->isOpen())
                m_port->close();
        },
        Qt::QueuedConnection);
    scheduleRetry();
}

void DI145Worker::scheduleRetry()
{
    // Restarting a running timer on every error would put the retry off for
    // as long as errors keep coming.
    if (!m_stopped && !m_retryTimer->isActive())
        m_retryTimer->start();
}
