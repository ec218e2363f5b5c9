#pragma once

#include "DI145LineBuffer.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

class OffsetClock;
class QTimer;

// Owns the serial port of one DI-145 unit on the device's reader thread:
// opens it and sends the start-up command, reopens it a second after any
// error, and hands the newest complete scan line of each read on, stamped
// with the session time the read began.
class DI145Worker : public QObject
{
    Q_OBJECT

public:
    static constexpr int RetryIntervalMs = 1000;

    DI145Worker(const QString &portName, const QByteArray &initCommand, OffsetClock *clock);

Q_SIGNALS:
    void scanLine(qlonglong timestamp, QByteArray scanline);
    void error(QSerialPort::SerialPortError error);

public Q_SLOTS:
    // Makes the port and the retry timer on the reader thread and opens.
    void init();
    // Collects what arrived and emits the newest scan line.
    void read();
    // Closes and reopens the port.
    void reset();
    // Writes the stop command and closes the port for good.
    void endRead();

private:
    void openPort();
    void handleError(QSerialPort::SerialPortError error);
    void scheduleRetry();

    QSerialPort *m_port = nullptr;
    DI145LineBuffer m_buffer;
    QString m_portName;
    QByteArray m_initCommand;
    OffsetClock *m_clock = nullptr;
    QTimer *m_retryTimer = nullptr;
    bool m_stopped = false;
    // A loss is logged once, not at every retry; readings end it.
    bool m_lossLogged = false;
};
