#pragma once

#include "Device.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QThread>
#include <QTimer>

class DI145Worker;

// One DATAQ DI-145 unit on a serial port, with up to four analogue inputs.
// A worker on a reader thread of its own owns the port; its scan lines come
// back here, on the GUI thread, and become one reading per enabled input.
class DI145Interface : public Device
{
    Q_OBJECT

public:
    // A port error makes the unit lost only once it has also delivered no
    // scan for this long: errors while scans still come in, and a reopen
    // that brings the scans back within a retry, do not flip what the
    // operator is told.
    static constexpr int SilenceBeforeLostMs = 2000;

    DI145Interface(OffsetClock *clock, const QString &deviceGroup);
    ~DI145Interface() override;

    // "H0C", '0' plus the four-bit mask of the enabled inputs, "S1".
    static QByteArray startCommand(int inputMask);

    Channel *channel(int position) override;
    int channelCount() override;

Q_SIGNALS:
    void start();
    void stop();

public Q_SLOTS:
    void receiveScanline(qlonglong timestamp, QByteArray scanline);

private:
    void portFailed();
    void checkSilence();

    OffsetClock *m_clock = nullptr;
    QList<Channel *> m_channelList;  // owned, one per enabled input, in input order
    QThread m_readerThread;
    DI145Worker *m_worker = nullptr;  // lives on m_readerThread, deleted when it finishes
    QElapsedTimer m_sinceScan;        // invalid until the first scan
    QTimer m_silenceCheck;            // single shot, after a port error
};
